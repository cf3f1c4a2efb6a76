#pragma once
// What the authoring tools know of an operator type, read from its row of
// the type table: the constant each parameter gets when the text does not
// give it, and what the operator offers to a connected parameter.

#include "scenefile/SceneFormat.h"

namespace lantern {

struct TypeFacts {
    // One constant record per schema parameter.
    std::vector<ParamRecord> defaults;
    bool floatValue = false;   // a float operator: feeds float and int parameters
    bool stringValue = false;  // a string operator: feeds string parameters
    int adapterComponents = 0; // a float adapter of 2, 3 or 4 components: feeds vectors and colours
};

// Built once per type and kept.
const TypeFacts& typeFacts(const OperatorType& type);

// The constant record of a row's default for a parameter.
ParamRecord defaultConstant(const ParamSpec& spec);

// The zero constant of a kind: 0, 0.0, empty, or all-zero components.
ParamRecord zeroConstant(ParamKind kind);

} // namespace lantern
