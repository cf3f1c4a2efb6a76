#pragma once
// Test pieces for the scene composition and effect nodes: a texture source
// of one colour, a spline given by a function, a probe node that records
// how it was drawn, a one-quad mesh, and frame readback.

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FixedMesh.h"
#include "GlFixture.h"
#include "Operators/Render/RenderOperator.h"
#include "Operators/Scene/MeshToScene.h"
#include "Operators/Scene/SceneOperator.h"
#include "Operators/Spline/SplineOperator.h"

namespace lantern::testing {

// The shared GL fixture and its pixel type, from the test kit.
using test::GlFixture;
using test::Rgba;

// A render result whose texture is a w x h image of one colour (or given
// texels, bottom row first).
class FixedTexture : public RenderOperator {
  public:
    FixedTexture(int w, int h, std::vector<uint8_t> rgba) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    static std::unique_ptr<FixedTexture> solid(int w, int h, Rgba c) {
        std::vector<uint8_t> px;
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < 4; ++k)
                px.push_back(uint8_t(c[k]));
        return std::make_unique<FixedTexture>(w, h, px);
    }
    ~FixedTexture() override { glDeleteTextures(1, &texture_); }
    uint32_t getTexture() override { return texture_; }
    void render() override {}

  private:
    GLuint texture_ = 0;
};

class FunctionSpline : public SplineOperator {
  public:
    explicit FunctionSpline(std::function<Vector3(float)> f) : f_(std::move(f)) {}
    Vector3 getPoint(float t) override { return f_(t); }
    void set(std::function<Vector3(float)> f) {
        f_ = std::move(f);
        invalidate();
    }

  private:
    std::function<Vector3(float)> f_;
};

// Records its draws: the pass, the modelview, the texture matrices of
// units 0 to 2, the active unit and the matrix mode at the time.
class ProbeNode : public SceneOperator {
  public:
    struct Seen {
        int32_t pass;
        Matrix4 modelview, texture0, texture1, texture2;
        GLint activeUnit, matrixMode;
    };
    void draw(SceneDrawContext& context) override {
        Seen s{context.pass, {}, {}, {}, {}, 0, 0};
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.m);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        gl::glActiveTexture(GL_TEXTURE0);
        glGetFloatv(GL_TEXTURE_MATRIX, s.texture0.m);
        gl::glActiveTexture(GL_TEXTURE1);
        glGetFloatv(GL_TEXTURE_MATRIX, s.texture1.m);
        gl::glActiveTexture(GL_TEXTURE2);
        glGetFloatv(GL_TEXTURE_MATRIX, s.texture2.m);
        gl::glActiveTexture(GLenum(s.activeUnit));
        seen.push_back(s);
    }
    std::vector<Seen> seen;
};

// One quad in the x-y plane facing +z, white, uv (0,0)-(1,1), with
// tangent +x and binormal +y.
inline std::unique_ptr<test::FixedMesh> quadMesh(float x0, float y0, float x1, float y1, float z = 0) {
    std::vector<MeshVertex> v;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        MeshVertex m = test::vertexAt(corners[i][0], corners[i][1], z);
        m.tangent = {1, 0, 0};
        m.binormal = {0, 1, 0};
        m.normal = {0, 0, 1};
        m.colour = {255, 255, 255, 255};
        m.uv0 = {uv[i][0], uv[i][1]};
        m.uv1 = m.uv0;
        v.push_back(m);
    }
    return std::make_unique<test::FixedMesh>(0, 0, 0, 1, v);
}

// A mesh leaf drawing `mesh`.
inline std::unique_ptr<MeshToScene> leafOf(Operator& mesh) {
    auto leaf = std::make_unique<MeshToScene>();
    leaf->addInput(&mesh);
    return leaf;
}

// Orthographic view of -e..e in x and y (depth -10..10), looking down -z;
// modelview identity. Cleared to opaque black.
inline void orthoView(float e) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-e, e, -e, e, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The bound framebuffer's pixels, bottom row first.
inline std::vector<Rgba> readFrame(int w, int h) {
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Rgba> out;
    for (size_t i = 0; i < bytes.size(); i += 4)
        out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return out;
}

// Pixels whose red, green or blue exceeds 64.
inline int litPixels(const std::vector<Rgba>& frame) {
    int n = 0;
    for (const Rgba& p : frame)
        n += (p[0] > 64 || p[1] > 64 || p[2] > 64) ? 1 : 0;
    return n;
}

// The pixel of the 64 x 64 window at scene point (x, y) for orthoView(e).
inline Rgba pixelAt(float x, float y, float e) {
    const int px = int((x + e) / (2 * e) * 64);
    const int py = int((y + e) / (2 * e) * 64);
    unsigned char p[4] = {};
    glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

inline bool lit(Rgba p) {
    return p[0] > 128 || p[1] > 128 || p[2] > 128;
}

} // namespace lantern::testing
