/*
 * Scatters dust particles from a seed and draws each as a camera-facing textured quad, with
 * wrapping, waves and atlas lookup left to the vertex shader. An update builds the program,
 * scatters the particles on the CPU and marks the vertex buffer stale; the upload waits for the
 * next draw that has particles. Draw brings the input texture up to date, sets the uniforms and
 * issues all quads in one call. Because motion happens in the shader, moving the dust needs new
 * uniforms but no new vertices.
 */
#include "Operators/Scene/SceneDustParticles.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdio>

#include "Operators/Render/RenderOperator.h"
#include "Operators/Scene/SceneFamilyState.h"
#include "core/FrameBudget.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"
#include "glsl/Program.h"
#include "math/Noise.h"

namespace lantern {

// Per vertex: the particle position moved by the offset and a sine wave,
// wrapped into the grid cube around the camera, pushed out by the shock
// wave, turned into view space, then the corner offset added on screen.
// The atlas column follows the distance from the focus plane, the row is
// the particle's own.
const char* const kDustVertexShader = R"(#version 120
attribute vec2 vertexAdd;
attribute float row;

uniform float gridSize;
uniform vec3 offset;
uniform float focusDistance;
uniform float focusRange;
uniform ivec2 textureCells;
uniform vec3 waveOffset;
uniform vec3 waveFrequency;
uniform vec3 waveAmplitude;
uniform vec3 waveCenter;
uniform float waveCenterDist;
uniform float waveThickness;
uniform float waveIntensity;

void main()
{
    vec4 pos = gl_Vertex + vec4(offset, 0.0);
    pos += sin(pos + vec4(waveOffset * waveFrequency, 0.0)) * vec4(waveAmplitude, 1.0);

    // Wrap around the camera: the camera's place in object space is the
    // translation of the inverse modelview.
    vec4 camera = gl_ModelViewMatrixInverse[3];
    pos = mod(pos - camera, gridSize) - gridSize / 2.0;
    vec4 world = vec4(pos.xyz + camera.xyz, 0.0);

    // Shock wave: a raised-cosine bump of the given thickness inside the
    // front at waveCenterDist, pushing outwards from the centre. A wave of
    // no thickness, or a particle exactly at the centre, is not moved
    // (rather than becoming NaN and vanishing).
    vec4 fromCenter = world - vec4(waveCenter, 0.0);
    float x = 0.0;
    if (waveThickness > 0.0)
        x = clamp(waveCenterDist - length(fromCenter), 0.0, waveThickness) * 2.0 * 3.1415 / waveThickness;
    float displace = (0.5 - 0.5 * cos(x)) * waveIntensity;
    if (displace != 0.0 && length(fromCenter) > 0.0)
        pos += normalize(fromCenter) * displace;
    pos.w = 1.0;

    // Rotation only: pos is already relative to the camera. The corner
    // offset is added in view space, so the quad faces the camera.
    mat4 rotation = gl_ModelViewMatrix;
    rotation[3] = vec4(0.0, 0.0, 0.0, 1.0);
    pos = rotation * pos + vec4(vertexAdd, 0.0, 0.0);
    gl_Position = gl_ProjectionMatrix * pos;

    float columnWidth = 1.0 / float(textureCells.y);
    float dist = clamp(abs(focusDistance - gl_Position.z) / focusRange, 0.0, 1.0 - columnWidth) * float(textureCells.y);
    dist -= mod(dist, 1.0);
    float u = dist * columnWidth + columnWidth / 2.0 + (columnWidth / 2.0) * sign(vertexAdd.x);
    float rowHeight = 1.0 / float(textureCells.x);
    float v = row * rowHeight + rowHeight / 2.0 + (rowHeight / 2.0) * sign(vertexAdd.y);
    gl_TexCoord[0] = vec4(u, v, 0.0, 1.0);
    gl_FrontColor = vec4(1.0);
}
)";

namespace {

// The dust hash chain: h' = (h x 137) xor ((h x 137) << 13), 32 bits.
uint32_t nextHash(uint32_t h) {
    // Unsigned, so overflow wraps modulo 2^32 by definition. From h = 1, m is 137 and the result
    // is 137 xor 1122304 = 1122441.
    const uint32_t m = h * 137u;
    return m ^ (m << 13);
}

// The next value along the chain, in (-1, 1].
float draw(uint32_t& h) {
    // The value is read before the hash advances, so the first draw uses the seed itself.
    const float v = noise1(static_cast<int32_t>(h), 0);
    h = nextHash(h);
    return v;
}

void setVec3(GLuint program, const char* name, Vector3FloatOperator& v) {
    const Vector3 c = v.getVector();
    setUniformVec3(program, name, c.x, c.y, c.z);
}

} // namespace

