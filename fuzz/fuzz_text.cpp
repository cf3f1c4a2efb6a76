// Text operators with hostile parameters: printf formats, regular
// expressions with their subjects, and file names (read inside a scratch
// folder). The input is split at zero bytes: the selector byte, then the
// parameter and the text.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Operators/Text/TextFromFile.h"
#include "Operators/Text/TextOperators.h"
#include "Operators/Text/TextSubLine.h"
#include "core/ValueOperators.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    // The process id keeps fuzzing jobs that run side by side out of each other's folder.
    fs::path base = fs::temp_directory_path() / ("lantern-fuzz-text-" + std::to_string(::getpid()));
    fs::create_directories(base / "sub");
    std::ofstream(base / "a.txt") << "one\ntwo\n";
    std::ofstream(base / "sub" / "b.txt") << "three";
    lantern::setTextBaseDirectory(base);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lantern;
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Later zero bytes stay in the text. With none at all, split is npos, so the parameter takes
    // everything and the text is empty.
    const size_t split = rest.find('\0');
    const std::string parameter = rest.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
    switch (data[0] % 3) {
    case 0: {
        TextFromFloat op;
        op.format.setValue(SimpleString(parameter));
        float value = 0;
        // Fewer than four bytes of text leave the rest of value zero; longer text is cut to four.
        // NaN and infinities can come up too.
        std::memcpy(&value, text.data(), std::min(text.size(), sizeof value));
        FloatOperator input(value);
        op.addInput(&input);
        (void)op.getValue();
        break;
    }
    case 1: {
        TextSubLine op;
        op.expression.setValue(SimpleString(parameter));
        // The selector byte serves again here: 0x19 is 25, so 25 % 3 picks this case, bit 3 gives
        // mode 1, and the high four bits give index 1 - 2 = -1. The index runs from -2 to 13.
        op.mode.setValue(data[0] & 8 ? 1 : 0);
        op.index.setValue(static_cast<int32_t>(data[0] >> 4) - 2);
        StringOperator input{SimpleString(text)};
        op.addInput(&input);
        (void)op.getValue();
        break;
    }
    default: {
        TextFromFile op;
        op.fileName.setValue(SimpleString(parameter));
        (void)op.getValue();
        break;
    }
    }
    return 0;
}
