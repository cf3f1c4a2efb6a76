// Small scene files that ask one frame (or one operator at load) for
// unbounded work or memory: each `render --at 1` ends, under an address
// space cap and a time limit, in a drawn frame with a warning naming the
// bound, or in a load error naming it; none aborts, hangs or is killed.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestKit.h"
#include "app/RenderCommand.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

const char* const kHead = "operators:\n  - {type: RenderTarget, name: screen, offscreen: 0, clearFlags: 3}\n";
const char* const kTracks = "tracks:\n"
                            "  - clips:\n      - {target: screen, start: 0, end: 10}\n"
                            "  - clips:\n      - {target: root, start: 0, end: 10}\n";

// A scene root named root: a camera over `body`, indented under its children.
std::string cameraOver(const std::string& body) {
    std::string out = "  - type: SceneToRender\n    name: root\n    children:\n"
                      "      - type: Camera\n        eye: [0, 0, 10]\n        target: [0, 0, 0]\n"
                      "        fieldOfView: 40\n        zoom: [1, 1]\n        aspectRatio: 1.7778\n"
                      "        near: 0.3\n        far: 80\n        children:\n";
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        out += "          " + body.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return out;
}

std::string multiplied(int copies, const std::string& child) {
    return "- type: SceneMultiply\n  copies: " + std::to_string(copies) + "\n  children:\n    " + child;
}

// A chain of n operators made by `link(i)`, each fed by the one before,
// ending in the operator named root; `first` starts it.
std::string chain(const std::string& first, int n, const std::string& link) {
    std::string ops = "  - " + first + "\n", connections = "connections:\n";
    for (int i = 1; i <= n; ++i) {
        const std::string name = i == n ? "root" : "c" + std::to_string(i);
        ops += "  - {type: " + link + ", name: " + name + "}\n";
        connections += "  - {source: c" + std::to_string(i - 1) + ", target: " + name + "}\n";
    }
    return ops + connections;
}

struct Case {
    const char* what;
    std::string operators; // after the screen target; one of them is named root
    int status;            // 0: the frame is drawn; 1: the load is refused
    const char* message;   // a regular expression stderr matches
};

