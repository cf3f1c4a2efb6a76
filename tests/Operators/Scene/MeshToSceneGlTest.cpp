// MeshToScene on a real context: when it uploads, what it draws from
// where in its buffer, billboards, texture coordinates per unit, and the
// buffer's release.

// Buffer queries the player itself never makes.
#define GL_GLEXT_PROTOTYPES 1
#include "SceneGl.h"

namespace lantern {
namespace {

using testing::FixedMesh;
using testing::pixelOf;
using testing::quadVertices;
using testing::Rgba;
using testing::rgba;
using testing::set3;
using testing::vertexAt;

class MeshToSceneGl : public testing::SceneGl {
  protected:
    static constexpr int kSize = 32;
    // Camera at (0, 0, 10) looking at the origin; fov 45 shows the square
    // -5..5 at z = 0 (tan(45 x 3.1416/180) x 10 / 2 = 5), 3.2 pixels a unit.
    // The leaf below a white emissive material on black.
    Camera& frame(SceneOperator& leaf) {
        auto& camera = parts.camera({0, 0, 10}, {0, 0, 0}, 45, 1, 1, 100, 3, rgba(0, 0, 0, 255));
        auto& material = parts.emissive(rgba(255, 255, 255));
        camera.addInput(&material);
        material.addInput(&leaf);
        return camera;
    }
    // Pixel of world (x, y) at z = 0, in a kSize x kSize picture (row 0 at the top).
    static Rgba at(const Bitmap& b, float x, float y) {
        const int px = int((x + 5) / 10 * kSize), py = int((5 - y) / 10 * kSize);
        return pixelOf(b, px, py);
    }
    static float bufferFirstFloat(GLuint buffer) {
        float first = 0;
        gl::glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof first, &first);
        gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        return first;
    }
};

const Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

TEST_F(MeshToSceneGl, UploadsOnlyWhenTheMeshChanged) {
    FixedMesh* mesh = nullptr;
    auto& leaf = parts.meshNode(mesh);
    mesh->set(0, 0, 0, 1, quadVertices(0, 0, 2));
    Camera& root = frame(leaf);
    render(root, kSize, kSize);
    const int64_t uploads = sceneFamilyState().bufferUploads;
    const GLuint buffer = leaf.vertexBuffer();
    ASSERT_NE(buffer, 0u);
    EXPECT_TRUE(glIsBuffer(buffer));

    // Mark the buffer: an upload would overwrite the mark.
    const float mark = 77;
    gl::glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof mark, &mark);
    gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    render(root, kSize, kSize);
    leaf.billboard.setValue(0); // dirty, but the mesh is the same
    render(root, kSize, kSize);
    EXPECT_EQ(leaf.vertexBuffer(), buffer);
    EXPECT_EQ(bufferFirstFloat(buffer), 77.0f) << "no upload while the mesh is unchanged";
    EXPECT_EQ(mesh->updates, 1);
    EXPECT_EQ(sceneFamilyState().bufferUploads, uploads);

    // A changed mesh goes up again.
    mesh->set(0, 0, 0, 1, quadVertices(3, 0, 2));
    render(root, kSize, kSize);
    EXPECT_NE(leaf.vertexBuffer(), 0u);
    EXPECT_EQ(bufferFirstFloat(leaf.vertexBuffer()), 1.0f) << "the first x of the new quad, 3 - 2";
    EXPECT_EQ(sceneFamilyState().bufferUploads, uploads + 1);

    // An empty mesh keeps the buffer and draws nothing.
    const GLuint kept = leaf.vertexBuffer();
    mesh->set(0, 0, 0, 0, {});
    const Bitmap empty = render(root, kSize, kSize);
    EXPECT_EQ(leaf.vertexBuffer(), kept);
    EXPECT_EQ(at(empty, 0, 0), kBlack);
}

TEST_F(MeshToSceneGl, WrongInputCountsDrawAndUploadNothing) {
    auto& none = parts.make<MeshToScene>();
    auto* a = &parts.make<FixedMesh>(0, 0, 0, 1, quadVertices(0, 0, 2));
    auto* b = &parts.make<FixedMesh>(0, 0, 0, 1, quadVertices(0, 0, 2));
    auto& two = parts.make<MeshToScene>();
    two.addInput(a);
    two.addInput(b);
    for (MeshToScene* leaf : {&none, &two}) {
        const Bitmap picture = render(frame(*leaf), kSize, kSize);
        EXPECT_EQ(at(picture, 0, 0), kBlack);
        EXPECT_EQ(leaf->vertexBuffer(), 0u);
    }
    EXPECT_EQ(none.getChildCount(), 0);
}

TEST_F(MeshToSceneGl, ReleasesItsBufferWhenDestroyed) {
    const int32_t live = sceneFamilyState().liveGlObjects;
    auto leaf = std::make_unique<MeshToScene>();
    FixedMesh mesh(0, 0, 0, 1, quadVertices(0, 0, 2));
    leaf->addInput(&mesh);
    render(frame(*leaf), kSize, kSize);
    const GLuint buffer = leaf->vertexBuffer();
    ASSERT_TRUE(glIsBuffer(buffer));
    EXPECT_EQ(sceneFamilyState().liveGlObjects, live + 1);
    leaf.reset();
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_EQ(sceneFamilyState().liveGlObjects, live);
    mesh.dependents.clear();
}

