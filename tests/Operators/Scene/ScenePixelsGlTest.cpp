// Pictures of tiny scenes checked by their pixels: geometry lands where the
// camera's projection puts it, fog mixes by distance, a spot light lights
// its cone, textures and clip planes show; and golden frames of a richer
// scene (lit, fogged, textured, with a shadow-casting spot light).
//
// The golden frame is regenerated with LANTERN_UPDATE_GOLDEN=1 (then look
// at it before committing).

#include "SceneGl.h"
#include "TestKit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Operators/Bitmap/PngCodec.h"
#include "Operators/Mesh/MeshPrimitives.h"
#include "Operators/Scene/SceneSelect.h"
#include "Operators/Scene/SceneTransform.h"
#include "core/DemoContext.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;
using testing::FixedMesh;
using testing::near;
using testing::PatternTexture;
using testing::pixelOf;
using testing::quadVertices;
using testing::Rgba;
using testing::rgba;
using testing::SceneParts;
using testing::set2;
using testing::set3;

class ScenePixels : public testing::SceneGl {
  protected:
    SceneTransform& transform(Vector3 translation, Vector3 rotation = {0, 0, 0}) {
        auto& t = parts.make<SceneTransform>();
        set3(t.translation, translation.x, translation.y, translation.z);
        set3(t.rotation, rotation.x, rotation.y, rotation.z);
        set3(t.scale, 1, 1, 1);
        return t;
    }
    // A flat grid of n x n quads of side `size` in the x-y plane facing +z:
    // fine enough for per-vertex lighting to show a spot light's cone.
    MeshToScene& grid(float size, int n) {
        FixedMesh* mesh = nullptr;
        auto& leaf = parts.meshNode(mesh);
        std::vector<MeshVertex> v;
        const float cell = size / n;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                for (auto q :
                     quadVertices(-size / 2 + cell * (i + 0.5f), -size / 2 + cell * (j + 0.5f), cell / 2))
                    v.push_back(q);
        mesh->set(0, 0, 0, n * n, v);
        return leaf;
    }
    // Window pixel of a world point under the view-projection the camera stored.
    static std::pair<int, int> project(const Matrix4& viewProjection, Vector3 p, int w, int h) {
        const Vector4 c = transformVector4(viewProjection, {p.x, p.y, p.z, 1});
        const float x = (c.x / c.w + 1) / 2 * w, y = (1 - c.y / c.w) / 2 * h; // row 0 at the top
        return {int(std::floor(x)), int(std::floor(y))};
    }
};

TEST_F(ScenePixels, AnEmissivePlaneLandsWhereTheCameraProjectsIt) {
    constexpr int W = 64, H = 36;
    auto& camera = parts.camera({1.5f, 1, 6}, {0.5f, 0, 0}, 50, 16.0f / 9, 0.5f, 40, 3, rgba(0, 0, 0, 255));
    camera.roll.setValue(0.2f);
    set2(camera.lensShift, 0.1f, -0.2f);
    auto& material = parts.emissive(rgba(200, 100, 50));
    FixedMesh* mesh = nullptr;
    auto& plane = parts.meshNode(mesh);
    mesh->set(0, 0, 0, 1, quadVertices(0, 0, 1.5f));
    camera.addInput(&material);
    material.addInput(&plane);
    const Bitmap picture = render(camera, W, H);
    const Matrix4 vp = demoContext().getCameraMatrices(&camera).viewProjection;

    // Points a little inside each corner are the plane's colour, points a
    // little outside are the clear colour.
    const Rgba colour{200, 100, 50, 255}, clear{0, 0, 0, 255};
    int outside = 0;
    for (Vector3 corner : {Vector3{-1.5f, -1.5f, 0}, Vector3{1.5f, -1.5f, 0}, Vector3{1.5f, 1.5f, 0},
                           Vector3{-1.5f, 1.5f, 0}}) {
        SCOPED_TRACE(::testing::Message() << corner.x << ", " << corner.y);
        auto [ix, iy] = project(vp, corner * 0.85f, W, H);
        auto [ox, oy] = project(vp, corner * 1.2f, W, H);
        ASSERT_TRUE(ix >= 0 && ix < W && iy >= 0 && iy < H);
        EXPECT_EQ(pixelOf(picture, ix, iy), colour);
        if (ox >= 0 && ox < W && oy >= 0 && oy < H) {
            EXPECT_EQ(pixelOf(picture, ox, oy), clear);
            ++outside;
        }
    }
    EXPECT_GE(outside, 2) << "the view shows the clear colour around the plane";
}

