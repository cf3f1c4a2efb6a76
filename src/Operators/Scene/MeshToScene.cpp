/*
 * Keeps one GL vertex buffer in step with the input mesh and draws it in up to four ranges. The
 * update compares the mesh's identity and version with those of the last upload, and draw calls it
 * first, so a change reaches the buffer before it is used. The counts stored at upload give both
 * the range offsets and the vertex total charged to the frame budget. Client arrays, texture
 * coordinates and tangents are switched on around the drawing and off again after it.
 */
#include "Operators/Scene/MeshToScene.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <optional>

#include "Operators/Mesh/MeshOperator.h"
#include "Operators/Scene/SceneFamilyState.h"
#include "core/FrameBudget.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"
#include "glsl/Program.h"

namespace lantern {

namespace {

// While a buffer is bound, GL reads pointer arguments as byte offsets into it; this makes the
// cast.
const void* bufferOffset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

} // namespace

MeshToScene::~MeshToScene() {
    if (vertexBuffer_ == 0) return;
    // The entry point is null when GL was not loaded. The live count goes down in either case, to
    // match the increment in upload.
    if (gl::glDeleteBuffers) gl::glDeleteBuffers(1, &vertexBuffer_);
    --sceneFamilyState().liveGlObjects;
}

void MeshToScene::update() {
    if (inputs.size() == 1) {
        if (auto* mesh = inputAs<MeshOperator>(0)) {
            // The mesh has to be current before its version is read below.
            if (mesh->isDirty()) mesh->update();
            // Versions are counted per mesh, so the pointer is compared too: another mesh may
            // carry the same number.
            const bool changed =
                vertexBuffer_ == 0 || mesh != uploadedFrom_ || mesh->getVersion() != uploadedVersion_;
            if (isDirty() && changed) upload(*mesh);
        }
    }
    clearDirty();
}

void MeshToScene::upload(const MeshOperator& source) {
    const Mesh& mesh = source.getMesh();
    // The draw ranges are computed from these counts, so a mismatch would make GL read the wrong
    // vertices or run past the buffer's end.
    LANTERN_ASSERT(mesh.consistent(), "mesh counts disagree with its vertices");
    if (mesh.vertices.empty()) {
        // The old buffer stays; nothing is drawn from it.
        pointCount_ = lineCount_ = triangleCount_ = quadCount_ = 0;
        return;
    }
    if (!gl::glGenBuffers) return; // no GL context: nothing can be uploaded
    if (vertexBuffer_ != 0) {
        gl::glDeleteBuffers(1, &vertexBuffer_);
        --sceneFamilyState().liveGlObjects;
    }
    gl::glGenBuffers(1, &vertexBuffer_);
    ++sceneFamilyState().liveGlObjects;
    gl::glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size()) * kMeshVertexStride,
                     mesh.vertices.data(), GL_STATIC_DRAW);
    gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++sceneFamilyState().bufferUploads;
    // Noted only after the upload, so the early returns above leave the record of the last real
    // upload as it was.
    uploadedFrom_ = &source;
    uploadedVersion_ = source.getVersion();
    pointCount_ = mesh.pointCount;
    lineCount_ = mesh.lineCount;
    triangleCount_ = mesh.triangleCount;
    quadCount_ = mesh.quadCount;
    LANTERN_GL_CHECK();
}

