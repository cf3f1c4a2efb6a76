/*
 * Draws one demo frame or one loading progress frame. drawFrame sets normalising and culling
 * state, then passes forEachClipTarget a callback that renders each target; the walk itself draws
 * nothing, so code that only steps a frame can use it too. The progress path renders the loading
 * screen it is given, or else the quad computed by progressBarGeometry. Both need a current GL
 * context.
 */
#include "app/Frame.h"

#include <GL/gl.h>

#include "Operators/Render/RenderOperator.h"
#include "core/DemoContext.h"
#include "core/FrameBudget.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"
#include "glsl/GlScopes.h"

namespace lantern {

namespace {

void bindWindowFramebuffer() {
    // The entry point is a loaded pointer and may be null; calling it then would crash, so nothing
    // is bound in that case.
    if (gl::glBindFramebufferEXT) gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void drawProgressBar(float p) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    ProgressBar bar = progressBarGeometry(p);
    glColor3f(bar.grey, bar.grey, bar.grey);
    glBegin(GL_QUADS);
    glVertex2f(bar.left, bar.top);
    glVertex2f(bar.right, bar.top);
    glVertex2f(bar.right, bar.bottom);
    glVertex2f(bar.left, bar.bottom);
    glEnd();
}

} // namespace

void forEachClipTarget(float t, const std::function<void(RenderOperator&)>& visit) {
    DemoContext& context = demoContext();
    beginFrameWork();
    context.setTime(t);
    for (Clip* clip : context.activeClips(t)) {
        clip->applyLocalTime(t);
        Operator* target = clip->target;
        if (!target || !target->isRenderable()) continue;
        if (auto* render = dynamic_cast<RenderOperator*>(target)) visit(*render);
    }
}

void drawFrame(float t) {
    glEnable(GL_NORMALIZE);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    forEachClipTarget(t, [](RenderOperator& render) {
        // A clip's lighting stays its own.
        AttribScope clipLighting(GL_LIGHTING_BIT);
        render.render();
    });
    bindWindowFramebuffer();
    LANTERN_GL_CHECK();
}

ProgressBar progressBarGeometry(float p) {
    ProgressBar bar;
    bar.left = -0.8f;
    // p = 0 gives right = -0.8, a bar of no width; p = 0.5 gives 0 and p = 1 gives 0.8. p is used
    // as given, so the caller keeps it within 0..1.
    bar.right = static_cast<float>(1.6 * p - 0.8);
    bar.top = 0.05f;
    bar.bottom = -0.05f;
    // Full white while reading and most of the updating; the last fifth
    // fades out so the bar does not cut hard to the demo.
    bar.grey = p < 0.8f ? 1.0f : static_cast<float>(5.0 - p / 0.2);
    return bar;
}

void drawProgressFrame(float p, Operator* loadingRoot, int width, int height) {
    bindWindowFramebuffer();
    glViewport(0, 0, width, height);
    {
        // The viewport call sits outside this scope and stays in effect afterwards.
        AttribScope saved(GL_ALL_ATTRIB_BITS);
        glClearColor(0, 0, 0, 0);
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        ProgramScope fixedFunction(0);

        // Loaded, not pushed, as the loader always has: the projection
        // outlives the progress frame.
        glMatrixMode(GL_PROJECTION);
        // glOrtho multiplies the current matrix, so without this reset the projections of
        // successive progress frames would pile up.
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glPolygonMode(GL_FRONT, GL_FILL);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A root that is not a render operator also gives null here and gets the bar.
        auto* screen = loadingRoot ? dynamic_cast<RenderOperator*>(loadingRoot) : nullptr;
        if (screen)
            screen->render();
        else
            drawProgressBar(p);
    }
    LANTERN_GL_CHECK();
}

} // namespace lantern
