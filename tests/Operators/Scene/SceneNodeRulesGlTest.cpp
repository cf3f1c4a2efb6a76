// Rules of the 3D nodes seen on pixels, one small scene per rule: where a
// node's change stays in effect, when a texture source is asked, what the
// destination holds after a shadow map, which texture unit a transform
// reaches, how the wire deform undoes the modelview and reads its spline,
// and what lighting model a camera leaves for what follows it.

#include "SceneGl.h"

#include <algorithm>
#include <functional>

#include "Operators/Scene/SceneSelect.h"
#include "Operators/Scene/SceneTransform.h"
#include "Operators/Scene/SceneWireDeform.h"
#include "SceneKit.h"
#include "glsl/GlScopes.h"

namespace lantern {
namespace {

using testing::FixedMesh;
using testing::FixedTexture;
using testing::FunctionSpline;
using testing::pixelOf;
using testing::Probe;
using testing::rgba;
using testing::Rgba;
using testing::set3;

// The pixel of a render at clip coordinates (x, y), both -1..1, y up.
Rgba atClip(const Bitmap& b, float x, float y) {
    const int px = std::clamp(int((x + 1) / 2 * float(b.width())), 0, b.width() - 1);
    const int py = std::clamp(int((1 - y) / 2 * float(b.height())), 0, b.height() - 1);
    return pixelOf(b, px, py);
}

bool shows(Rgba p) {
    return p[0] > 128 || p[1] > 128 || p[2] > 128;
}

// A texture source drawn on demand: it makes its one-texel texture the
// first time it is asked, in the colour of the fog switch at that moment
// (red with fog on, green with it off), as a merge drawn on demand draws
// inside whatever state is current when it is first asked.
class DrawnWhenAsked : public RenderOperator {
  public:
    ~DrawnWhenAsked() override {
        if (texture_) glDeleteTextures(1, &texture_);
    }
    uint32_t getTexture() override {
        if (texture_) return texture_;
        const uint8_t texel[4] = {uint8_t(glIsEnabled(GL_FOG) ? 255 : 0),
                                  uint8_t(glIsEnabled(GL_FOG) ? 0 : 255), 0, 255};
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        return texture_;
    }
    void render() override {}

  private:
    GLuint texture_ = 0;
};

// A quad over clip x -0.5..0.5, y -0.5..0.5 textured through unit 2 only
// (meshes feed units 0 and 1): a 2 x 1 texture, red left and green right,
// repeated, with s running 0..1 across the quad. Drawn in the draw pass.
class UnitTwoQuad : public SceneOperator {
  public:
    void draw(SceneDrawContext& context) override {
        if (context.pass != kDrawPass) return;
        if (!texture_) {
            const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
            glGenTextures(1, &texture_);
            TextureUnitScope unit(GL_TEXTURE2, texture_);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        }
        AttribScope saved(GL_TEXTURE_BIT | GL_ENABLE_BIT);
        TextureUnitScope unit(GL_TEXTURE2, texture_, true);
        glBegin(GL_QUADS);
        const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        for (int i = 0; i < 4; ++i) {
            glMultiTexCoord2f(GL_TEXTURE2, xs[i] + 0.5f, 0.5f);
            glVertex3f(xs[i], ys[i], 0);
        }
        glEnd();
    }
    ~UnitTwoQuad() override {
        if (texture_) glDeleteTextures(1, &texture_);
    }