std::vector<Case> cases() {
    const std::string cube =
        "{type: MeshToScene, children: [{type: Cube, gridPoints: [2, 2, 2], size: [0.1, 0.1, 0.1]}]}";
    std::string doubling = "  - {type: StringOperator, name: c0, value: \"ab\"}\n", doublingLinks;
    for (int i = 1; i <= 26; ++i) {
        const std::string name = "c" + std::to_string(i), previous = "c" + std::to_string(i - 1);
        doubling += "  - {type: TextAdd, name: " + name + "}\n";
        doublingLinks += "  - {source: " + previous + ", target: " + name + "}\n" +
                         "  - {source: " + previous + ", target: " + name + "}\n";
    }
    doubling += "  - {type: TextSubLine, name: root, expression: \"x\"}\n";
    doubling += "connections:\n" + doublingLinks + "  - {source: c26, target: root}\n";
    return {
        {"a regular expression the regex parser never finishes",
         "  - {type: TextSubLine, name: root, expression: \"a*+(?#)b\", children: [{type: StringOperator, "
         "value: \"aab\"}]}\n",
         0, "comment after a possessive quantifier"},
        {"a render target 2^28 wide",
         "  - {type: RenderTarget, name: root, offscreen: 1, width: 268435456, height: 16, clearFlags: 3}\n",
         0, "RenderTarget: a 268435456 x 16 render target is outside 1 to [0-9]+ per side"},
        {"fxResize 2^28 high",
         "  - {type: fxResize, name: root, width: 16, height: 268435456, children: [{type: RenderTarget, "
         "offscreen: 1, width: 16, height: 16, clearFlags: 3}]}\n",
         0, "fxResize: a 16 x 268435456 render target"},
        {"a wire deform of 10^8 rows",
         cameraOver("- type: SceneWireDeform\n  resolution: 100000000\n  children:\n    - " + cube +
                    "\n    - {type: SplineLine, origin: [0, 0, 0], direction: [1, 0, 0]}"),
         0, "SceneWireDeform: a resolution of 100000000 rows"},
        {"SceneMultiply nested 1000 x 1000 x 1000",
         cameraOver(multiplied(1000, "- type: SceneMultiply\n      copies: 1000\n      children:\n        - "
                                     "type: SceneMultiply\n          copies: 1000\n          children: [" +
                                         cube + "]")),
         0, "SceneMultiply: the frame is past its bound of [0-9]+ scene copies"},
        {"1000 copies of a plane of a million quads",
         cameraOver(multiplied(1000,
                               "- {type: MeshToScene, children: [{type: Plane, gridPoints: [1025, 1025], "
                               "size: [1, 1]}]}")),
         0, "MeshToScene: the frame is past its bound of [0-9]+ vertices"},
        {"a chain of 2,100 effects",
         chain("{type: RenderTarget, name: c0, offscreen: 1, width: 32, height: 18, clearFlags: 3}", 2100,
               "fxContrast"),
         0, "fxContrast: the frame is past its bound of [0-9]+ full-screen passes"},
        {"RenderSSAO with 2^31 - 1 passes",
         "  - type: RenderSSAO\n    name: root\n    passes: 2147483647\n    children:\n"
         "      - {type: RenderTarget, offscreen: 1, width: 32, height: 18, clearFlags: 3}\n"
         "      - {type: RenderTarget, offscreen: 1, width: 8, height: 8, clearFlags: 3}\n",
         0, "RenderSSAO: a loop of 2147483647 iterations is past the bound of [0-9]+"},
        {"SceneMultiply with 10^6 copies", cameraOver(multiplied(1000000, "- " + cube)), 1,
         "SceneMultiply's 1000000 copies needs [0-9]+ MiB.*memory budget"},
        {"TextAdd doubling its input 26 times", doubling, 0, "TextAdd: the joined text would be"},
        {"a gaussian blur of radius 2048 on 4096 x 4096",
         "  - {type: BitmapToRender, name: root, children: [{type: Blur, shape: 2, direction: 2, radius: "
         "2048, "
         "amplify: 16, children: [{type: Canvas, width: 4096, height: 4096, fill: \"#ff0000ff\"}]}]}\n",
         1, "Blur: radius 2048 on 4096 x 4096 pixels takes .* more than the work bound"},
        {"PerlinNoise of 256 octaves on 4096 x 4096",
         "  - {type: BitmapToRender, name: root, children: [{type: PerlinNoise, octaves: 256, children: "
         "[{type: Canvas, width: 4096, height: 4096, fill: \"#ff0000ff\"}]}]}\n",
         1, "PerlinNoise: 256 octaves on 4096 x 4096 pixels takes .* more than the work bound"},
    };
}

// In the child: at most 6 GiB of address space (not under AddressSanitizer,
// whose shadow memory reserves more) and 60 s, then the render.
[[noreturn]] void renderCapped(const fs::path& scene, const fs::path& out) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LANTERN_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(LANTERN_ASAN)
    const rlimit cap{size_t(6) << 30, size_t(6) << 30};
    setrlimit(RLIMIT_AS, &cap);
#endif
    alarm(60);
    std::exit(runRenderCommand(
        {scene.string(), "--at", "1", "--size", "320x180", "--no-music", "--out", out.string()}));
}

} // namespace

TEST(HostileFrames, EachEndsInABoundedFrameOrAClearLoadError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = test::deathTestFolder("hostile-frames");
    if (!::testing::internal::InDeathTestChild()) fs::remove_all(dir);
    fs::create_directories(dir);
    int n = 0;
    for (const Case& c : cases()) {
        const fs::path scene = dir / ("case" + std::to_string(n) + ".yaml");
        std::ofstream(scene) << kHead << c.operators << kTracks;
        // One picture per case: a death test's child runs the loop's
        // earlier cases again, without their renders.
        const fs::path out = dir / ("frame" + std::to_string(n++) + ".png");
        EXPECT_EXIT(renderCapped(scene, out), testing::ExitedWithCode(c.status), c.message) << c.what;
        if (::testing::internal::InDeathTestChild()) continue;
        EXPECT_EQ(fs::exists(out), c.status == 0) << c.what;
    }
    fs::remove_all(dir);
}
