#pragma once
// What the authoring tools learn about an operator type by building one:
// the default of each parameter (the value a file gets when the text does
// not give it) and what the operator offers to a connected parameter.
// Types whose class does not exist yet default to zero and empty.

#include <mutex>

#include "scenefile/SceneFormat.h"

namespace lantern {

struct TypeFacts {
    // One constant record per schema parameter.
    std::vector<ParamRecord> defaults;
    bool constructible = false; // the class exists, so the facts below are known
    bool floatValue = false;    // a float operator: feeds float and int parameters
    bool stringValue = false;   // a string operator: feeds string parameters
    int adapterComponents = 0;  // a float adapter of 2, 3 or 4 components: feeds vectors and colours
};

// Built once per type and kept.
const TypeFacts& typeFacts(const OperatorType& type);

// The zero constant of a kind: 0, 0.0, empty, or all-zero components.
ParamRecord zeroConstant(ParamKind kind);

} // namespace lantern
