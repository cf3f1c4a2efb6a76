// Programming mistakes stop the program with the place and the reason,
// in every build; no GL needed.

#include <gtest/gtest.h>

#include "Operators/Render/Layer2D.h"

namespace lantern {
namespace {

TEST(Assertions, AParameterIndexPastTheParametersStops) {
    Layer2D layer;
    EXPECT_NE(layer.parameter(layer.parameterCount() - 1), nullptr);
    EXPECT_DEATH(layer.parameter(layer.parameterCount()),
                 "Operator.h:[0-9]+: .*parameter index past the parameters");
    EXPECT_DEATH(layer.parameter(-1), "parameter index past the parameters");
}

} // namespace
} // namespace lantern
