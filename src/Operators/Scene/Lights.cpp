/*
 * Turns light nodes into fixed-function GL lights during the setup pass and draws their children
 * in every pass. The shared draw calls the subclass's setupLight, which claims a GL light through
 * setupCommonLight and enables it, and then has fillRecord describe it in the draw context. A spot
 * light also owns a depth-only target, made on first use and remade when its parameters change.
 * GL's own enable flags are the list of taken lights, so a light has to be enabled before the next
 * one is set up.
 */
#include "Operators/Scene/Lights.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/FboTarget.h"
#include "Operators/Render/RenderTarget.h"
#include "Operators/Scene/SceneFamilyState.h"
#include "Operators/Scene/SceneTargets.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

namespace {

void setLightColour(GLenum light, GLenum which, ColorOperator& colour, float scale) {
    auto c = colour.getComponents();
    // A component of 51 with scale 2 gives 51 / 255 x 2 = 0.4.
    const GLfloat v[4] = {c[0] / 255.0f * scale, c[1] / 255.0f * scale, c[2] / 255.0f * scale, c[3] / 255.0f};
    glLightfv(light, which, v);
}

GLenum firstFreeLight() {
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + SceneDrawContext::kMaxLights; ++light)
        if (!glIsEnabled(light)) return light;
    // GL_LIGHT0 is not 0, so 0 can stand for no light.
    return 0;
}

} // namespace

void LightOperator::draw(SceneDrawContext& context) {
    // Lights past the eighth have neither a record nor a GL light.
    if (context.pass == kSetupPass && !context.lightsFull()) {
        // Has to come before fillRecord: a spot light makes its shadow target here, and the record
        // takes the pointer to it. A result of 0 does not stop the registration.
        const uint32_t glLight = setupLight();
        fillRecord(context.lights[context.registerLight()], glLight);
    }
    drawInputs(context);
}

uint32_t LightOperator::setupCommonLight() {
    const GLenum light = firstFreeLight();
    if (light == 0) return 0;
    const GLfloat origin[4] = {0, 0, 0, 1};
    // GL transforms the position by the current modelview, which places the light at this node.
    // The w of 1 makes it positional, so attenuation applies.
    glLightfv(light, GL_POSITION, origin);
    const Vector3 scale = intensity.getVector();
    setLightColour(light, GL_AMBIENT, ambient, scale.x);
    setLightColour(light, GL_DIFFUSE, diffuse, scale.y);
    setLightColour(light, GL_SPECULAR, specular, scale.z);
    const Vector3 a = attenuation.getVector();
    glLightf(light, GL_CONSTANT_ATTENUATION, a.x);
    glLightf(light, GL_LINEAR_ATTENUATION, a.y);
    glLightf(light, GL_QUADRATIC_ATTENUATION, a.z);
    return light;
}

uint32_t PointLight::setupLight() {
    if (enabled.getValue() == 0) return 0;
    const GLenum light = setupCommonLight();
    if (light == 0) return 0;
    // setupCommonLight leaves the light disabled. Enabling it here is also what makes
    // firstFreeLight pass over it for the next light.
    glEnable(GL_LIGHTING);
    glEnable(light);
    LANTERN_GL_CHECK();
    return light;
}

SceneSpotLight::~SceneSpotLight() {
    dropShadowTarget();
}

uint32_t SceneSpotLight::setupLight() {
    if (enabled.getValue() == 0) return 0;
    const GLenum light = setupCommonLight();
    if (light == 0) return 0;
    glLightf(light, GL_SPOT_CUTOFF, spotCutoff.getValue());
    glLightf(light, GL_SPOT_EXPONENT, spotExponent.getValue());
    // Transformed by the modelview like the position, so the cone points along the node's own +z
    // axis.
    const GLfloat along[3] = {0, 0, 1};
    glLightfv(light, GL_SPOT_DIRECTION, along);
    glEnable(GL_LIGHTING);
    glEnable(light);
    ensureShadowTarget();
    LANTERN_GL_CHECK();
    return light;
}

void SceneSpotLight::fillRecord(LightShadowRecord& record, uint32_t glLight) {
    // A borrowed pointer: this light keeps ownership, and remaking or dropping the target ends its
    // validity.
    record.shadowTarget = shadowTarget_.get();
    record.castsShadow = castsShadow.getValue() != 0;
    record.shadowMapSize = shadowMapSize.getValue();
    record.polygonOffsetFactor = polygonOffsetFactor.getValue();
    record.polygonOffsetUnits = polygonOffsetUnits.getValue();
    record.glLight = static_cast<int32_t>(glLight);
}

void SceneSpotLight::ensureShadowTarget() {
    const int32_t size = shadowMapSize.getValue();
    const float factor = polygonOffsetFactor.getValue(), units = polygonOffsetUnits.getValue();
    // Compared exactly, so a small change in an offset also remakes the target. After a refused
    // size there is no target, and each setup comes past this test again.
    if (shadowTarget_ && size == madeSize_ && factor == madeFactor_ && units == madeUnits_) return;
    madeSize_ = size, madeFactor_ = factor, madeUnits_ = units;
    dropShadowTarget();
    // A size GL cannot make gives no target, so no shadow pass.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (size < 1 || size > maxSize) return;

    shadowTarget_ = std::make_unique<RenderTarget>();
    ++sceneFamilyState().liveGlObjects;
    RenderTarget& t = *shadowTarget_;
    t.destination.setValue(RenderTarget::kOffscreen);
    t.widthParam.setValue(size);
    t.heightParam.setValue(size);
    t.samples.setValue(0);
    t.linearFilter.setValue(0);
    t.invalidate();
    // Updated at once because the framebuffer is bound just below.
    t.update();

    // Depth only: the target's framebuffer neither draws nor reads colour.
    // That is framebuffer state and stays with the target; the rest of the
    // depth pass's state is set by every shadow pass.
    ViewportScope viewport;
    // Setup runs in the middle of a scene, so the target in use is remembered and switched back to
    // afterwards.
    RenderTarget* previous = activeTarget().current();
    switchToTarget(t);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    switchBackTo(previous);
}

void SceneSpotLight::dropShadowTarget() {
    if (!shadowTarget_) return;
    // The pool may lend the framebuffer to a colour target next: give it
    // its colour buffers back.
    if (FboTarget* fbo = shadowTarget_->getRenderTarget();
        fbo && fbo->framebuffer && fbo->owner == shadowTarget_.get()) {
        // Draw and read buffers belong to the bound framebuffer, so this one is bound briefly and
        // the earlier binding put back. The owner test above leaves alone a framebuffer that now
        // belongs to another target.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
    }
    shadowTarget_.reset();
    --sceneFamilyState().liveGlObjects;
}

} // namespace lantern
