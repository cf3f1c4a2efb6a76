// Every scene the docs show as drawing something, and every folder of
// examples/, is compiled and drawn by `lantern render`'s renderer: a GL
// error or a blank frame (nearly one colour) fails.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/OfflineRenderer.h"
#include "glsl/GlCheck.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

// Renders scene files off screen and judges each frame by its numbers, not against a stored image.
// docScenes() cuts scene text out of the pages, draw() turns one file or folder into a Picture,
// and the two tests hold that Picture to the same limits. Its spread and glError mean something
// only when ok is true, so the tests assert ok first. Paths start from __FILE__, three levels up,
// so the source tree has to be present when the tests run.
const fs::path kRepository = fs::path(__FILE__).parent_path().parent_path().parent_path();

struct Scene {
    std::string where; // file and line, for messages
    std::string text;
};

// The ```yaml blocks of every page of docs/ (fragments and value-only
// scenes carry another tag).
std::vector<Scene> docScenes() {
    std::vector<Scene> scenes;
    for (const auto& entry : fs::directory_iterator(kRepository / "docs")) {
        if (entry.path().extension() != ".md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = doc.find("```yaml\n"); at != std::string::npos; at = doc.find("```yaml\n", at)) {
            // Skips the eight characters of the opening fence, so the scene starts here and the
            // next search can't find the same fence again.
            at += 8;
            const size_t end = doc.find("```", at);
            if (end == std::string::npos) break;
            const auto line = std::count(doc.begin(), doc.begin() + static_cast<long>(at), '\n') + 1;
            scenes.push_back(
                {"docs/" + entry.path().filename().string() + ", scene at line " + std::to_string(line),
                 doc.substr(at, end - at)});
        }
    }
    return scenes;
}

struct Picture {
    bool ok = false;
    std::string error;
    double spread = 0; // standard deviation of the luminance, 0..255
    std::string glError;
};

constexpr int kWidth = 160, kHeight = 90;

Picture draw(const std::string& file, double t) {
    Picture p;
    RenderOptions options;
    options.file = file;
    options.noMusic = true;
    options.width = kWidth;
    options.height = kHeight;
    setGlChecksEnabled(true);
    // Cleared before open(), so errors raised while loading count too and those of an earlier draw
    // don't.
    resetGlErrors();
    OfflineRenderer renderer;
    if (!renderer.open(options, p.error)) return p;
    const std::vector<uint8_t>& pixels = renderer.renderFrame(static_cast<float>(t));
    const GlErrorSite gl = firstGlError();
    if (gl.file)
        p.glError =
            std::string(gl.file) + ":" + std::to_string(gl.line) + " error " + std::to_string(gl.error);
    double sum = 0, squares = 0;
    const size_t n = pixels.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const double y = 0.299 * pixels[4 * i] + 0.587 * pixels[4 * i + 1] + 0.114 * pixels[4 * i + 2];
        sum += y;
        squares += y * y;
    }
    const double mean = sum / double(n);
    // Variance is the mean of the squares minus the square of the mean; a frame half black and
    // half white gives a spread of 127.5. For a flat frame rounding can push the difference just
    // below 0, where the root would be NaN, hence the max.
    p.spread = std::sqrt(std::max(0.0, squares / double(n) - mean * mean));
    p.ok = true;
    return p;
}

// A frame with a picture in it: not nearly one colour.
constexpr double kMinSpread = 3.0;

} // namespace

TEST(DocsExamples, EveryDrawingSceneOfTheDocsDraws) {
    const fs::path folder = fs::temp_directory_path() / ("lantern-docs-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The files the examples name.
    for (const char* asset : {"logo.png", "quad.obj"})
        fs::copy_file(kRepository / "tests/authoring/data" / asset, folder / asset,
                      fs::copy_options::overwrite_existing);
    const std::vector<Scene> scenes = docScenes();
    // Without a minimum, pages whose fences no longer match would leave the loop empty and the
    // test passing.
    EXPECT_GE(scenes.size(), 5u);
    for (const Scene& scene : scenes) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before draw() reads it.
        std::ofstream(folder / "scene.yaml", std::ios::binary | std::ios::trunc) << scene.text;
        const Picture p = draw((folder / "scene.yaml").string(), 1.5);
        ASSERT_TRUE(p.ok) << scene.where << ": " << p.error;
        EXPECT_EQ(p.glError, "") << scene.where;
        EXPECT_GT(p.spread, kMinSpread) << scene.where << ": the frame is blank";
    }
    fs::remove_all(folder);
}

TEST(DocsExamples, EveryExampleFolderDraws) {
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(kRepository / "examples")) {
        if (!entry.is_directory()) continue;
        ++folders;
        const Picture p = draw(entry.path().string(), 6.0);
        ASSERT_TRUE(p.ok) << entry.path() << ": " << p.error;
        EXPECT_EQ(p.glError, "") << entry.path();
        EXPECT_GT(p.spread, kMinSpread) << entry.path() << ": the frame is blank";
    }
    EXPECT_GE(folders, 4);
}
