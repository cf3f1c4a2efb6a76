// Array operators: float arrays, the audio spectrum among them.

#include "Operators/Array/ArrayOperators.h"
#include "scenefile/TypeTable.h"

namespace lantern {

void addArrayTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({74, "ArrayFFT", Family::Array, make<ArrayFFT>, {}, {}});
    t.push_back({75, "ArrayConstant", Family::Array, make<ArrayConstant>, {}, {{"count", P::Int}, {"value", P::Float}}});
    t.push_back({76, "ArrayFIFO", Family::Array, make<ArrayFIFO>, {}, {{"length", P::Int}, {"mode", P::Int}}});
    t.push_back({114, "ArrayFromSpline", Family::Array, make<ArrayFromSpline>, {},
                 {{"component", P::Int}, {"start", P::Float}, {"range", P::Float}, {"count", P::Int}}});
}

} // namespace lantern
