#pragma once
// Walks of the operator graph that the loader and tools need.

#include <functional>
#include <span>
#include <vector>

#include "core/Operator.h"

namespace lantern {

// Calls visit for op, its parameters, and (recursively) their parameters,
// and for curves and time sources reached through their inputs.
void forEachOwnedOperator(Operator* op, const std::function<void(Operator*)>& visit);

// Looks for a cycle along `dependents` reachable from any of the start
// operators. Returns the operators of one cycle in order (empty when the
// graph is acyclic). Iterative: deep chains cannot exhaust the stack.
std::vector<Operator*> findDependentCycle(std::span<Operator* const> starts);

// Brings the dirty inputs of op up to date deepest first, without
// recursion: an input for which `descend` is true has its own dirty inputs
// (those `descend` also accepts) updated before its update() runs, so that
// update finds them clean instead of pulling them itself. Inputs are taken
// in index order, as an update pulling them one by one would. op itself is
// not updated. For families whose update brings every input up to date
// (meshes, scene nodes), this is what lets a chain as long as a section
// update on any stack.
void updateDirtyInputsDeepestFirst(Operator& op, bool (*descend)(const Operator&));

} // namespace lantern
