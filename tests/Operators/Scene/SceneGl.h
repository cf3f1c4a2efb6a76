#pragma once
// Shared pieces of the scene GL tests: a fixture with the frame loop's GL
// state, an owner for hand-built scenes, a probe node that looks at GL
// state while the scene is drawn, a snapshot of the GL state every scene
// node must give back, and small meshes.

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FixedMesh.h"
#include "GlFixture.h"
#include "Operators/Bitmap/Bitmap.h"
#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/GlStateSnapshot.h"
#include "Operators/Render/RenderReadback.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Scene/Camera.h"
#include "Operators/Scene/Lights.h"
#include "Operators/Scene/MeshToScene.h"
#include "Operators/Scene/SceneFamilyState.h"
#include "Operators/Scene/SceneToRender.h"
#include "Operators/Scene/StateNodes.h"
#include "app/Frame.h"
#include "glsl/GlEntryPoints.h"

namespace lantern::testing {

// The shared GL fixture and its pixel type, from the test kit.
using test::GlFixture;
using test::Rgba;

using test::FixedMesh;
using test::vertexAt;

inline uint32_t rgba(int r, int g, int b, int a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
inline Rgba pixelOf(const Bitmap& b, int x, int y) {
    const uint8_t* p = b.bytes() + (size_t(y) * b.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}
// Every channel within tolerance.
inline bool near(Rgba a, Rgba b, int tolerance) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}
inline void set3(Vector3FloatOperator& op, float x, float y, float z) {
    op.setComponents({x, y, z});
}
inline void set2(Vector2FloatOperator& op, float x, float y) {
    op.setComponents({x, y});
}

// Owns the operators of a test scene; destroys them in reverse order of
// making, while the GL context exists.
class SceneParts {
  public:
    SceneParts() = default;
    SceneParts(const SceneParts&) = delete;
    ~SceneParts() { clear(); }
    template <typename T, typename... Args> T& make(Args&&... args) {
        auto p = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *p;
        ops_.push_back(std::move(p));
        return ref;
    }
    void clear() {
        while (!ops_.empty())
            ops_.pop_back();
    }

    // Common nodes, configured.
    Camera& camera(Vector3 eye, Vector3 target, float fov = 45, float aspect = 1, float nearPlane = 1,
                   float farPlane = 100, int clearFlags = 3, uint32_t clearColour = rgba(0, 0, 0, 255)) {
        auto& c = make<Camera>();
        set3(c.eye, eye.x, eye.y, eye.z);
        set3(c.target, target.x, target.y, target.z);
        c.fieldOfView.setValue(fov);
        c.aspectRatio.setValue(aspect);
        set2(c.zoom, 1, 1);
        set2(c.lensShift, 0, 0);
        c.nearPlane.setValue(nearPlane);
        c.farPlane.setValue(farPlane);
        c.clearFlags.setValue(clearFlags);
        c.clearColor.setComponents(clearColour);
        return c;
    }
    Material& emissive(uint32_t colour) {
        auto& m = make<Material>();
        m.ambient.setComponents(rgba(0, 0, 0));
        m.diffuse.setComponents(rgba(0, 0, 0));
        m.specular.setComponents(rgba(0, 0, 0));
        m.emission.setComponents(colour);
        return m;
    }
    Material& lit(uint32_t diffuse, uint32_t ambient = rgba(0, 0, 0)) {
        auto& m = make<Material>();
        m.ambient.setComponents(ambient);
        m.diffuse.setComponents(diffuse);
        m.specular.setComponents(rgba(0, 0, 0));
        m.emission.setComponents(rgba(0, 0, 0));
        return m;
    }
    PointLight& pointLight(uint32_t diffuse = rgba(255, 255, 255), bool enabled = true) {
        auto& l = make<PointLight>();
        l.ambient.setComponents(rgba(0, 0, 0));
        l.diffuse.setComponents(diffuse);
        l.specular.setComponents(rgba(0, 0, 0));
        set3(l.intensity, 1, 1, 1);
        set3(l.attenuation, 1, 0, 0);
        l.enabled.setValue(enabled ? 1 : 0);
        return l;
    }
    SceneSpotLight& spotLight(float cutoff, bool shadow, int mapSize = 64, bool enabled = true) {
        auto& l = make<SceneSpotLight>();
        l.ambient.setComponents(rgba(0, 0, 0));
        l.diffuse.setComponents(rgba(255, 255, 255));
        l.specular.setComponents(rgba(0, 0, 0));
        set3(l.intensity, 1, 1, 1);
        set3(l.attenuation, 1, 0, 0);
        l.spotCutoff.setValue(cutoff);
        l.spotExponent.setValue(0);
        l.enabled.setValue(enabled ? 1 : 0);
        l.castsShadow.setValue(shadow ? 1 : 0);
        l.shadowMapSize.setValue(mapSize);
        l.polygonOffsetFactor.setValue(1);
        l.polygonOffsetUnits.setValue(1);
        return l;
    }
    // A MeshToScene over a new FixedMesh; the mesh is reachable as input 0.
    MeshToScene& meshNode(FixedMesh*& mesh) {
        mesh = &make<FixedMesh>();
        auto& node = make<MeshToScene>();
        node.addInput(mesh);
        return node;
    }

  private:
    std::vector<std::unique_ptr<Operator>> ops_;
};

// A quad in the x-y plane at height z, centred on (cx, cy), counter-
// clockwise seen from +z, normal +z, white.
inline std::vector<MeshVertex> quadVertices(float cx, float cy, float half, float z = 0, Vector2 uv0 = {0, 0},
                                            Vector2 uv1 = {0, 0}, bool spreadUv = true) {
    const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
    std::vector<MeshVertex> out;
    for (int i = 0; i < 4; ++i) {
        MeshVertex v;
        v.position = {cx + xs[i] * half, cy + ys[i] * half, z};
        v.normal = {0, 0, 1};
        v.colour = {255, 255, 255, 255};
        v.uv0 = spreadUv ? Vector2{(xs[i] + 1) / 2, (ys[i] + 1) / 2} : uv0;
        v.uv1 = spreadUv ? Vector2{(xs[i] + 1) / 2, (ys[i] + 1) / 2} : uv1;
        out.push_back(v);
    }
    return out;
}

// A render result with fixed texels (row 0 at the bottom), nearest
// filtered, for SetTexture.
class PatternTexture : public RenderOperator {
  public:
    PatternTexture(int w, int h, const std::function<uint32_t(int, int)>& texelAt) {
        width = w;
        height = h;
        std::vector<uint32_t> texels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texels[size_t(y) * w + x] = texelAt(x, y);
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        clearDirty();
    }
    ~PatternTexture() override { glDeleteTextures(1, &name_); }
    uint32_t getTexture() override { return name_; }
    Vector2Int getSize() override { return {width, height}; }

  private:
    GLuint name_ = 0;
};

// A scene node for tests: draws its inputs like a container and calls
// `look` with the context before drawing them, in every pass.
// With `transform` set it multiplies the modelview around its inputs,
// pushed and popped.
class Probe : public SceneOperator {
  public:
    void draw(SceneDrawContext& context) override {
        passes.push_back(context.pass);
        if (look) look(context);
        if (transform) {
            glPushMatrix();
            transform();
        }
        drawInputs(context);
        if (transform) glPopMatrix();
    }
    std::vector<int32_t> passes;
    std::function<void(SceneDrawContext&)> look;
    std::function<void()> transform;
};

// The GL state every scene node gives back, as named numbers.
using lantern::GlStateSnapshot;
using lantern::snapshotGlState;

// Names the first differing entries.
inline ::testing::AssertionResult sameGlState(const GlStateSnapshot& before, const GlStateSnapshot& after) {
    if (before == after) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (size_t i = 0; i < before.values.size() && i < after.values.size(); ++i)
        if (before.values[i].second != after.values[i].second)
            failure << before.values[i].first << ": " << before.values[i].second << " -> "
                    << after.values[i].second << "; ";
    return failure;
}

// The scene fixture: the frame loop's GL state, and every scene GL object
// released by the end of each test.
class SceneGl : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (HasFatalFailure()) return;
        beginFrameLoop();
        glEnable(GL_NORMALIZE);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        liveAtStart_ = sceneFamilyState().liveGlObjects;
    }
    void TearDown() override {
        parts.clear();
        EXPECT_EQ(sceneFamilyState().liveGlObjects, liveAtStart_) << "scene GL objects left behind";
        activeTarget().setCurrent(nullptr);
        activeTarget().rebind();
        GlFixture::TearDown();
    }

    // The scene drawn by a SceneToRender into a cleared, transparent
    // off-screen destination of w x h, as `lantern eval` draws it.
    Bitmap render(SceneOperator& root, int w, int h) {
        SceneToRender toRender;
        toRender.addInput(&root);
        Bitmap out = readRenderOutput(toRender, {w, h});
        root.dependents.removeFirst(&toRender);
        return out;
    }

    SceneParts parts;

  private:
    int32_t liveAtStart_ = 0;
};

} // namespace lantern::testing
