// Array operators: float arrays, the audio spectrum among them.

#include "scenefile/TypeTable.h"

namespace lantern {

void addArrayTypes(std::vector<OperatorType>& t) {
    using P = ParamKind;
    t.push_back({74, "ArrayFFT", Family::Array, {}, {}});
    // Left out of a text, count becomes 512 and value 0.
    t.push_back({75, "ArrayConstant", Family::Array, {}, {{"count", P::Int, {512}}, {"value", P::Float}}});
    t.push_back({76, "ArrayFIFO", Family::Array, {}, {{"length", P::Int, {64}}, {"mode", P::Int}}});
    // The default of range is spelled as an int, which a float kind accepts; component and start,
    // having none, become 0.
    t.push_back(
        {114,
         "ArrayFromSpline",
         Family::Array,
         {},
         {{"component", P::Int}, {"start", P::Float}, {"range", P::Float, {1}}, {"count", P::Int, {512}}}});
}

} // namespace lantern
