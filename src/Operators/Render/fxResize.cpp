#include "Operators/Render/fxResize.h"

#include <GL/glext.h>

#include "Operators/Render/FboTarget.h"

namespace lantern {

void fxResize::update() {
    if (!isDirty()) return;
    clearDirty();
    if (inputs.size() != 1) return;
    inputs[0]->update();
    width = widthParam.getValue();
    height = heightParam.getValue();
    renderEffect();
}

void fxResize::renderEffect() {
    RenderOperator* input = renderInput(*this, 0);
    if (!input) return;
    const GLuint texture = input->getTexture();
    FboTarget* out = targetOfSize({width, height});
    out->bind();

    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_LIGHTING_BIT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    pushEffectMatrices();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    drawFullScreenQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
    popEffectMatrices();
    glPopAttrib();
    out->resolve();
}

} // namespace lantern
