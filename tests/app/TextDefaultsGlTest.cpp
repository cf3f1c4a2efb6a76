// What a scene text gets for the keys it leaves out must draw: a Camera
// without `zoom` or its projection and a light without `attenuation` show
// a lit cube, not an empty picture (a zoom of 0 is an infinite frustum, a
// field of view, aspect or near plane of 0 an empty one) or a flat white
// one (an attenuation of 0 divides the light by 0).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestKit.h"
#include "app/OfflineRenderer.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

// A cube lit by a warm point light up and to the side; `cameraExtra` and
// `lightExtra` are keys added to the camera and the light.
std::string cubeScene(const std::string& cameraExtra, const std::string& lightExtra) {
    return R"(operators:
  - {type: RenderTarget, name: screen, offscreen: 0, clearFlags: 3, clearColor: "#203040ff"}
  - type: SceneToRender
    name: world
    children:
      - type: Camera
        eye: [0, 2, -5]
        target: [0, 0, 0]
        clearFlags: 3
        clearColor: "#203040ff"
)" + cameraExtra +
           R"(        children:
          - type: SceneTransform
            translation: [2, 2, -2]
            children:
              - type: PointLight
                ambient: "#202020ff"
                diffuse: "#ffc080ff"
                intensity: [1, 1, 1]
                enabled: 1
)" + lightExtra +
           R"(                children:
                  - type: SceneTransform
                    translation: [-2, -2, 2]
                    rotation: [0.4, 0.7, 0]
                    children: [{type: MeshToScene, children: [Cube]}]
tracks:
  - clips:
      - {target: screen, start: 0, end: 10}
  - clips:
      - {target: world, start: 0, end: 10}
)";
}

struct Counts {
    int cube = 0;  // pixels other than the clear colour
    int white = 0; // pixels at full white
    int warm = 0;  // pixels where the light's orange shows (red well above blue)
};

Counts drawCube(const std::string& text, const char* what) {
    constexpr int W = 320, H = 180;
    const fs::path dir = test::scratchFolder(std::string("text-defaults-") + what);
    test::writeText(dir / "scene.yaml", text);
    RenderOptions options;
    options.file = (dir / "scene.yaml").string();
    options.width = W;
    options.height = H;
    options.noMusic = true;
    OfflineRenderer renderer;
    std::string error;
    Counts counts;
    EXPECT_TRUE(renderer.open(options, error)) << error;
    if (!error.empty()) return counts;
    const std::vector<uint8_t> pixels = renderer.renderFrame(1);
    EXPECT_EQ(pixels.size(), size_t(W) * H * 4);
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const uint8_t r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        if (r == 0x20 && g == 0x30 && b == 0x40) continue;
        ++counts.cube;
        counts.white += r == 255 && g == 255 && b == 255;
        counts.warm += r > b + 40;
    }
    renderer.close();
    fs::remove_all(dir);
    return counts;
}

TEST(TextDefaults, ACameraWithoutZoomOrProjectionAndALightWithoutAttenuationDrawALitCube) {
    struct Case {
        const char* what;
        std::string camera, light;
    };
    const std::string projection =
        "        fieldOfView: 60\n        aspectRatio: 1.7777778\n        near: 0.1\n        far: 100\n";
    const std::string zoom = "        zoom: [1, 1]\n";
    const std::string attenuation = "                attenuation: [1, 0, 0]\n";
    const Case cases[] = {
        {"given", projection + zoom, attenuation},
        {"no-zoom", projection, attenuation},
        {"no-projection", zoom, attenuation},
        {"no-attenuation", projection + zoom, ""},
        {"none", "", ""},
    };
    Counts reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Counts n = drawCube(cubeScene(c.camera, c.light), c.what);
        // The cube covers about 25 x 25 of the 320 x 180 pixels.
        EXPECT_GT(n.cube, 300);
        EXPECT_LT(n.cube, 3000);
        EXPECT_EQ(n.white, 0);
        EXPECT_GT(n.warm, 100);
        if (std::string(c.what) == "given")
            reference = n;
        else
            EXPECT_EQ(n.cube, reference.cube) << "the defaults are the values given";
    }
}

} // namespace
} // namespace lantern
