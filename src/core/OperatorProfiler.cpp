/*
 * Holds one process-wide profiler pointer without owning it; the installer manages its lifetime.
 */
#include "core/OperatorProfiler.h"

namespace lantern {

namespace {

OperatorProfiler* installed = nullptr;

} // namespace

OperatorProfiler* operatorProfiler() {
    return installed;
}

void setOperatorProfiler(OperatorProfiler* profiler) {
    installed = profiler;
}

} // namespace lantern