// Each particle takes five draws in a fixed order: three for position, one for size, one for row.
// The same seed therefore gives the same cloud, and a larger count keeps the earlier particles.
// Adding or reordering a draw changes the cloud.
std::vector<DustParticle> scatterDust(int32_t count, int32_t seed, float gridSize, Vector2 sizeRange,
                                      int32_t atlasRows) {
    std::vector<DustParticle> out;
    if (count <= 0) return out;
    out.resize(size_t(count));
    uint32_t h = static_cast<uint32_t>(seed);
    const double g = gridSize;
    for (DustParticle& p : out) {
        // Separate declarators are evaluated from left to right, which function arguments would
        // not guarantee, so the order of the draws is fixed.
        const float a = draw(h), b = draw(h), c = draw(h);
        // With a grid of 10, a = 0.5 gives 0 and a = -0.5 gives -10. The shader wraps positions by
        // gridSize, so values outside the cube come back into it.
        p.position = {static_cast<float>(a * g - g / 2), static_cast<float>(b * g - g / 2),
                      static_cast<float>(c * g - g / 2)};
        const float d = draw(h);
        // A linear blend between the two sizes: for a range of 2 to 6, d = 0.25 gives 3.
        p.size = static_cast<float>(sizeRange.x + double(d) * (double(sizeRange.y) - sizeRange.x));
        p.halfSize = p.size * 0.5f;
        const float e = draw(h);
        // The cast drops the fraction: with 4 rows, e = 0.7 gives 2.1 and so row 2. Row 3 needs e
        // to be exactly 1.
        p.row = static_cast<int32_t>(double(e) * (atlasRows - 1));
    }
    return out;
}

SceneDustParticles::~SceneDustParticles() {
    if (quads_ == 0) return;
    // The entry points may be null when GL was not loaded, so the call is guarded while the count
    // is still lowered.
    if (gl::glDeleteBuffers) gl::glDeleteBuffers(1, &quads_);
    --sceneFamilyState().liveGlObjects;
}

namespace {

// One vertex of a particle's quad.
struct DustVertex {
    float position[3];
    float corner[2];
    float row;
};

} // namespace

void SceneDustParticles::uploadQuads() {
    std::vector<DustVertex> vertices;
    vertices.reserve(particles_.size() * 4);
    for (const DustParticle& p : particles_) {
        const float hs = p.halfSize;
        // Ordered around the quad, as GL_QUADS requires. The shader also uses the signs of these
        // offsets to choose the edge of the atlas cell, so they decide the texture's orientation
        // too.
        const float corners[4][2] = {{-hs, -hs}, {hs, -hs}, {hs, hs}, {-hs, hs}};
        for (const auto& c : corners)
            vertices.push_back(
                {{p.position.x, p.position.y, p.position.z}, {c[0], c[1]}, static_cast<float>(p.row)});
    }
    // The buffer name is made once and kept. Later uploads replace its storage through
    // glBufferData, so the live count rises only here.
    if (quads_ == 0) {
        gl::glGenBuffers(1, &quads_);
        ++sceneFamilyState().liveGlObjects;
    }
    gl::glBindBuffer(GL_ARRAY_BUFFER, quads_);
    gl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DustVertex)),
                     vertices.data(), GL_STATIC_DRAW);
    gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    quadsCurrent_ = true;
}

// Without exactly one input no program or particles are made, and draw returns early on the same
// condition.
void SceneDustParticles::update() {
    clearDirty();
    if (inputs.size() != 1) return;
    updateDirtyInputs();
    createProgram();
}

std::vector<ShaderSource> SceneDustParticles::shaderSources() const {
    return {{"SceneDustParticles", kDustVertexShader, {}}};
}

// Rebuilds the particles as well as the program, so a change to count, seed, grid size or size
// range takes effect through here.
void SceneDustParticles::createProgram() {
    program_.build({kDustVertexShader}, {}, {{kVertexAddLocation, "vertexAdd"}, {kRowLocation, "row"}});

    // Emptied before the count is checked, so a refused count draws nothing instead of the
    // previous cloud.
    particles_.clear();
    quadsCurrent_ = false;
    const int32_t n = count.getValue();
    if (n > kMaxParticles) {
        if (!warnedCount_)
            std::fprintf(stderr, "lantern: dust particles: %d particles refused (at most %d)\n", n,
                         kMaxParticles);
        // Set after the first message, so a count that stays too high does not print on each
        // update.
        warnedCount_ = true;
        memory_.release();
        return;
    }
    // The particles and the vertex buffer made of them (four corners each).
    memory_.resize(size_t(std::max(n, 0)) * (sizeof(DustParticle) + 4 * sizeof(DustVertex)),
                   "SceneDustParticles' particles");
    auto range = sizeRange.getComponents();
    // The first component of textureCells is the number of rows and the second the number of
    // columns, as in the shader.
    particles_ = scatterDust(n, seed.getValue(), gridSize.getValue(), {range[0], range[1]},
                             textureCells.getComponents()[0]);
    quadsCurrent_ = false;
}

