#include "Operators/Render/EffectOperator.h"

#include <GL/glext.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "Operators/Render/EffectShaderText.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderTrace.h"
#include "core/Assert.h"
#include "core/FrameBudget.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"
#include "glsl/Program.h"

namespace lantern {

namespace {

GLenum unit(size_t i) {
    return static_cast<GLenum>(GL_TEXTURE0 + i);
}

// Texture i on unit i, with the wrap and filter modes the pass asks for.
void bindTextures(const std::vector<PassTexture>& textures) {
    for (size_t i = 0; i < textures.size(); ++i) {
        ActiveTextureScope active(unit(i));
        const PassTexture& t = textures[i];
        glBindTexture(GL_TEXTURE_2D, t.name);
        if (t.wrap) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrap);
        }
        if (t.filter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.filter);
        }
    }
}

// Leaves no input bound, whatever attribute groups the pass saved.
void unbindTextures(size_t count) {
    for (size_t i = count; i-- > 0;) {
        ActiveTextureScope active(unit(i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Programs built here from a text without `discard`: every fragment of
// the quad is written. Programs made elsewhere are not known to be so.
std::set<GLuint>& keepingPrograms() {
    static std::set<GLuint> programs;
    return programs;
}

void clearTarget(const EffectPass& pass) {
    // The quad covers the target with blending and the depth test off; a
    // target without depth keeps nothing else a clear could change.
    if (!pass.target->hasDepth && !pass.target->hasSecondColor &&
        (pass.program == 0 || keepingPrograms().count(pass.program)) && quadReplacesEveryPixel())
        return;
    if (pass.clearColor) {
        const std::array<float, 4>& c = *pass.clearColor;
        glClearColor(c[0], c[1], c[2], c[3]);
    }
    if (pass.clearMask) {
        glClear(pass.clearMask);
        renderTrace().clear();
    }
}

} // namespace

bool quadReplacesEveryPixel() {
    for (GLenum cap : {GL_ALPHA_TEST, GL_POLYGON_STIPPLE, GL_COLOR_LOGIC_OP, GL_INDEX_LOGIC_OP})
        if (glIsEnabled(cap)) return false;
    if (glIsEnabled(GL_CULL_FACE)) {
        // The quad winds counter-clockwise on the screen: culling back
        // faces keeps it.
        GLint culled = 0, front = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &culled);
        glGetIntegerv(GL_FRONT_FACE, &front);
        if (culled != GL_BACK || front != GL_CCW) return false;
    }
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    for (GLint i = 0; i < planes; ++i)
        if (glIsEnabled(GL_CLIP_PLANE0 + i)) return false;
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return modes[0] == GL_FILL && modes[1] == GL_FILL;
}

// The programs of every effect, by their full text: effects of one type
// share the program their text makes (a demo holds many of a kind), so it
// is compiled once, and so are the rasteriser's variants of it. Every pass
// sets the uniforms it uses, so sharing changes no picture.
namespace {

struct SharedProgram {
    BuiltProgram built;
    int users;
};

std::map<std::string, SharedProgram>& sharedPrograms() {
    static std::map<std::string, SharedProgram> programs;
    return programs;
}

} // namespace

EffectOperator::~EffectOperator() {
    for (const SourceProgram& p : programs_) {
        auto it = sharedPrograms().find(p.text);
        if (it == sharedPrograms().end() || --it->second.users > 0) continue;
        keepingPrograms().erase(it->second.built.program);
        deleteProgram(it->second.built);
        sharedPrograms().erase(it);
    }
}

void EffectOperator::update() {
    // Past the frame's bound nothing more is drawn: the chain below is not
    // visited either, and the effect stays dirty for the next frame.
    if (frameWorkSpent()) return;
    if (inputs.size() != inputsNeeded()) {
        clearDirty();
        return;
    }
    for (int32_t i = 0; i < inputs.size(); ++i)
        inputs[i]->update();
    // Read after the inputs are up to date: an input drawn on demand
    // finishes its target here, which invalidates this operator, and that
    // must count as seen.
    readStamp(reading_);
    clearDirty();
    if (ownedTarget() && reading_ == drawnFrom_) return;
    {
        DrawingOperatorScope drawing(this); // its passes are charged to it by name
        renderEffect();
    }
    pictureChanged();
    drawnFrom_.swap(reading_);
}

void EffectOperator::readStamp(std::vector<uint64_t>& stamp) {
    stamp.clear();
    // Pictures first: asking one may draw it, which raises versions.
    for (int32_t i = 0; i < inputs.size(); ++i)
        if (auto* r = renderInput(*this, i)) stamp.push_back(r->pictureVersion());
    for (int32_t i = 0; i < inputs.size(); ++i)
        stamp.push_back(static_cast<uint32_t>(inputs[i]->getVersion()));
    stamp.push_back(static_cast<uint32_t>(getVersion()));
}

FboTarget* EffectOperator::targetOfSize(FboTarget*& slot, Vector2Int size) {
    if (slot && (slot->width != size.x || slot->height != size.y)) forgetTarget(slot);
    if (!slot || !slot->inUse) slot = fboTargetPool().acquire(this, size.x, size.y, false, false);
    return slot;
}

GLuint EffectOperator::programFor(const char* fragmentSource) {
    for (const SourceProgram& p : programs_)
        if (p.source == fragmentSource) return p.program;
    return buildProgram(fragmentSource, fragmentSource);
}

GLuint EffectOperator::vendorProgramFor(const char* fragmentSource) {
    for (const SourceProgram& p : programs_)
        if (p.source == fragmentSource) return p.program;
    const std::string text = vendorVariant(fragmentSource, gl::vendorIsAti);
    return buildProgram(fragmentSource, text.c_str());
}

GLuint EffectOperator::buildProgram(const char* key, const char* text) {
    auto it = sharedPrograms().find(text);
    if (it == sharedPrograms().end()) {
        const BuiltProgram built = buildFragmentProgram(text);
        it = sharedPrograms().emplace(text, SharedProgram{built, 0}).first;
        if (built.program && !std::strstr(text, "discard")) keepingPrograms().insert(built.program);
    }
    ++it->second.users;
    programs_.push_back({key, it->first, it->second.built.program});
    if (!program) program = it->second.built.program;
    return it->second.built.program;
}

void EffectOperator::runEffectPass(const EffectPass& pass) {
    LANTERN_ASSERT(pass.target, "an effect pass without a target");
    pass.target->bind();
    {
        AttribScope saved(pass.savedState);
        clearTarget(pass);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        // The quad must cover every pixel. Targets without a depth buffer
        // (all effect targets) pass the test anyway; a target with one
        // might hold nearer depths from earlier drawing.
        glDisable(GL_DEPTH_TEST);
        PassMatrixScope matrices;
        ActiveTextureScope unitZero(GL_TEXTURE0); // fixed-function texturing reads unit 0
        bindTextures(pass.textures);
        glEnable(GL_TEXTURE_2D);
        {
            ProgramScope shader(pass.program);
            if (pass.uniforms) pass.uniforms(pass.program);
            drawFullScreenQuad();
        }
        unbindTextures(pass.textures.size());
    }
    LANTERN_GL_CHECK(); // before the resolve, which checks on its own
    pass.target->resolve();
    if (renderTrace().enabled()) {
        renderTrace().fullTargetDraw();
        renderTrace().pass(pass.target->owner, pass.target->colorTexture, pass.target->width,
                           pass.target->height);
    }
}

void EffectOperator::runEffectPass(const char* fragmentSource, const std::function<void(GLuint)>& uniforms) {
    const GLuint shader = programFor(fragmentSource);
    RenderOperator* input = renderInput(*this, 0);
    if (!input) return;
    EffectPass pass;
    pass.program = shader;
    pass.textures = {input->getTexture()};
    pass.target = targetOfSize(input->getSize());
    pass.uniforms = uniforms;
    runEffectPass(pass);
}

} // namespace lantern
