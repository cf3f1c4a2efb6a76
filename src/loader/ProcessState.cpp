/*
 * Resets process-wide state by delegating to the modules that own it, starting with the render
 * family's GL resources; it keeps no state itself.
 */
#include "loader/ProcessState.h"

#include "Operators/Array/ArrayOperators.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Text/TextFromFile.h"
#include "core/DemoContext.h"
#include "core/KeyBind.h"
#include "math/Random.h"

namespace lantern {

void resetProcessState() {
    releaseRenderResources();
    demoContext().resetTimeline();
    dropKeyBindPulses();
    seedRandom(0);
    resetRingWriteCounter();
    resetSpectrumScratch();
    setTextBaseDirectory(".");
}

} // namespace lantern
