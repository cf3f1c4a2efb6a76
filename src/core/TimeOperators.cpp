/*
 * Constructors enter each time operator in a receiver list of the demo context; destructors remove
 * it, leaving no dangling pointer.
 */
#include "core/TimeOperators.h"

#include "core/DemoContext.h"

namespace lantern {

GlobalTime::GlobalTime() {
    demoContext().globalTimeReceivers.append(this);
}
GlobalTime::~GlobalTime() {
    demoContext().globalTimeReceivers.removeFirst(this);
}

LocalTime::LocalTime() {
    demoContext().localTimeReceivers.append(this);
}
LocalTime::~LocalTime() {
    demoContext().localTimeReceivers.removeFirst(this);
}

} // namespace lantern
