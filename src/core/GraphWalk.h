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

} // namespace lantern
