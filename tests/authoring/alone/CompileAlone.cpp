// A program that links the authoring library and nothing that makes
// operators: it compiles each scene text named on the command line,
// decompiles the result and compiles that again, and fails unless the
// bytes agree. That it links at all shows that the authoring tools need no
// operator family.

#include <cstdio>
#include <exception>

#include "authoring/SceneCompiler.h"
#include "authoring/SceneDecompiler.h"

int main(int argc, char** argv) {
    using namespace lantern;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCENE.yaml...\n", argv[0]);
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            const CompiledScene first = compileSceneFile(argv[i]);
            const std::vector<uint8_t> bytes = first.inflated();
            CompileOptions options;
            options.assetFolder = std::filesystem::path(argv[i]).parent_path();
            const std::string text = decompileScene(parseScene(bytes), "scene.yaml");
            if (compileScene(text, options).inflated() != bytes) {
                std::fprintf(stderr, "%s: the decompiled text compiles to other bytes\n", argv[i]);
                ++failed;
                continue;
            }
            std::printf("%s: %zu bytes, round trip identical\n", argv[i], bytes.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
