/*
 * Draws one child inside matrix and clear-colour scopes whose presence depends on the pass. The
 * draw pass opens all of them, the shadow pass none, and other passes only the texture and
 * modelview ones. The view is loaded before the child is pulled and drawn, so the child and the
 * recorded matrices both see it. The scopes close again once the child is done.
 */
#include "Operators/Scene/Camera.h"

#include <GL/gl.h>

#include <optional>

#include "Operators/Scene/SceneMath.h"
#include "core/DemoContext.h"
#include "glsl/GlCheck.h"
#include "glsl/GlScopes.h"

namespace lantern {

namespace {

Vector2 vector2(Vector2FloatOperator& op) {
    auto c = op.getComponents();
    return {c[0], c[1]};
}

Matrix4 currentMatrix(GLenum which) {
    Matrix4 m;
    glGetFloatv(which, m.m);
    return m;
}

} // namespace

void Camera::update() {
    clearDirty();
    if (inputs.size() == 1) updateDirtyInputs();
}

void Camera::clearAndProject() {
    auto c = clearColor.getComponents();
    // Colour components run from 0 to 255 and GL wants 0 to 1, so 51 becomes 0.2.
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    const int32_t flags = clearFlags.getValue();
    const GLbitfield mask = ((flags & 1) ? GL_COLOR_BUFFER_BIT : 0) | ((flags & 2) ? GL_DEPTH_BUFFER_BIT : 0);
    if (mask) glClear(mask);
}

// Multiplies onto the current modelview, so the caller must load the identity first. The inverse
// is taken from the matrix read back from GL, before any child transforms it.
void Camera::loadView(SceneDrawContext& context) {
    const Vector3 from = eye.getVector() + eyeOffset.getVector();
    const Vector3 to = target.getVector() + targetOffset.getVector();
    glMultMatrixd(lookAtMatrix(from, to, cameraUp(from, to, roll.getValue())).data());
    context.inverseView = currentMatrix(GL_MODELVIEW_MATRIX);
    rigidInverse(context.inverseView);
}

void Camera::recordMatrices() {
    // Reads the live GL matrices, so projection and view must both be loaded by now.
    const CameraMatrices m =
        cameraStoreMatrices(currentMatrix(GL_PROJECTION_MATRIX), currentMatrix(GL_MODELVIEW_MATRIX));
    demoContext().storeCameraMatrices(this, m.viewProjection, m.inverse);
}

void Camera::draw(SceneDrawContext& context) {
    const bool drawPass = context.pass == kDrawPass;
    // The shadow pass keeps the light's matrices.
    const bool ownMatrices = context.pass != kShadowPass;

    // Optional, so that each scope opens only in the passes that change its state.
    std::optional<ClearColorScope> clearColour;
    std::optional<MatrixScope> projection, texture, modelview;
    if (drawPass) {
        clearColour.emplace();
        clearAndProject();
        projection.emplace(GL_PROJECTION);
        glLoadIdentity();
        const FrustumBounds f = cameraFrustum(fieldOfView.getValue(), aspectRatio.getValue(), vector2(zoom),
                                              vector2(lensShift), nearPlane.getValue(), farPlane.getValue());
        glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
    }
    if (ownMatrices) {
        texture.emplace(GL_TEXTURE);
        glLoadIdentity();
        modelview.emplace(GL_MODELVIEW);
        glLoadIdentity();
        loadView(context);
    }
    if (inputs.size() == 1) {
        SceneOperator* child = pullSceneInput(0);
        // Set and left: what is drawn after the camera is lit for a local
        // viewer as well.
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        if (drawPass) recordMatrices();
        if (child) child->draw(context);
    }
    // Closed by hand in the reverse order of opening, ahead of the GL check.
    modelview.reset();
    texture.reset();
    projection.reset();
    clearColour.reset();
    LANTERN_GL_CHECK();
}

} // namespace lantern