TEST_F(MeshToSceneGl, EachPrimitiveKindIsDrawnFromItsOwnRange) {
    // One of each kind, each in its own corner of the picture.
    auto v = [](float x, float y) {
        MeshVertex m = vertexAt(x, y, 0);
        m.colour = {255, 255, 255, 255};
        return m;
    };
    std::vector<MeshVertex> vertices = {v(-3, 3)}; // point
    for (auto p : {v(1, 3), v(4.5f, 3)})
        vertices.push_back(p); // line
    for (auto p : {v(-4, -4), v(-1, -4), v(-4, -1)})
        vertices.push_back(p); // triangle
    for (auto p : quadVertices(3, -3, 1.5f))
        vertices.push_back(p); // quad
    FixedMesh* mesh = nullptr;
    auto& leaf = parts.meshNode(mesh);
    mesh->set(1, 1, 1, 1, vertices);
    auto& style = parts.make<DrawStyle>();
    style.faces.setValue(2); // both faces, filled
    style.polygonMode.setValue(2);
    style.lineWidth.setValue(3);
    style.alphaFunction.setValue(GL_ALWAYS);
    style.addInput(&leaf);
    glPointSize(3);
    const Bitmap picture = render(frame(style), kSize, kSize);
    glPointSize(1);
    EXPECT_EQ(at(picture, -3, 3), kWhite) << "point";
    EXPECT_EQ(at(picture, 2.5f, 3), kWhite) << "line";
    EXPECT_EQ(at(picture, -3.3f, -3.3f), kWhite) << "triangle";
    EXPECT_EQ(at(picture, 3, -3), kWhite) << "quad";
    EXPECT_EQ(at(picture, 0, 0), kBlack);
    EXPECT_EQ(at(picture, -1.6f, -1.6f), kBlack) << "outside the triangle's long edge";

    // Quads only: the quads start at offset 0.
    mesh->set(0, 0, 0, 2, [] {
        auto q = quadVertices(-3, 0, 1);
        for (auto p : quadVertices(3, 0, 1))
            q.push_back(p);
        return q;
    }());
    const Bitmap quads = render(frame(style), kSize, kSize);
    EXPECT_EQ(at(quads, -3, 0), kWhite);
    EXPECT_EQ(at(quads, 3, 0), kWhite);
    EXPECT_EQ(at(quads, 0, 0), kBlack);
}

TEST_F(MeshToSceneGl, BillboardKeepsTheTranslationAndFacesTheScreen) {
    // A unit square at the node's origin, seen by a camera turned 60
    // degrees about y and moved: as a billboard it stays an upright,
    // unturned square centred where the origin projects.
    for (int billboard : {0, 1}) {
        SCOPED_TRACE(billboard);
        FixedMesh* mesh = nullptr;
        auto& leaf = parts.meshNode(mesh);
        mesh->set(0, 0, 0, 1, quadVertices(0, 0, 2));
        leaf.billboard.setValue(billboard);
        auto& camera = parts.camera({10 * std::sin(1.0472f), 0, 10 * std::cos(1.0472f)}, {0, 0, 0});
        auto& material = parts.emissive(rgba(255, 255, 255));
        auto& style = parts.make<DrawStyle>();
        style.faces.setValue(2);
        style.polygonMode.setValue(2);
        style.alphaFunction.setValue(GL_ALWAYS);
        style.lineWidth.setValue(1);
        camera.addInput(&material);
        material.addInput(&style);
        style.addInput(&leaf);
        const Bitmap picture = render(camera, kSize, kSize);
        // Upright square of half-width 2 units = 6.4 pixels about the centre;
        // turned, it is narrower (cos 60 = half as wide).
        EXPECT_EQ(pixelOf(picture, 16, 16), kWhite);
        EXPECT_EQ(pixelOf(picture, 16 - 5, 16), billboard ? kWhite : kBlack);
        EXPECT_EQ(pixelOf(picture, 16 + 5, 16), billboard ? kWhite : kBlack);
        EXPECT_EQ(pixelOf(picture, 16, 16 - 5), kWhite);
        EXPECT_EQ(pixelOf(picture, 16 - 8, 16), kBlack);
    }
}

TEST_F(MeshToSceneGl, TextureUnitsReadTheirOwnCoordinates) {
    // A 2 x 1 texture: red on the left, green on the right. uv0 points at
    // red, uv1 at green, so the unit decides the colour.
    testing::SceneParts textures;
    auto& source = textures.make<testing::PatternTexture>(
        2, 1, [](int x, int) { return x == 0 ? rgba(255, 0, 0) : rgba(0, 255, 0); });
    for (int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        FixedMesh* mesh = nullptr;
        auto& leaf = parts.meshNode(mesh);
        mesh->set(0, 0, 0, 1, quadVertices(0, 0, 3, 0, {0.25f, 0.5f}, {0.75f, 0.5f}, false));
        auto& set = parts.make<SetTexture>();
        set.unit.setValue(unit);
        set.wrapS.setValue(GL_CLAMP_TO_EDGE);
        set.wrapT.setValue(GL_CLAMP_TO_EDGE);
        set.addInput(&leaf);
        set.addInput(&source);
        const Bitmap picture = render(frame(set), kSize, kSize);
        EXPECT_EQ(at(picture, 0, 0), unit == 0 ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 255, 0, 255}));
        EXPECT_EQ(at(picture, 4.5f, 4.5f), kBlack);
    }
}

} // namespace
} // namespace lantern
