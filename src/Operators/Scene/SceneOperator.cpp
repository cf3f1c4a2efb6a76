#include "Operators/Scene/SceneOperator.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Scene/SceneMath.h"
#include "Operators/Scene/SceneTargets.h"
#include "core/GraphWalk.h"
#include "glsl/GlCheck.h"
#include "glsl/GlScopes.h"

namespace lantern {

void SceneOperator::update() {
    clearDirty();
    updateDirtyInputs();
}

namespace {
bool updatesEveryInput(const Operator& op) {
    auto* scene = dynamic_cast<const SceneOperator*>(&op);
    return scene && scene->updatesEveryInput();
}
} // namespace

void SceneOperator::updateDirtyInputs() {
    // Deep chains of nodes are brought up to date from their far end
    // without recursion, then the loop below finds them clean.
    updateDirtyInputsDeepestFirst(*this, lantern::updatesEveryInput);
    for (int32_t i = 0; i < inputs.size(); ++i)
        if (Operator* in = inputs[i]; in && in->isDirty()) in->update();
}

SceneOperator* SceneOperator::pullSceneInput(int32_t i) {
    if (i < 0 || i >= inputs.size() || !inputs[i]) return nullptr;
    if (inputs[i]->isDirty()) inputs[i]->update();
    return sceneInput(i);
}

void SceneOperator::drawInputs(SceneDrawContext& context) {
    for (int32_t i = 0; i < inputs.size(); ++i)
        if (SceneOperator* child = pullSceneInput(i)) child->draw(context);
}

int32_t SceneOperator::getChildCount() {
    return inputs.size();
}

SceneOperator* SceneOperator::getChild(int32_t index) {
    return sceneInput(index);
}

namespace {

// The shadow target current and the state of a depth-only pass set. The
// depth test, its function, the lighting switch and the polygon offset are
// context state, not framebuffer state: they are set here for every shadow
// pass, inside the pass's attribute push, instead of once when the target
// is made (where they would leak into the scene being drawn).
void setShadowPassState(const LightShadowRecord& light) {
    // Depth only: nothing reads the target's colour.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_LIGHTING);
    glPolygonOffset(light.polygonOffsetFactor, light.polygonOffsetUnits);
}

Matrix4 currentMatrix(GLenum which) {
    Matrix4 m;
    glGetFloatv(which, m.m);
    return m;
}

} // namespace

void SceneOperator::drawShadowMap(SceneDrawContext& context, int32_t lightIndex) {
    if (lightIndex < 0 || lightIndex >= SceneDrawContext::kMaxLights) return;
    LightShadowRecord& light = context.lights[lightIndex];
    if (!light.castsShadow || !light.shadowTarget || light.glLight == 0) return;
    const GLenum glLight = static_cast<GLenum>(light.glLight);
    if (!glIsEnabled(glLight)) return;

    // Where the light is, in the camera's eye space as GL keeps it.
    Vector4 position;
    glGetLightfv(glLight, GL_POSITION, &position.x);
    Vector3 direction;
    glGetLightfv(glLight, GL_SPOT_DIRECTION, &direction.x);
    GLfloat cutoff = 180.0f;
    glGetLightfv(glLight, GL_SPOT_CUTOFF, &cutoff);
    const LightView view = lightViewFromEye(context.inverseView, position, direction);

    // Viewport and matrix mode come back after the destination is bound again.
    ViewportScope viewport;
    MatrixModeScope matrixMode(GL_MODELVIEW);
    RenderTarget* previous = activeTarget().current();

    switchToTarget(*light.shadowTarget);
    {
        AttribScope saved(GL_ALL_ATTRIB_BITS);
        setShadowPassState(light);
        glClear(GL_DEPTH_BUFFER_BIT);

        MatrixScope projection(GL_PROJECTION);
        glLoadIdentity();
        glMultMatrixd(shadowProjection(cutoff).data());
        const Matrix4 p = currentMatrix(GL_PROJECTION_MATRIX);
        MatrixScope texture(GL_TEXTURE);
        glLoadIdentity();
        MatrixScope modelview(GL_MODELVIEW);
        glLoadIdentity();
        glMultMatrixd(lookAtMatrix(view.eye, view.centre, view.up).data());
        const Matrix4 v = currentMatrix(GL_MODELVIEW_MATRIX);

        light.lightMatrix = multiply(p, v);
        const Matrix4 cameraInverseView = context.inverseView;
        context.inverseView = v;
        rigidInverse(context.inverseView);

        glEnable(GL_POLYGON_OFFSET_FILL);
        draw(context);
        glDisable(GL_POLYGON_OFFSET_FILL);

        context.inverseView = cameraInverseView;
    }

    // Back to the destination the scene draws into: drawn again, so it is
    // cleared by its own flags (the window is only bound).
    switchBackTo(previous);
    LANTERN_GL_CHECK();
}

void walkScene(SceneOperator& node, const std::function<void(SceneOperator&)>& enter,
               const std::function<void(SceneOperator&)>& leave) {
    struct Frame {
        SceneOperator* node;
        int32_t next; // the child to visit next
    };
    std::vector<Frame> stack;
    enter(node);
    stack.push_back({&node, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->getChildCount()) {
            SceneOperator* done = top.node;
            stack.pop_back();
            leave(*done);
            continue;
        }
        SceneOperator* child = top.node->getChild(top.next++);
        if (!child) continue;
        enter(*child);
        stack.push_back({child, 0});
    }
}

} // namespace lantern
