#pragma once
// Base of the full-screen effects: each draws its inputs through a
// fragment shader into its own pooled target when it is brought up to
// date, then rebinds the active destination. Its `render` is the base
// one: it shows the last result.
//
// An effect is a shader text, its uniforms and, when it differs from the
// usual one-input pass, an EffectPass describing what it reads and where
// it draws:
//
//     EffectPass pass;
//     pass.program = programFor(kFragmentShader);
//     pass.textures = {image->getTexture(), image->getDepthTexture()};
//     pass.target = targetOfSize(image->getSize());
//     pass.uniforms = [this](GLuint p) { setUniformInt(p, "colorTexture", 0); ... };
//     runEffectPass(pass);

#include <GL/gl.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Operators/Render/RenderOperator.h"
#include "glsl/Program.h"

namespace lantern {

// One texture a pass reads. Wrap and filter modes, when given, are set on
// the texture itself and stay there after the pass.
struct PassTexture {
    PassTexture(GLuint name_ = 0, GLint wrap_ = 0, GLint filter_ = 0)
        : name(name_), wrap(wrap_), filter(filter_) {}

    GLuint name;  // a colour or a depth texture
    GLint wrap;   // wrap mode for S and T; 0 keeps the texture's own
    GLint filter; // min and mag filter; 0 keeps the texture's own
};

// The attribute groups every effect pass saves; they cover all the state
// the pass itself changes.
inline constexpr GLbitfield kEffectPassState =
    GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT;

// One full-screen pass: textures on units 0..n-1 through a program into a
// target, drawn as the full-screen quad with lighting, blending and the
// depth test off.
struct EffectPass {
    GLuint program = 0;                // 0: fixed-function texturing from unit 0
    std::vector<PassTexture> textures; // unit i reads textures[i]
    FboTarget* target = nullptr;       // bound, drawn into, then resolved
    // Called while the program is in use, to set the uniforms.
    std::function<void(GLuint program)> uniforms;
    // What is cleared before drawing; 0 draws over the target's content.
    GLbitfield clearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    // None: the clear colour already in effect.
    std::optional<std::array<float, 4>> clearColor;
    // Pushed around the pass. An effect that saves every group
    // (GL_ALL_ATTRIB_BITS, as RenderSub, RenderMotionBlur and RenderSSAO
    // do) says so here.
    GLbitfield savedState = kEffectPassState;
};

// True when a counter-clockwise quad over the whole viewport, drawn with blending and the
// depth test off, writes every pixel it covers: nothing in the current
// state (alpha test, front-face culling, stipple, logic op, clip planes, polygon mode)
// can drop or alter a fragment. A clear before such a quad cannot show.
bool quadReplacesEveryPixel();

class EffectOperator : public RenderOperator {
  public:
    ~EffectOperator() override;

    // Brings the inputs up to date and draws the effect again unless
    // nothing it reads changed since its last drawing: its own version
    // (which every change upstream and of a parameter raises), its inputs'
    // pictures and whatever else readStamp adds. Without its expected
    // inputs (inputsNeeded) the last result stays.
    void update() override;
    // Draws the effect into the operator's own target.
    virtual void renderEffect() = 0;
    // The count of the own target's last drawing.
    uint64_t pictureVersion() override { return ownPictureVersion(); }

  protected:
    // How many inputs the effect works with; any other count leaves the
    // last result in place.
    virtual int32_t inputsNeeded() const { return 1; }
    // What the next drawing would read, as numbers that change when it
    // does. Effects that read more than their inputs and parameters (the
    // camera) add it after calling this.
    virtual void readStamp(std::vector<uint64_t>& stamp);

    // The own target at the given size: a target of another size is handed
    // back and a fitting one acquired (without depth or second colour).
    FboTarget* targetOfSize(Vector2Int size) { return targetOfSize(target, size); }
    // The same for another target of the operator, such as the
    // intermediate target of a two-pass effect; the operator hands it back
    // with forgetTarget(slot) when it goes.
    FboTarget* targetOfSize(FboTarget*& slot, Vector2Int size);

    // Builds the program of one fragment shader on first use and keeps it.
    // An effect with several passes has one program per source text.
    GLuint programFor(const char* fragmentSource);
    // The same for a text with the vendor switch: built from the variant
    // the driver needs (see vendorVariant).
    GLuint vendorProgramFor(const char* fragmentSource);

    // Draws one pass (see EffectPass) and resolves its target, which
    // rebinds the active destination. GL state is as it was before.
    static void runEffectPass(const EffectPass& pass);
    // The usual pass: input 0's texture on unit 0 through the program of
    // `fragmentSource` into the own target of input 0's size.
    void runEffectPass(const char* fragmentSource, const std::function<void(GLuint program)>& uniforms);

    // The first program built; 0 until then.
    GLuint program = 0;

  private:
    GLuint buildProgram(const char* key, const char* text);

    // The programs built so far, by the source text they were asked for
    // with; most effects have one.
    struct SourceProgram {
        const char* source;
        std::string text; // what was compiled (shared by every effect with it)
        GLuint program;
    };
    std::vector<SourceProgram> programs_;
    // What the last drawing read, and what the next would.
    std::vector<uint64_t> drawnFrom_, reading_;
};

// The output size of effects that combine two images of different sizes.
inline Vector2Int componentMax(Vector2Int a, Vector2Int b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}

} // namespace lantern
