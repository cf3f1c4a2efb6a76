#pragma once
// Base of the full-screen effects: each draws its input through a
// fragment shader into its own pooled target when it is brought up to
// date, then rebinds the active destination. Its `render` is the base
// one: it shows the last result.

#include <GL/gl.h>

#include <functional>

#include "Operators/Render/RenderOperator.h"

namespace lantern {

class EffectOperator : public RenderOperator {
public:
    ~EffectOperator() override;

    // Recomputes while dirty when the operator has its expected inputs
    // (inputsNeeded): updates them, then renderEffect.
    void update() override;
    // Draws the effect into the operator's own target.
    virtual void renderEffect() = 0;

protected:
    // How many inputs the effect works with; any other count leaves the
    // last result in place.
    virtual int32_t inputsNeeded() const { return 1; }

    // The own target at the given size: a target of another size is handed
    // back and a fitting one acquired (without depth or second colour).
    FboTarget* targetOfSize(Vector2Int size);

    // Builds the program from one fragment shader on first use.
    GLuint programFor(const char* fragmentSource);

    // The shared pass: input 0's texture through the program into a target
    // of input 0's size, with `uniforms` called while the program is in
    // use; ends with the resolve (which rebinds the active destination).
    void runEffectPass(const char* fragmentSource, const std::function<void(GLuint program)>& uniforms);

    GLuint program = 0;
    GLuint fragmentShader = 0;
};

// The matrices of every effect: orthographic -1..1 projection, identity
// texture and modelview matrices. pop restores all three.
void pushEffectMatrices();
void popEffectMatrices();

} // namespace lantern
