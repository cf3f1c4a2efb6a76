#include "Operators/Render/Layer2D.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <limits>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderTrace.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

namespace {

// Truncation toward zero that stays defined for values outside int32 (an
// animated scale can be anything).
int32_t truncateToInt(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

} // namespace

bool placeLayer(const LayerPlacement& p, LayerRect& out) {
    const int32_t W = p.destination.x, H = p.destination.y;
    const int32_t w = p.input.x, h = p.input.y;
    if (W <= 0 || H <= 0) return false;
    if (!p.stretch && h <= 0) return false;
    const int32_t baseWidth = p.stretch ? W : truncateToInt(double(H) * (double(w) / double(h)));
    out.pixelWidth = truncateToInt(double(baseWidth) * double(p.scale[0]));
    out.pixelHeight = truncateToInt(double(H) * double(p.scale[1]));
    // Integer halves, rounded toward zero like the layout always has been.
    const int64_t marginX = (int64_t(W) - out.pixelWidth) / 2;
    const int64_t marginY = (int64_t(H) - out.pixelHeight) / 2;
    const double fx = double(marginX) / W;
    const double fy = double(marginY) / H;
    const double ax = double(p.anchor[0]) * out.pixelWidth / W;
    const double ay = double(p.anchor[1]) * out.pixelHeight / H;
    out.left = fx + p.position[0] - ax;
    out.right = 1 - fx + p.position[0] - ax;
    out.bottom = fy + p.position[1] - ay;
    out.top = 1 - fy + p.position[1] - ay;
    return true;
}

void Layer2D::update() {
    // The input is asked even when this is clean: a render input may have
    // a new picture without having been invalidated, and it knows best
    // whether it must draw again.
    if (inputs.size() > 0) inputs[0]->update();
    clearDirty();
}

void Layer2D::render() {
    update();
    if (inputs.size() != 1) return;
    RenderOperator* input = renderInput(*this, 0);
    if (!input) return;
    const GLuint texture = input->getTexture();
    const GLenum binding = input->textureTarget();
    activeTarget().rebind();

    LayerPlacement p;
    p.destination = activeTarget().currentSize();
    p.input = input->getSize();
    auto pos = position.getComponents(), anc = anchor.getComponents(), scl = scale.getComponents();
    p.position[0] = pos[0], p.position[1] = pos[1];
    p.anchor[0] = anc[0], p.anchor[1] = anc[1];
    p.scale[0] = scl[0], p.scale[1] = scl[1];
    p.stretch = stretch.getValue() != 0;
    LayerRect r;
    if (!placeLayer(p, r)) return;
    if (leavesDestinationUnchanged()) return;

    drawLayer(p, r, texture, binding);
    if (renderTrace().enabled() && rotation.getValue() == 0 && r.left <= 0 && r.bottom <= 0 && r.right >= 1 &&
        r.top >= 1)
        renderTrace().fullTargetDraw();
    LANTERN_GL_CHECK();
}

namespace {

bool isAdd(int32_t equation) {
    return equation == GL_FUNC_ADD;
}

// A destination factor that is one when the source alpha is zero.
bool keepsDestinationAtZeroAlpha(int32_t factor) {
    return factor == GL_ONE || factor == GL_ONE_MINUS_SRC_ALPHA;
}

} // namespace

bool Layer2D::leavesDestinationUnchanged() {
    // The texture is modulated by the colour, so with a colour alpha of 0
    // every fragment has alpha 0: under SRC_ALPHA its colour adds nothing,
    // its alpha is 0 times any factor, and the destination is kept whole.
    if (color.getComponents()[3] != 0) return false;
    return srcColorFactor.getValue() == GL_SRC_ALPHA &&
           keepsDestinationAtZeroAlpha(dstColorFactor.getValue()) &&
           keepsDestinationAtZeroAlpha(dstAlphaFactor.getValue()) && isAdd(colorEquation.getValue()) &&
           isAdd(alphaEquation.getValue());
}

bool Layer2D::blendingIsACopy() {
    return srcColorFactor.getValue() == GL_ONE && srcAlphaFactor.getValue() == GL_ONE &&
           dstColorFactor.getValue() == GL_ZERO && dstAlphaFactor.getValue() == GL_ZERO &&
           isAdd(colorEquation.getValue()) && isAdd(alphaEquation.getValue());
}

void Layer2D::drawLayer(const LayerPlacement& p, const LayerRect& r, uint32_t texture, uint32_t binding) {
    AttribScope saved(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Edges are in destination fractions less one half: -0.5 .. 0.5.
    PassMatrixScope matrices(0.5);
    // The layer turns about its position point.
    glTranslatef(p.position[0], p.position[1], 0);
    glRotatef(rotation.getValue(), 0, 0, 1);
    glTranslatef(-p.position[0], -p.position[1], 0);

    glDisable(GL_LIGHTING);
    glEnable(binding);
    glBindTexture(binding, texture);
    if (blendingIsACopy()) {
        // ONE, ZERO and ADD give the source: the same pixels unblended.
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        gl::glBlendFuncSeparate(srcColorFactor.getValue(), dstColorFactor.getValue(),
                                srcAlphaFactor.getValue(), dstAlphaFactor.getValue());
        gl::glBlendEquationSeparate(colorEquation.getValue(), alphaEquation.getValue());
    }
    auto c = color.getComponents();
    glColor4f(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);

    const float l = float(r.left - 0.5), rt = float(r.right - 0.5), b = float(r.bottom - 0.5),
                t = float(r.top - 0.5);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(l, b);
    glTexCoord2f(1, 0);
    glVertex2f(rt, b);
    glTexCoord2f(1, 1);
    glVertex2f(rt, t);
    glTexCoord2f(0, 1);
    glVertex2f(l, t);
    glEnd();

    glBindTexture(binding, 0);
}

} // namespace lantern
