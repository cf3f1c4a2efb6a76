/*
 * Sets fixed-function GL state, draws the child inside scopes that put the state back, and so
 * confines a change to the subtree. The passes differ: material, draw style and blending act
 * outside the setup pass, fog, depth and textures in the draw pass alone, and clip planes in all
 * of them. Some state travels down in the SceneDrawContext instead of GL: Material writes
 * blendAllowed for SceneBlendMode to read, clip planes count up nextClipPlane, and SetTexture
 * marks a unit's coordinates as enabled. A child must be drawn before the scopes around it end, or
 * it misses the state.
 */
#include "Operators/Scene/StateNodes.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <optional>

#include "Operators/Render/RenderOperator.h"
#include "Operators/Scene/SceneMath.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

namespace {

// A channel of 255 becomes 1.0 and one of 51 becomes 0.2, alpha included. Back faces keep their
// own material.
void materialColour(GLenum which, ColorOperator& colour) {
    auto c = colour.getComponents();
    const GLfloat v[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
    glMaterialfv(GL_FRONT, which, v);
}

// Draws each child with `apply` run inside an all-attribute push of its
// own, in the shadow and draw passes; the setup pass draws them plainly.
template <typename Apply>
void drawEachWithState(SceneOperator& node, SceneDrawContext& context, Apply apply) {
    for (int32_t i = 0; i < node.inputs.size(); ++i) {
        Operator* in = node.inputs[i];
        if (!in) continue;
        // Done before the scene test, so an input for which sceneInput gives null is still
        // updated, just not drawn.
        if (in->isDirty()) in->update();
        SceneOperator* child = node.sceneInput(i);
        if (!child) continue;
        if (context.pass == kSetupPass) {
            child->draw(context);
            continue;
        }
        {
            // One push for each child, so changes made while drawing one do not reach the next.
            // Every nested node of this kind takes a level of the attribute stack, of which GL
            // guarantees only 16.
            AttribScope saved(GL_ALL_ATTRIB_BITS);
            // The functor has to draw the child itself; nothing here does it afterwards.
            apply(*child);
        }
        LANTERN_GL_CHECK();
    }
}

} // namespace

// --- Material ---

void Material::draw(SceneDrawContext& context) {
    // Stays empty in the setup pass, where the lambda is not run and no material is set. Otherwise
    // it lives until the method returns, around the pushes of all children.
    std::optional<FrontMaterialScope> saved;
    if (context.pass != kSetupPass) saved.emplace();
    drawEachWithState(*this, context, [&](SceneOperator& child) {
        materialColour(GL_AMBIENT, ambient);
        materialColour(GL_DIFFUSE, diffuse);
        materialColour(GL_SPECULAR, specular);
        materialColour(GL_EMISSION, emission);
        glMaterialf(GL_FRONT, GL_SHININESS, shininess.getValue());
        if (vertexColors.getValue() != 0) {
            // The mode is chosen before the enable: GL's default mode tracks ambient and diffuse,
            // so enabling first would copy the current colour over the ambient set above.
            glColorMaterial(GL_FRONT, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        // The nearest Material decides: one with allowBlending 0 switches blending nodes below it
        // off even under another that allows them.
        ContextOverride blending(context.blendAllowed, allowBlending.getValue() != 0);
        child.draw(context);
    });
}

// --- Fog ---

std::string Fog::getVertexCode() {
    // The view looks along negative z, so a point at z = -12 gets the fog coordinate 12.
    return "brenk_gl_FogFragCoord = abs(brenk_ViewTVertex.z);";
}

std::string Fog::getFragmentCode() {
    // The linear fog term, whatever mode and density say. With start 10 and end 50 the scale is
    // 1/40, so at distance 20 the fragment keeps (50 - 20) / 40 = 0.75 of its colour and takes
    // 0.25 of the fog's. Alpha is left alone.
    return "brenk_gl_FragColor = vec4(mix(gl_Fog.color.rgb, brenk_gl_FragColor.rgb, clamp((gl_Fog.end - "
           "gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0)), brenk_gl_FragColor.a);\n";
}

void Fog::draw(SceneDrawContext& context) {
    if (inputs.size() < 1) return;
    std::optional<AttribScope> saved;
    if (context.pass == kDrawPass) {
        // Saves just the groups touched below; setting state of another group here needs its bit
        // added, or it leaks out of the subtree.
        saved.emplace(GL_HINT_BIT | GL_ENABLE_BIT | GL_FOG_BIT);
        glEnable(GL_FOG);
        glHint(GL_FOG_HINT, GL_DONT_CARE);
        glFogi(GL_FOG_MODE, mode.getValue());
        auto c = color.getComponents();
        const GLfloat rgba[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
        glFogfv(GL_FOG_COLOR, rgba);
        glFogf(GL_FOG_DENSITY, density.getValue());
        glFogf(GL_FOG_START, start.getValue());
        glFogf(GL_FOG_END, end.getValue());
    }
    drawInputs(context);
    // Pops before the check, so that an error raised by the pop is reported here too.
    saved.reset();
    LANTERN_GL_CHECK();
}

// --- DrawStyle ---

void DrawStyle::draw(SceneDrawContext& context) {
    drawEachWithState(*this, context, [&](SceneOperator& child) {
        // face is the side that stays visible and gets the polygon mode; culled is the opposite
        // side. The switch has to keep the two in step.
        GLenum face = GL_FRONT, culled = GL_BACK;
        bool cull = true;
        switch (faces.getValue()) {
        case 1:
            face = GL_BACK, culled = GL_FRONT;
            break;
        case 2:
            face = GL_FRONT_AND_BACK, culled = GL_BACK, cull = false;
            break;
        default:
            break;
        }
        const int32_t m = polygonMode.getValue();
        glPolygonMode(face, m == 0 ? GL_POINT : m == 1 ? GL_LINE : GL_FILL);
        glCullFace(culled);
        // Both this switch and the alpha test are set either way, so a node can also turn off what
        // one above it turned on.
        if (cull)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        if (alphaTest.getValue() != 0)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        glAlphaFunc(static_cast<GLenum>(alphaFunction.getValue()), alphaReference.getValue());
        glLineWidth(lineWidth.getValue());
        child.draw(context);
    });
}

// --- ZBuffer ---

void ZBuffer::update() {
    if (!isDirty()) return;
    SceneOperator::update();
}

void ZBuffer::draw(SceneDrawContext& context) {
    if (isDirty()) update();
    if (inputs.size() != 1) return;
    SceneOperator* child = pullSceneInput(0);
    if (!child) return;
    // Outside the draw pass the child is drawn with the depth state it finds.
    if (context.pass != kDrawPass) {
        child->draw(context);
        return;
    }
    {
        AttribScope saved(GL_ALL_ATTRIB_BITS);
        switch (depthMode.getValue()) {
        case 0:
            glDepthMask(GL_TRUE);
            glEnable(GL_DEPTH_TEST);
            break;
        case 1:
            glDepthMask(GL_FALSE);
            glEnable(GL_DEPTH_TEST);
            break;
        // The mask needs no change: GL writes no depth while the test is disabled.
        case 2:
            glDisable(GL_DEPTH_TEST);
            break;
        default:
            break;
        }
        glDepthFunc(static_cast<GLenum>(depthFunction.getValue()));
        child->draw(context);
    }
    LANTERN_GL_CHECK();
}

// --- SceneBlendMode ---

void SceneBlendMode::draw(SceneDrawContext& context) {
    // The attribute pop alone does not give back both equations on Mesa.
    std::optional<BlendEquationScope> equations;
    if (context.pass != kSetupPass && context.blendAllowed) equations.emplace();
    drawEachWithState(*this, context, [&](SceneOperator& child) {
        // Without permission from above, blending is left as it was and not switched off.
        if (context.blendAllowed) {
            // GL takes source and destination colour first, then the alpha pair, while the
            // parameters are declared source first; the order here is the one GL needs.
            gl::glBlendFuncSeparate(srcColorFactor.getValue(), dstColorFactor.getValue(),
                                    srcAlphaFactor.getValue(), dstAlphaFactor.getValue());
            gl::glBlendEquationSeparate(colorEquation.getValue(), alphaEquation.getValue());
            glEnable(GL_BLEND);
        }
        child.draw(context);
    });
}

// --- SceneClipPlane ---

void SceneClipPlane::update() {
    clearDirty();
    if (inputs.size() == 1) updateDirtyInputs();
    // draw sends this stored plane and does not call update itself, so a changed point or rotation
    // shows only after an update.
    plane_ = clipPlaneEquation(point.getVector(), rotation.getVector(), mode.getValue());
}

void SceneClipPlane::draw(SceneDrawContext& context) {
    if (inputs.size() != 1) return;
    SceneOperator* child = pullSceneInput(0);
    if (!child) return;
    // GL has a fixed number of user planes; a node past the last one
    // draws its child unclipped.
    GLint maxPlanes = 6;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &maxPlanes);
    // With 8 planes the offsets 0 to 7 clip, and a ninth nested node has offset 8 and does not.
    const bool clips = mode.getValue() != 2 && context.nextClipPlane - GL_CLIP_PLANE0 < maxPlanes;
    if (!clips) {
        child->draw(context);
        return;
    }
    const GLenum plane = static_cast<GLenum>(context.nextClipPlane);
    // GL transforms the equation by the modelview current at this call, so it is sent before the
    // child changes the matrix.
    glClipPlane(plane, plane_.data());
    {
        CapabilityScope enabled(plane, true);
        // Nested nodes take the following plane, while siblings can use this one again once the
        // scope ends.
        ContextOverride next(context.nextClipPlane, context.nextClipPlane + 1);
        child->draw(context);
    }
    LANTERN_GL_CHECK();
}

// --- SetTexture ---

void SetTexture::update() {
    clearDirty();
    if (inputs.size() == 2) updateDirtyInputs();
}

int32_t SetTexture::getChildCount() {
    // Input 1 is a render result, so a walk over the scene tree is shown input 0 alone.
    return inputs.size() == 2 ? 1 : 0;
}

SceneOperator* SetTexture::getChild(int32_t index) {
    return index == 0 && inputs.size() == 2 ? sceneInput(0) : nullptr;
}

namespace {

// The parameters default to 0, which is no wrap mode: GL would refuse it
// with an error and keep the texture's mode. Any value that is not a wrap
// mode keeps the mode without the error.
void setWrapIfValid(GLenum which, int32_t mode) {
    // Acts on the texture bound to the active unit, so draw calls it after the binding.
    switch (mode) {
    case GL_REPEAT:
    case GL_CLAMP:
    case GL_CLAMP_TO_EDGE:
    case GL_CLAMP_TO_BORDER:
    case GL_MIRRORED_REPEAT:
        glTexParameteri(GL_TEXTURE_2D, which, mode);
        break;
    default:
        break;
    }
}

} // namespace

void SetTexture::draw(SceneDrawContext& context) {
    if (inputs.size() != 2) return;
    if (isDirty()) update();
    SceneOperator* child = pullSceneInput(0);
    if (!child) return;
    // The texture is asked for in the draw pass only: a source drawn on
    // demand then draws inside the state of the nodes above this one.
    auto* source = context.pass == kDrawPass ? inputAs<RenderOperator>(1) : nullptr;
    const GLuint texture = source ? source->getTexture() : 0;
    const int32_t u = unit.getValue();
    // The context has texture-coordinate records for units 0 and 1 only.
    if (texture == 0 || u < 0 || u > 1) {
        child->draw(context);
        return;
    }
    {
        AttribScope saved(GL_TEXTURE_BIT);
        TextureUnitScope bound(GL_TEXTURE0 + u, texture, true);
        setWrapIfValid(GL_TEXTURE_WRAP_S, wrapS.getValue());
        setWrapIfValid(GL_TEXTURE_WRAP_T, wrapT.getValue());
        ContextOverride coords(context.textureUnits[u].coordsEnabled, true);
        child->draw(context);
    }
    LANTERN_GL_CHECK();
}

} // namespace lantern
