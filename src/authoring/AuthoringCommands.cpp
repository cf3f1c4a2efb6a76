/*
 * Converts scene text to a data.bin and back, and rewrites the operator reference of a document.
 * Both entry points parse their arguments into Paths, answer a mismatch with the usage text, then
 * read, convert in memory and write through writeFile. Exceptions from the conversion end in the
 * entry point's catch clauses, which print to stderr and lead to kBadInput. writeFile reports its
 * own failures, so its callers only pass on a status.
 */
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
#include "scenefile/SceneFormat.h"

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

const char* kDecompileUsage =
    "usage: lantern decompile data.bin [-o SCENE.yaml [--assets DIR]]\n"
    "Writes a data.bin (or the data.bin in a folder) as scene text, to stdout or\n"
    "to -o. Compiling the text gives the same file back.\n"
    "--assets DIR writes each embedded mesh that OBJ carries exactly (positions,\n"
    "normals, uvs, faces of 3 or 4 corners, white, no tangents) as DIR/NAME.obj and\n"
    "names the file in the text; DIR must lie inside the folder of SCENE.yaml, where\n"
    "compile reads it from. Other meshes stay inline.\n";

void printError(const std::string& message) {
    std::fprintf(stderr, "lantern: %s\n", message.c_str());
}

// An empty string means the argument was not given; parsePaths relies on that to refuse a second
// input, -o or --assets.
struct Paths {
    std::string input, output;
    std::string assets; // decompile only
    bool help = false;
};

// One input and an optional -o (and --assets where allowed); false for
// anything else.
bool parsePaths(const std::vector<std::string>& args, Paths& out, bool assetsAllowed = false) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            out.help = true;
        } else if (args[i] == "-o" && i + 1 < args.size() && out.output.empty()) {
            // The value is taken as it stands, even with a leading dash. A -o at the very end has
            // no value and falls through to the refusal.
            out.output = args[++i];
        } else if (assetsAllowed && args[i] == "--assets" && i + 1 < args.size() && out.assets.empty() &&
                   !args[i + 1].empty()) {
            out.assets = args[++i];
        } else if (!args[i].starts_with("-") && out.input.empty()) {
            out.input = args[i];
        } else {
            return false;
        }
    }
    // Help needs no input. --assets needs -o, because the folder is named relative to the text
    // file, and stdout has no folder: data.bin --assets m is refused, data.bin -o s.yaml --assets
    // m passes.
    return out.help || (!out.input.empty() && (out.assets.empty() || !out.output.empty()));
}

// The asset folder as the scene text names it: relative to the text's
// folder, inside it. Empty when it lies outside.
std::string assetFolderInText(const std::string& textPath, const std::string& assets) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical accepts paths whose last parts do not exist yet; the asset folder may be
    // created only later. With the text at out/scene.yaml, out/meshes gives meshes, while a meshes
    // folder beside out gives ../meshes and is refused below.
    const fs::path base = fs::weakly_canonical(fs::absolute(fs::path(textPath), ec).parent_path(), ec);
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(assets), ec), ec);
    if (ec) return "";
    const fs::path relative = folder.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") return "";
    return relative.generic_string();
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a full disk may show only here. Asking fail() afterwards
    // covers opening, writing and flushing in one test.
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
    // The document is in memory before the file is opened for writing, and one without the markers
    // is left as it was.
    auto updated = withReference(document, operatorReferenceMarkdown());
    if (!updated) {
        printError(path + ": the operator reference markers are missing");
        return kBadInput;
    }
    return writeFile(path, updated->data(), updated->size()) ? kOk : kBadInput;
}

} // namespace

int runCompileCommand(const std::vector<std::string>& args) {
    // Tested before parsePaths, which knows no such option and would answer with the usage text.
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
        const std::vector<uint8_t> inflated = compileSceneFile(paths.input).inflated();
        std::vector<uint8_t> bytes = compressScene(inflated);
        if (!writeFile(paths.output, bytes.data(), bytes.size())) return kBadInput;
        // The commands that load a data.bin refuse one that inflates past
        // their limit unless told otherwise: say so now, not at the first play.
        if (inflated.size() > defaultInflateLimit()) {
            // Rounded up, so that the suggested --max-inflated is large enough: 5 MiB and one byte
            // gives 6. The file is already written by now, and the warning leaves the exit status
            // at kOk.
            const size_t mib = (inflated.size() + (size_t(1) << 20) - 1) >> 20;
            std::fprintf(stderr,
                         "lantern: warning: %s inflates to %zu MiB, more than the %zu MiB that info, eval, "
                         "play, render, profile and decompile load by default: give them --max-inflated "
                         "%zu\n",
                         paths.output.c_str(), mib, defaultInflateLimit() >> 20, mib);
        }
        return kOk;
    } catch (const AuthoringError& e) {
        // An AuthoringError has its file in what() already; other exceptions get the input path
        // put in front. The derived type must be caught first, or the general clause would take
        // it.
        printError(e.what());
    } catch (const std::exception& e) {
        printError(paths.input + ": " + e.what());
    }
    return kBadInput;
}

int runDecompileCommand(const std::vector<std::string>& args) {
    Paths paths;
    if (!parsePaths(args, paths, true)) {
        std::fputs(kDecompileUsage, stderr);
        return kUsage;
    }
    if (paths.help) {
        std::fputs(kDecompileUsage, stdout);
        return kOk;
    }
    std::string path = paths.input;
    std::error_code ec;
    // With an error code is_directory does not throw: a path that does not exist stays unchanged
    // and is reported by the open below.
    if (std::filesystem::is_directory(path, ec)) path = (std::filesystem::path(path) / "data.bin").string();
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot open the file");
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw FormatError(ErrorCode::Io, FormatError::kNoOffset, "cannot read the file");
        if (!paths.assets.empty()) {
            const std::string folder = assetFolderInText(paths.output, paths.assets);
            // Refused before anything is written. parsePaths has made sure that an output path is
            // present whenever --assets is.
            if (folder.empty()) {
                printError(paths.assets + ": the asset folder must lie inside the folder of " + paths.output +
                           ", where compile reads it from");
                return kUsage;
            }
            DecompiledScene scene = decompileDataBinWithMeshFiles(bytes, folder, path);
            const std::filesystem::path base = std::filesystem::path(paths.output).parent_path();
            std::error_code ec;
            if (!scene.files.empty()) std::filesystem::create_directories(base / folder, ec);
            // Mesh files go first: if one cannot be written, the text naming them is not written
            // either. A failure of create_directories is not reported by itself; it shows when a
            // file in that folder cannot be opened.
            for (const auto& [name, contents] : scene.files)
                if (!writeFile((base / name).string(), contents.data(), contents.size())) return kBadInput;
            return writeFile(paths.output, scene.text.data(), scene.text.size()) ? kOk : kBadInput;
        }
        std::string text = decompileDataBin(bytes, path);
        if (paths.output.empty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return kOk;
        }
        return writeFile(paths.output, text.data(), text.size()) ? kOk : kBadInput;
    } catch (const AuthoringError& e) {
        printError(e.what());
    } catch (const FormatError& e) {
        // Input of another kind gets its own wording, built from message() instead of what().
        if (e.code() == ErrorCode::NotADemo)
            printError("not a lantern demo: " + path + " " + e.message());
        else
            printError(path + ": " + e.what());
    } catch (const std::exception& e) {
        printError(path + ": " + e.what());
    }
    return kBadInput;
}

} // namespace lantern
