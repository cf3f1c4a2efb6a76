#pragma once
// What `lantern eval` asks of an operator family: print or write the
// output of one operator. Each family offers one function
//     EvalResult evalXxx(Operator& op, const EvalRequest& request);
// that answers NotMine for operators outside the family.

#include <cstdio>
#include <string>

namespace lantern {

class Operator;

struct EvalRequest {
    std::FILE* out = stdout; // where printed values go
    std::string outPath;     // --out FILE, for results that are files (PNG)
    // --samples A:B:N for splines: N points from A to B inclusive.
    float sampleFrom = 0, sampleTo = 1;
    int sampleCount = 0; // 0: not given
};

enum class EvalResult {
    NotMine, // the operator is not of this family
    Done,
    Failed, // the family printed an error to stderr
};

} // namespace lantern