  private:
    GLuint texture_ = 0;
};

class SceneNodeRules : public testing::SceneGl {
  protected:
    // A white quad in the x-y plane (uv 0..1), as a mesh leaf.
    MeshToScene& quad(float cx, float cy, float halfX, float halfY) {
        FixedMesh* mesh = nullptr;
        auto& leaf = parts.meshNode(mesh);
        std::vector<MeshVertex> v = testing::quadVertices(cx, cy, 1);
        for (MeshVertex& m : v) {
            m.position.x = cx + (m.position.x - cx) * halfX;
            m.position.y = cy + (m.position.y - cy) * halfY;
        }
        mesh->set(0, 0, 0, 1, v);
        return leaf;
    }
    // A wire deform of `child` (textured white) along `path` over u 0..1,
    // the map axis y, up z.
    SceneWireDeform& wireDeform(SceneOperator& child, FunctionSpline& path, int32_t resolution) {
        auto& white = parts.make<FixedTexture>(2, 2, std::vector<uint8_t>(16, 255));
        auto& textured = parts.make<SetTexture>();
        textured.addInput(&child);
        textured.addInput(&white);
        auto& w = parts.make<SceneWireDeform>();
        set3(w.mapAxis, 0, 1, 0);
        set3(w.upAxis, 0, 0, 1);
        w.uLength.setValue(1);
        w.resolution.setValue(resolution);
        w.splineValueRange.setComponents({0, 1});
        w.directionStep.setValue(0.01f);
        w.scale.setValue(1);
        w.pointSizeScale.setValue(1);
        w.pointSizeRangeMin.setValue(1);
        w.pointSizeRangeMax.setValue(1);
        w.addInput(&textured);
        w.addInput(&path);
        return w;
    }
};

TEST_F(SceneNodeRules, EachRuleShowsOnPixels) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a billboard leaf's modelview stays for what its parent draws after it",
         [&] {
             // Turned a quarter about z: the bar at x 0.6..0.9 would be drawn
             // upright at y 0.6..0.9; after the billboard it is not turned.
             auto& turn = parts.make<SceneTransform>();
             set3(turn.rotation, 0, 0, 1.5708f);
             auto& both = parts.make<SceneAdd>();
             auto& board = quad(0, 0, 0.05f, 0.05f);
             board.billboard.setValue(1);
             both.addInput(&board);
             both.addInput(&quad(0.75f, 0, 0.15f, 0.1f));
             turn.addInput(&both);
             const Bitmap b = render(turn, 64, 64);
             EXPECT_TRUE(shows(atClip(b, 0.75f, 0)));
             EXPECT_FALSE(shows(atClip(b, 0, 0.75f)));
         }},
        {"SetTexture asks its source in the draw pass, inside the state above it",
         [&] {
             auto& source = parts.make<DrawnWhenAsked>();
             auto& textured = parts.make<SetTexture>();
             textured.addInput(&quad(0, 0, 0.8f, 0.8f));
             textured.addInput(&source);
             auto& fog = parts.make<Fog>();
             fog.mode.setValue(GL_LINEAR);
             fog.start.setValue(100); // far beyond the quad: no fog to see
             fog.end.setValue(200);
             fog.addInput(&textured);
             const Bitmap b = render(fog, 32, 32);
             EXPECT_EQ(atClip(b, 0, 0), (Rgba{255, 0, 0, 255})) << "drawn with the fog on";
         }},
        {"after a shadow map the destination is drawn again and cleared by its flags",
         [&] {
             // A shadow spot above a small quad; the camera clears nothing.
             auto& camera = parts.camera({0, 0, 5}, {0, 0, 0}, 45, 1, 1, 100, 0);
             auto& spot = parts.spotLight(30, true);
             spot.addInput(&quad(0, 0, 0.2f, 0.2f));
             camera.addInput(&spot);
             RenderTarget canvas;
             canvas.destination.setValue(RenderTarget::kOffscreen);
             canvas.widthParam.setValue(32);
             canvas.heightParam.setValue(32);
             canvas.clearFlags.setValue(1);
             canvas.clearColor.setComponents(rgba(0, 0, 255));
             canvas.render();
             glClearColor(0, 1, 0, 1); // an earlier clip's drawing
             glClear(GL_COLOR_BUFFER_BIT);
             SceneToRender toRender;
             toRender.addInput(&camera);
             toRender.render();
             camera.dependents.removeFirst(&toRender);
             EXPECT_EQ(pixel(1, 1), (Rgba{0, 0, 255, 255}));
             activeTarget().setCurrent(nullptr);
             activeTarget().rebind();
         }},
        {"SceneTransformUV moves the texture matrix of unit 2",
         [&] {
             auto& uv = parts.make<SceneTransformUV>();
             uv.unit.setValue(2);
             set3(uv.scale, 1, 1, 1);
             set3(uv.translation, 0.5f, 0, 0);
             uv.addInput(&parts.make<UnitTwoQuad>());
             const Bitmap b = render(uv, 64, 64);
             // Shifted by half the texture: green on the left, red on the right.
             EXPECT_EQ(atClip(b, -0.25f, 0), (Rgba{0, 255, 0, 255}));
             EXPECT_EQ(atClip(b, 0.25f, 0), (Rgba{255, 0, 0, 255}));
         }},
        {"the wire deform undoes the modelview with its rigid inverse",
         [&] {
             // Scaled by 2 above the deform: the rigid inverse leaves the
             // scale in, so the quad (y 0..0.25) is read four times as far
             // along the path (u 0..1) and comes out twice as long.
             auto& path = parts.make<FunctionSpline>([](float u) { return Vector3{u, 0, 0}; });
             auto& wire = wireDeform(quad(0, 0.125f, 0.5f, 0.125f), path, 64);
             auto& grow = parts.make<SceneTransform>();
             set3(grow.scale, 2, 2, 2);
             grow.addInput(&wire);
             const Bitmap b = render(grow, 64, 64);
             EXPECT_TRUE(shows(atClip(b, 0.25f, 0.5f)));
             EXPECT_TRUE(shows(atClip(b, 0.8f, 0.5f))) << "u up to 1, doubled";
             EXPECT_FALSE(shows(atClip(b, -0.2f, 0.5f)));
         }},
        {"the wire deform reads the spline at t x resolution rows, half a row inside",
         [&] {
             // Two rows, x = -1 and x = 1. t is kept in 0.25..0.75: from 0.25
             // to 0.5 the rows mix with weight 2t (x 0 to 1); from 0.5 on the
             // upper row alone. The strip runs over x 0..1 only.
             auto& path = parts.make<FunctionSpline>([](float u) { return Vector3{2 * u - 1, 0, 0}; });
             auto& wire = wireDeform(quad(0, 0.5f, 0.1f, 0.5f), path, 2);
             const Bitmap b = render(wire, 64, 64);
             EXPECT_TRUE(shows(atClip(b, 0.1f, 0)));
             EXPECT_TRUE(shows(atClip(b, 0.9f, 0)));
             EXPECT_FALSE(shows(atClip(b, -0.5f, 0)));
         }},
        {"a camera leaves the local viewer on for what is drawn after it",
         [&] {
             // A specular quad lit from just in front of it, drawn after a
             // camera, looks as it does with the local viewer set by hand.
             auto litQuad = [&]() -> SceneOperator& {
                 auto& light = parts.pointLight(rgba(0, 0, 0));
                 light.specular.setComponents(rgba(255, 255, 255));
                 auto& place = parts.make<SceneTransform>();
                 set3(place.translation, 0, 0, 0.5f);
                 place.addInput(&light);
                 auto& material = parts.lit(rgba(0, 0, 0));
                 material.specular.setComponents(rgba(255, 255, 255));
                 material.shininess.setValue(4);
                 auto& lightAndQuad = parts.make<SceneAdd>();
                 lightAndQuad.addInput(&place);
                 material.addInput(&quad(0, 0, 0.9f, 0.9f));
                 lightAndQuad.addInput(&material);
                 return lightAndQuad;
             };
             auto& afterCamera = parts.make<SceneAdd>();
             auto& camera = parts.camera({0, 0, 5}, {0, 0, 0}, 45, 1, 1, 100, 0);
             camera.addInput(&parts.make<Probe>());
             afterCamera.addInput(&camera);
             afterCamera.addInput(&litQuad());
             auto& byHand = parts.make<SceneAdd>();
             auto& setLocal = parts.make<Probe>();
             setLocal.look = [](SceneDrawContext&) { glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1); };
             byHand.addInput(&setLocal);
             byHand.addInput(&litQuad());
             auto& alone = litQuad();
             const Bitmap a = render(afterCamera, 32, 32), local = render(byHand, 32, 32),
                          infinite = render(alone, 32, 32);
             int same = 0, differ = 0;
             for (int y = 0; y < 32; ++y)
                 for (int x = 0; x < 32; ++x) {
                     same += pixelOf(a, x, y) == pixelOf(local, x, y) ? 1 : 0;
                     differ += pixelOf(a, x, y) == pixelOf(infinite, x, y) ? 0 : 1;
                 }
             EXPECT_EQ(same, 32 * 32);
             EXPECT_GT(differ, 100) << "the viewer model shows in the highlight";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        expectNoGlError(c.name);
    }
}

} // namespace
} // namespace lantern
