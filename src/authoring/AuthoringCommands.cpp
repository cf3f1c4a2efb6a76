#include "authoring/AuthoringCommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "authoring/AuthoringError.h"
#include "authoring/OperatorReference.h"
#include "authoring/SceneCompiler.h"
#include "authoring/SceneDecompiler.h"
#include "core/FormatError.h"

namespace lantern {

namespace {

// The program's exit statuses: success, bad input, bad usage.
constexpr int kOk = 0, kBadInput = 1, kUsage = 2;

const char* kCompileUsage =
    "usage: lantern compile SCENE.yaml [-o data.bin]\n"
    "       lantern compile --update-reference DOC.md\n"
    "Compiles scene text (YAML or JSON, see docs/authoring.md) into a data.bin (default:\n"
    "data.bin in the current folder). PNG and OBJ files the scene names are read from\n"
    "the scene's folder. --update-reference rewrites the operator reference of DOC.md\n"
    "from the operator type table.\n";

const char* kDecompileUsage = "usage: lantern decompile data.bin [-o SCENE.yaml]\n"
                              "Writes a data.bin (or the data.bin in a folder) as scene text, to stdout or\n"
                              "to -o. Compiling the text gives the same file back.\n";

void printError(const std::string& message) {
    std::fprintf(stderr, "lantern: %s\n", message.c_str());
}

struct Paths {
    std::string input, output;
    bool help = false;
};

// One input and an optional -o; false for anything else.
bool parsePaths(const std::vector<std::string>& args, Paths& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            out.help = true;
        } else if (args[i] == "-o" && i + 1 < args.size() && out.output.empty()) {
            out.output = args[++i];
        } else if (!args[i].starts_with("-") && out.input.empty()) {
            out.input = args[i];
        } else {
            return false;
        }
    }
    return out.help || !out.input.empty();
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (out.fail()) {
        printError(path + ": cannot write the file");
        return false;
    }
    return true;
}

int updateReference(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        printError(path + ": cannot open the file");
        return kBadInput;
    }
    std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto updated = withReference(document, operatorReferenceMarkdown());
    if (!updated) {
        printError(path + ": the operator reference markers are missing");
        return kBadInput;
    }
    return writeFile(path, updated->data(), updated->size()) ? kOk : kBadInput;
}

} // namespace

int runCompileCommand(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "--update-reference") return updateReference(args[1]);
    Paths paths;
    if (!parsePaths(args, paths)) {
        std::fputs(kCompileUsage, stderr);
        return kUsage;
    }
    if (paths.help) {
        std::fputs(kCompileUsage, stdout);
        return kOk;
    }
    if (paths.output.empty()) paths.output = "data.bin";
    try {
        // Everything is compiled in memory first: a failed compile leaves
        // an existing data.bin untouched.
        std::vector<uint8_t> bytes = compileSceneFile(paths.input).dataBin();
        return writeFile(paths.output, bytes.data(), bytes.size()) ? kOk : kBadInput;
    } catch (const AuthoringError& e) {
        printError(e.what());
    } catch (const std::exception& e) {
        printError(paths.input + ": " + e.what());
    }
    return kBadInput;
}

int runDecompileCommand(const std::vector<std::string>& args) {
    Paths paths;
    if (!parsePaths(args, paths)) {
        std::fputs(kDecompileUsage, stderr);
        return kUsage;
    }
    if (paths.help) {
        std::fputs(kDecompileUsage, stdout);
        return kOk;
    }
    std::string path = paths.input;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) path = (std::filesystem::path(path) / "data.bin").string();
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot open the file");
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot read the file");
        std::string text = decompileDataBin(bytes, path);
        if (paths.output.empty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return kOk;
        }
        return writeFile(paths.output, text.data(), text.size()) ? kOk : kBadInput;
    } catch (const AuthoringError& e) {
        printError(e.what());
    } catch (const std::exception& e) {
        printError(path + ": " + e.what());
    }
    return kBadInput;
}

} // namespace lantern