void SceneDustParticles::draw(SceneDrawContext& context) {
    if (inputs.size() != 1 || context.pass == kSetupPass) return;
    // Checked apart from this operator's own dirty flag, so a changed texture is current even when
    // the particles need no rebuild.
    if (inputs[0] && inputs[0]->isDirty()) inputs[0]->update();
    if (isDirty()) update();
    const GLuint program = program_.program();
    // Without a program there is nothing to draw with, so the budget is not charged either.
    if (!program) return;
    if (!spendFrameWork(FrameWork::DrawCalls, 1, "SceneDustParticles") ||
        !spendFrameWork(FrameWork::Vertices, 4 * int64_t(particles_.size()), "SceneDustParticles"))
        return;
    RenderOperator* atlas = renderInput(*this, 0);

    // The attribute stack covers neither the current program nor client arrays, so those have
    // scopes of their own. All of them restore on the early return below as well.
    AttribScope saved(GL_ALL_ATTRIB_BITS);
    ProgramScope use(program);
    // Unit 0 has to be active before the enable and the bind, which act on the active unit.
    ActiveTextureScope unit0(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    // Without a render input, texture 0 is bound, so no texture left over from earlier drawing is
    // sampled.
    glBindTexture(GL_TEXTURE_2D, atlas ? atlas->getTexture() : 0);

    setUniformFloatFrom(program, "gridSize", gridSize);
    setVec3(program, "offset", offset);
    setUniformFloatFrom(program, "focusDistance", focusDistance);
    setUniformFloatFrom(program, "focusRange", focusRange);
    const auto cells = textureCells.getComponents();
    setUniformInt2(program, "textureCells", cells[0], cells[1]);
    setVec3(program, "waveOffset", waveOffset);
    setVec3(program, "waveFrequency", waveFrequency);
    setVec3(program, "waveAmplitude", waveAmplitude);
    setVec3(program, "waveCenter", waveCenter);
    setUniformFloatFrom(program, "waveCenterDist", waveCenterDist);
    setUniformFloatFrom(program, "waveThickness", waveThickness);
    setUniformFloatFrom(program, "waveIntensity", waveIntensity);

    if (particles_.empty()) return;
    // Uploads once per scatter; later draws reuse the buffer until createProgram marks it stale.
    if (!quadsCurrent_) uploadQuads();
    // The location is -1 when the linked program has no such active attribute, and its array is
    // then left off.
    const GLint vertexAdd = gl::glGetAttribLocation(program, "vertexAdd");
    const GLint row = gl::glGetAttribLocation(program, "row");
    {
        // The same vertices as one call per corner would give: the
        // attributes a particle does not set keep their current values.
        ClientAttribScope arrays(GL_CLIENT_VERTEX_ARRAY_BIT);
        // Bound before the pointers are set, because each pointer call takes the buffer bound at
        // that moment and reads its last argument as an offset into it.
        gl::glBindBuffer(GL_ARRAY_BUFFER, quads_);
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableClientState(GL_VERTEX_ARRAY);
        // With 24-byte vertices, position starts at byte 0, corner at 12 and row at 20.
        glVertexPointer(3, GL_FLOAT, sizeof(DustVertex), at(offsetof(DustVertex, position)));
        if (vertexAdd >= 0) {
            gl::glEnableVertexAttribArray(GLuint(vertexAdd));
            gl::glVertexAttribPointer(GLuint(vertexAdd), 2, GL_FLOAT, GL_FALSE, sizeof(DustVertex),
                                      at(offsetof(DustVertex, corner)));
        }
        if (row >= 0) {
            gl::glEnableVertexAttribArray(GLuint(row));
            gl::glVertexAttribPointer(GLuint(row), 1, GL_FLOAT, GL_FALSE, sizeof(DustVertex),
                                      at(offsetof(DustVertex, row)));
        }
        // Four vertices per particle, in the order uploadQuads wrote them: 10 particles draw 40
        // vertices.
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(particles_.size() * 4));
        // Only the arrays enabled above are disabled, under the same location tests.
        if (vertexAdd >= 0) gl::glDisableVertexAttribArray(GLuint(vertexAdd));
        if (row >= 0) gl::glDisableVertexAttribArray(GLuint(row));
        gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace lantern
