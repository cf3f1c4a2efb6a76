#pragma once
// Making operators by type id, from every family this build links. The
// loader and the tests use it; the type table, the format code and the
// authoring tools do not.

#include <cstdint>
#include <memory>

#include "core/Operator.h"

namespace lantern {

// The factory of the file reader: a new operator for every id of the type
// table whose class exists, otherwise null; the table's parameter-only ids
// (1..8) are null too.
std::unique_ptr<Operator> createOperator(int32_t typeId);

// Any id whose class exists, parameter-only ids included; null otherwise.
std::unique_ptr<Operator> constructOperator(int32_t typeId);

// Whether this build has a class for the id.
bool hasOperatorClass(int32_t typeId);

// While on, createOperator makes the measured twin of each class
// (Profiled<T>, core/OperatorProfiler.h), for `lantern profile`. Off by
// default: what the player loads runs no timing code.
void setProfiledOperators(bool on);
bool profiledOperators();

} // namespace lantern
