#include "Operators/Scene/SceneToRender.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/FboTarget.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

void drawScene(SceneOperator& root, SceneDrawContext& context) {
    // The material is given back by value as well as by the pop (see
    // FrontMaterialScope): the unlit default below sets the emission.
    FrontMaterialScope material;
    {
        AttribScope saved(GL_ALL_ATTRIB_BITS);
        context.pass = kSetupPass;
        root.draw(context);
        if (context.lightCount == 0) {
            // Unlit scenes show their materials' emission: white unless a
            // Material says otherwise, blended by alpha.
            const GLfloat white[4] = {1, 1, 1, 1};
            glMaterialfv(GL_FRONT, GL_EMISSION, white);
            glEnable(GL_LIGHTING);
            gl::glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
        }
        context.pass = kShadowPass;
        for (int32_t i = 0; i < context.lightCount; ++i)
            root.drawShadowMap(context, i);
        context.pass = kDrawPass;
        root.draw(context);
    }
    LANTERN_GL_CHECK();
}

void SceneToRender::update() {
    if (!isDirty()) return;
    clearDirty();
    if (inputs.size() == 1 && inputs[0] && inputs[0]->isDirty()) inputs[0]->update();
}

void SceneToRender::render() {
    update();
    if (inputs.size() != 1) return;
    auto* root = inputAs<SceneOperator>(0);
    if (!root) return;
    SceneDrawContext context;
    drawScene(*root, context);
}

uint32_t SceneToRender::getDepthTexture() {
    FboTarget* t = ownedTarget();
    return t ? t->depthTexture : 0;
}

Vector2Int SceneToRender::getSize() {
    return activeTarget().currentSize();
}

} // namespace lantern