void MeshToScene::draw(SceneDrawContext& context) {
    if (inputs.size() != 1 || context.pass == kSetupPass) return;
    update();
    if (vertexBuffer_ == 0) return;
    // Widened to 64 bits before multiplying, so large counts cannot overflow. With 2 points, 1
    // line, 4 triangles and 1 quad it is 2 + 2 + 12 + 4 = 20.
    const int64_t vertices = int64_t(pointCount_) + 2 * int64_t(lineCount_) + 3 * int64_t(triangleCount_) +
                             4 * int64_t(quadCount_);
    if (!spendFrameWork(FrameWork::DrawCalls, 1, "MeshToScene") ||
        !spendFrameWork(FrameWork::Vertices, vertices, "MeshToScene"))
        return;

    // The rotation (and scale) of the modelview dropped, its translation
    // kept. Not pushed: what the parent draws after this leaf within the
    // same push is drawn without them too.
    if (billboard.getValue() == 1) {
        MatrixModeScope modelview(GL_MODELVIEW);
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // GL matrices are stored by column, so this sets elements 0-2, 4-6 and 8-10 to the
        // identity. The translation in elements 12-14 stays.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                m[4 * col + row] = row == col ? 1.0f : 0.0f;
        glLoadMatrixf(m);
    }

    const bool texturing = context.textureUnits[0].coordsEnabled || context.textureUnits[1].coordsEnabled;
    std::optional<ClientActiveTextureScope> clientUnit;
    // drawRange changes the client texture unit only for units with coordinates, so the scope is
    // needed only then.
    if (texturing) clientUnit.emplace();
    gl::glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    const size_t stride = kMeshVertexStride;
    // Byte offsets of each kind's first vertex. In the example of 2 points, 1 line and 4
    // triangles, lines start at vertex 2, triangles at 4 and quads at 16.
    const size_t lines = stride * size_t(pointCount_);
    const size_t triangles = lines + stride * 2 * size_t(lineCount_);
    const size_t quads = triangles + stride * 3 * size_t(triangleCount_);
    drawRange(context, 0, pointCount_, GL_POINTS);
    drawRange(context, lines, 2 * lineCount_, GL_LINES);
    drawRange(context, triangles, 3 * triangleCount_, GL_TRIANGLES);
    drawRange(context, quads, 4 * quadCount_, GL_QUADS);

    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // With the buffer still bound, later client-memory pointers would be taken as offsets.
    gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    clientUnit.reset();
    LANTERN_GL_CHECK();
}

void MeshToScene::drawRange(const SceneDrawContext& context, size_t offset, int32_t count, uint32_t mode) {
    // Returns before any state is touched, so absent kinds cost no GL calls.
    if (count <= 0) return;
    const GLsizei stride = kMeshVertexStride;
    // The pointers are moved to the start of the range, which is why glDrawArrays below starts at
    // 0 for each kind.
    glVertexPointer(3, GL_FLOAT, stride, bufferOffset(offset + kPositionOffset));
    glNormalPointer(GL_FLOAT, stride, bufferOffset(offset + kNormalOffset));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, bufferOffset(offset + kColourOffset));
    for (int u = 0; u < 2; ++u) {
        const TextureUnitRecord& unit = context.textureUnits[u];
        if (!unit.coordsEnabled) continue;
        gl::glClientActiveTexture(GL_TEXTURE0 + u);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // A coordinate pair is two floats, 8 bytes, so unit 1 reads the second pair right after
        // the first.
        glTexCoordPointer(2, GL_FLOAT, stride, bufferOffset(offset + kUv0Offset + 8 * size_t(u)));
        if (unit.samplerLocation >= 0) setUniformIntAt(unit.samplerLocation, u);
    }
    if (context.tangentAttributes) {
        const Vector3 s = context.tangentScale;
        // Goes to the program in use, so the locations in the context must belong to that program.
        setUniformVec3At(context.tangentScaleLocation, s.x, s.y, s.z);
        gl::glVertexAttribPointer(context.tangentLocation, 3, GL_FLOAT, GL_FALSE, stride,
                                  bufferOffset(offset + kTangentOffset));
        gl::glVertexAttribPointer(context.binormalLocation, 3, GL_FLOAT, GL_FALSE, stride,
                                  bufferOffset(offset + kBinormalOffset));
        gl::glEnableVertexAttribArray(context.tangentLocation);
        gl::glEnableVertexAttribArray(context.binormalLocation);
    }
    glDrawArrays(mode, 0, count);
    if (context.tangentAttributes) {
        // Switched off again so that a later draw with another program does not fetch from these
        // arrays.
        gl::glDisableVertexAttribArray(context.tangentLocation);
        gl::glDisableVertexAttribArray(context.binormalLocation);
    }
    for (int u = 0; u < 2; ++u) {
        if (!context.textureUnits[u].coordsEnabled) continue;
        gl::glClientActiveTexture(GL_TEXTURE0 + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

} // namespace lantern