TEST_F(ScenePixels, FogMixesTowardsItsColourByDistance) {
    // Linear fog from 0 to 10: a red plane 5 units away is half fog, one 8
    // units away four fifths.
    auto& camera = parts.camera({0, 0, 5}, {0, 0, 0}, 45, 2, 1, 100, 3, rgba(0, 0, 0, 255));
    auto& fog = parts.make<Fog>();
    fog.mode.setValue(GL_LINEAR);
    fog.color.setComponents(rgba(0, 0, 255));
    fog.start.setValue(0);
    fog.end.setValue(10);
    auto& material = parts.emissive(rgba(255, 0, 0));
    FixedMesh *nearMesh = nullptr, *farMesh = nullptr;
    auto& nearPlane = parts.meshNode(nearMesh);
    nearMesh->set(0, 0, 0, 1, quadVertices(-2, 0, 1.5f, 0));
    auto& farPlane = parts.meshNode(farMesh);
    farMesh->set(0, 0, 0, 1, quadVertices(3.5f, 0, 2.5f, -3));
    camera.addInput(&fog);
    fog.addInput(&material);
    material.addInput(&nearPlane);
    material.addInput(&farPlane);
    const Bitmap picture = render(camera, 64, 32);
    const Matrix4 vp = demoContext().getCameraMatrices(&camera).viewProjection;
    auto [nx, ny] = project(vp, {-2, 0, 0}, 64, 32);
    auto [fx, fy] = project(vp, {3.5f, 0, -3}, 64, 32);
    EXPECT_TRUE(near(pixelOf(picture, nx, ny), {128, 0, 128, 255}, 2)) << pixelOf(picture, nx, ny)[0];
    EXPECT_TRUE(near(pixelOf(picture, fx, fy), {51, 0, 204, 255}, 2)) << pixelOf(picture, fx, fy)[0];
}

TEST_F(ScenePixels, ASpotLightLightsItsConeOnAPlane) {
    // Looking straight down at a fine grid; a white spot light 4 units above
    // with a 20 degree cut-off lights a disc of radius 4 tan 20 = 1.46.
    auto& camera = parts.camera({0, 0, 10}, {0, 0, 0}, 45, 1, 1, 100, 3, rgba(0, 0, 0, 255));
    auto& up = transform({0, 0, 4}, {float(M_PI), 0, 0}); // the light's +z looks down
    auto& spot = parts.spotLight(20, true, 128);
    auto& down = transform({0, 0, 4}, {float(M_PI), 0, 0}); // back to the ground
    auto& material = parts.lit(rgba(255, 255, 255));
    camera.addInput(&up);
    up.addInput(&spot);
    spot.addInput(&down);
    down.addInput(&material);
    material.addInput(&grid(10, 40));
    const Bitmap picture = render(camera, 64, 64);
    const Matrix4 vp = demoContext().getCameraMatrices(&camera).viewProjection;
    auto [cx, cy] = project(vp, {0, 0, 0}, 64, 64);
    auto [ex, ey] = project(vp, {2.5f, 0, 0}, 64, 64);
    auto [ix, iy] = project(vp, {0, 1, 0}, 64, 64);
    EXPECT_GT(pixelOf(picture, cx, cy)[0], 200) << "lit under the light";
    EXPECT_GT(pixelOf(picture, ix, iy)[0], 150) << "lit inside the cone";
    EXPECT_EQ(pixelOf(picture, ex, ey), (Rgba{0, 0, 0, 255})) << "dark outside the cone";
}

