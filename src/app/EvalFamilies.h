#pragma once
// The output `lantern eval` gives each operator family: one row per family
// with the function that prints or writes it. A family plugs in its output
// with one row; families without a row have no printable output yet.

#include "core/EvalRequest.h"
#include "scenefile/TypeTable.h"

namespace lantern {

class Operator;

using EvalFunction = EvalResult (*)(Operator&, const EvalRequest&);

struct FamilyEval {
    Family family;
    const char* name; // how `eval --help` names the family
    EvalFunction eval;
    // The family draws with GL: its function makes the context before it
    // brings the operator up to date, so eval must not update it first.
    bool drawsWithGl = false;
};

// Every row, in the order `eval --help` lists them.
const std::vector<FamilyEval>& familyEvals();
// The row of a family; null when the family has no output.
const FamilyEval* findFamilyEval(Family family);

// The output of the core's values: floats with %.9g, strings as they are.
// Families whose operators are floats or strings (math, time and control,
// text) share it.
EvalResult evalValue(Operator& op, const EvalRequest& request);

} // namespace lantern
