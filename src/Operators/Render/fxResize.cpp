#include "Operators/Render/fxResize.h"

#include <GL/glext.h>

#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderTrace.h"
#include "glsl/GlCheck.h"
#include "glsl/GlScopes.h"

namespace lantern {

void fxResize::update() {
    // The size is part of what the drawing reads: a change raises this
    // operator's version through the parameters.
    if (inputs.size() == 1) {
        width = widthParam.getValue();
        height = heightParam.getValue();
    }
    EffectOperator::update();
}

void fxResize::renderEffect() {
    RenderOperator* input = renderInput(*this, 0);
    if (!input) return;
    const GLuint texture = input->getTexture();
    FboTarget* out = targetOfSize({width, height});
    out->bind();
    {
        AttribScope saved(kEffectPassState | GL_VIEWPORT_BIT);
        // The quad replaces every pixel when nothing blends it or can
        // discard its fragments (fixed-function texturing, no program);
        // the depth test passes everywhere in a target without depth.
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (out->hasDepth || current != 0 || glIsEnabled(GL_BLEND) || !quadReplacesEveryPixel()) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            renderTrace().clear();
        }
        glDisable(GL_LIGHTING);
        // Not an EffectPass: the resample is fixed-function texturing (the
        // input's own filters decide), with blending and the program left
        // as the caller had them.
        PassMatrixScope matrices;
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        drawFullScreenQuad(this);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    LANTERN_GL_CHECK(); // before the resolve, which checks on its own
    out->resolve();
    if (renderTrace().enabled()) {
        renderTrace().fullTargetDraw();
        renderTrace().pass(this, out->colorTexture, out->width, out->height);
    }
}

} // namespace lantern