TEST_F(ScenePixels, TexturesAndClipPlanesShow) {
    // A 2 x 2 texture on a plane: each quarter of the plane its texel.
    testing::SceneParts owned;
    const uint32_t texels[4] = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(255, 255, 0)};
    auto& texture = owned.make<PatternTexture>(2, 2, [&](int x, int y) { return texels[y * 2 + x]; });
    auto& camera = parts.camera({0, 0, 10}, {0, 0, 0}, 45, 1, 1, 100, 3, rgba(0, 0, 0, 255));
    auto& set = parts.make<SetTexture>();
    set.unit.setValue(0);
    set.wrapS.setValue(GL_CLAMP_TO_EDGE);
    set.wrapT.setValue(GL_CLAMP_TO_EDGE);
    auto& material = parts.emissive(rgba(255, 255, 255));
    FixedMesh* mesh = nullptr;
    auto& plane = parts.meshNode(mesh);
    mesh->set(0, 0, 0, 1, quadVertices(0, 0, 4));
    camera.addInput(&set);
    set.addInput(&material);
    set.addInput(&texture);
    material.addInput(&plane);
    const Bitmap picture = render(camera, 32, 32);
    // World (x, y) -> pixel: 3.2 pixels a unit about the centre, row 0 at the top.
    auto at = [&](float x, float y) { return pixelOf(picture, int(16 + x * 3.2f), int(16 - y * 3.2f)); };
    EXPECT_EQ(at(-2, -2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(2, -2), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(-2, 2), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(2, 2), (Rgba{255, 255, 0, 255}));
    // Wrap modes left at their default 0, which is no mode: the texture
    // keeps the one it has, and GL reports no error (the fixture fails the
    // test on one).
    set.wrapS.setValue(0);
    set.wrapT.setValue(0);
    const Bitmap defaults = render(camera, 32, 32);
    EXPECT_TRUE(std::equal(defaults.bytes(), defaults.bytes() + defaults.pixelCount() * 4, picture.bytes()));

    // A clip plane keeping z >= 0 shows the quad in front of the origin
    // and hides the one behind it.
    auto& clip = parts.make<SceneClipPlane>();
    clip.mode.setValue(1);
    auto& white = parts.emissive(rgba(255, 255, 255));
    FixedMesh *front = nullptr, *back = nullptr;
    auto& frontQuad = parts.meshNode(front);
    front->set(0, 0, 0, 1, quadVertices(-2, 0, 1.5f, 0.5f));
    auto& backQuad = parts.meshNode(back);
    back->set(0, 0, 0, 1, quadVertices(2, 0, 1.5f, -0.5f));
    auto& clipCamera = parts.camera({0, 0, 10}, {0, 0, 0}, 45, 1, 1, 100, 3, rgba(0, 0, 0, 255));
    clipCamera.addInput(&clip);
    clip.addInput(&white);
    white.addInput(&frontQuad);
    white.addInput(&backQuad);
    const Bitmap clipped = render(clipCamera, 32, 32);
    EXPECT_EQ(pixelOf(clipped, int(16 - 2 * 3.2f), 16), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(clipped, int(16 + 2 * 3.2f), 16), (Rgba{0, 0, 0, 255}));
}

// The richer scene of the golden frames: a textured ground, a cube, a torus
// and a sphere-ish torus, a warm point light, a shadow-casting spot light
// from above, linear fog into the clear colour.
class GoldenScene : public ScenePixels {
  protected:
    SceneOperator& build(SceneParts& owned) {
        auto& checker = owned.make<PatternTexture>(
            8, 8, [](int x, int y) { return (x + y) % 2 ? rgba(230, 230, 220) : rgba(90, 110, 140); });
        auto& camera =
            parts.camera({5, 3.5f, 7}, {0, 0.6f, 0}, 40, 16.0f / 9, 0.5f, 60, 3, rgba(40, 48, 64, 255));
        auto& fog = parts.make<Fog>();
        fog.mode.setValue(GL_LINEAR);
        fog.color.setComponents(rgba(40, 48, 64));
        fog.start.setValue(6);
        fog.end.setValue(22);
        camera.addInput(&fog);

        auto& lamp = transform({3, 4, 3});
        auto& point = parts.pointLight(rgba(255, 210, 160));
        point.ambient.setComponents(rgba(40, 40, 50));
        set3(point.attenuation, 1, 0.02f, 0);
        auto& back = transform({-3, -4, -3});
        fog.addInput(&lamp);
        lamp.addInput(&point);
        point.addInput(&back);

        auto& above = transform({0, 6, 0}, {float(M_PI / 2), 0, 0}); // +z turned to -y
        auto& spot = parts.spotLight(30, true, 256);
        spot.diffuse.setComponents(rgba(200, 220, 255));
        spot.spotExponent.setValue(4);
        auto& unturn = transform({0, 0, 0}, {float(-M_PI / 2), 0, 0});
        auto& unmove = transform({0, -6, 0});
        auto& objects = parts.make<SceneAdd>();
        back.addInput(&above);
        above.addInput(&spot);
        spot.addInput(&unturn);
        unturn.addInput(&unmove);
        unmove.addInput(&objects);

        // The ground: a 20 x 20 plane of 24 x 24 cells laid flat, textured.
        auto& plane = owned.make<Plane>();
        plane.gridPoints.setComponents({25, 25});
        plane.size.setComponents({20, 20});
        auto& ground = parts.make<MeshToScene>();
        ground.addInput(&plane);
        auto& flat = transform({0, 0, 0}, {float(-M_PI / 2), 0, 0});
        auto& groundMaterial = parts.lit(rgba(255, 255, 255), rgba(60, 60, 60));
        auto& textured = parts.make<SetTexture>();
        textured.unit.setValue(0);
        textured.wrapS.setValue(GL_REPEAT);
        textured.wrapT.setValue(GL_REPEAT);
        auto& uvScale = parts.make<SceneTransformUV>();
        uvScale.unit.setValue(0);
        set3(uvScale.scale, 6, 6, 1);
        objects.addInput(&textured);
        textured.addInput(&groundMaterial);
        textured.addInput(&checker);
        groundMaterial.addInput(&uvScale);
        uvScale.addInput(&flat);
        flat.addInput(&ground);

        // A red cube standing on the ground, a green torus leaning beside it.
        auto& cube = owned.make<Cube>();
        cube.gridPoints.setComponents({5, 5, 5});
        cube.size.setComponents({1.4f, 1.4f, 1.4f});
        auto& cubeLeaf = parts.make<MeshToScene>();
        cubeLeaf.addInput(&cube);
        auto& cubePlace = transform({0, 0.7f, 0}, {0, 0.5f, 0});
        auto& red = parts.lit(rgba(220, 60, 50), rgba(80, 20, 20));
        red.specular.setComponents(rgba(255, 255, 255));
        red.shininess.setValue(24);
        objects.addInput(&red);
        red.addInput(&cubePlace);
        cubePlace.addInput(&cubeLeaf);

        auto& torus = owned.make<Torus>();
        torus.segments.setComponents({32, 16});
        torus.radii.setComponents({0.9f, 0.3f});
        auto& torusLeaf = parts.make<MeshToScene>();
        torusLeaf.addInput(&torus);
        auto& torusPlace = transform({-2.2f, 1.1f, 0.8f}, {0.3f, 0.6f, 0});
        auto& green = parts.lit(rgba(60, 200, 90), rgba(20, 60, 30));
        objects.addInput(&green);
        green.addInput(&torusPlace);
        torusPlace.addInput(&torusLeaf);
        return camera;
    }
};

TEST_F(GoldenScene, LitFoggedTexturedSceneWithAShadowSpotMatchesItsGoldenFrame) {
    constexpr int W = 320, H = 180;
    SceneParts owned;
    SceneOperator& scene = build(owned);
    // Two frames: the second draws with every target and buffer in place.
    render(scene, W, H);
    const Bitmap frame = render(scene, W, H);

    // ctest runs the scene tests in their own folder, beside golden/.
    const fs::path golden = fs::path("golden") / "lit-fog-texture-spot-320x180.png";
    EXPECT_TRUE(test::matchesGolden(frame, golden, {.far = 6, .farBytes = W * H * 4 / 200, .mean = 1.0}));

    // Not a blank picture: the fog colour at the horizon, the red cube near
    // the middle, and the lit ground below it.
    const Rgba horizon = pixelOf(frame, 5, 5);
    EXPECT_TRUE(near(horizon, {40, 48, 64, 255}, 3));
    int red = 0;
    for (int y = 60; y < 120; ++y)
        for (int x = 130; x < 190; ++x) {
            const Rgba p = pixelOf(frame, x, y);
            if (p[0] > 120 && p[1] < 90 && p[2] < 90) ++red;
        }
    EXPECT_GT(red, 400) << "the cube";
}

} // namespace
} // namespace lantern
