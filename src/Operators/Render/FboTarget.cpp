#include "Operators/Render/FboTarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderOperator.h"
#include "core/Assert.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {

int32_t multisampleSupported = -1;

namespace {

void evaluateMultisampleSupport() {
    if (multisampleSupported != -1) return;
    multisampleSupported = hasExtension("GL_ARB_multisample") && gl::glRenderbufferStorageMultisampleEXT &&
                                   gl::glBlitFramebufferEXT
                               ? 1
                               : 0;
}

// Supersampling draws into a buffer `samples` times larger on each side.
int32_t scaleFor(const FboTarget& t) {
    return gl::vendorIsAti ? t.samples : 1;
}

void makeColorTexture(GLuint& name, int32_t w, int32_t h, GLint filter) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

FboTarget::FboTarget(RenderOperator* owner_, int32_t w, int32_t h, bool depth, bool secondColor)
    : owner(owner_), width(w), height(h), hasDepth(depth), hasSecondColor(secondColor) {
    evaluateMultisampleSupport();
    createObjects();
}

bool FboTarget::multisampled() const {
    return multisampleSupported == 1 && samples > 0;
}

void FboTarget::createObjects() {
    const bool ms = multisampled();
    if (ms) {
        const int32_t s = scaleFor(*this);
        // Supersampling keeps one sample per pixel of the larger buffer.
        const int32_t storageSamples = gl::vendorIsAti ? 0 : samples;
        gl::glGenFramebuffersEXT(1, &msFramebuffer);
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msFramebuffer);
        gl::glGenRenderbuffersEXT(1, &msColorBuffer);
        gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, msColorBuffer);
        gl::glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, storageSamples, GL_RGBA8, width * s,
                                                height * s);
        gl::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                         msColorBuffer);
        if (hasDepth) {
            gl::glGenRenderbuffersEXT(1, &msDepthBuffer);
            gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, msDepthBuffer);
            gl::glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, storageSamples, GL_DEPTH_COMPONENT24,
                                                    width * s, height * s);
            gl::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             msDepthBuffer);
        }
        gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    }
    const GLint filter = ms ? (linearFilter ? GL_LINEAR : GL_NEAREST) : GL_LINEAR;

    gl::glGenFramebuffersEXT(1, &framebuffer);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    makeColorTexture(colorTexture, width, height, filter);
    gl::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture,
                                  0);
    if (hasSecondColor) {
        makeColorTexture(colorTexture2, width, height, filter);
        gl::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_TEXTURE_2D,
                                      colorTexture2, 0);
    }
    if (hasDepth) {
        glGenTextures(1, &depthTexture);
        glBindTexture(GL_TEXTURE_2D, depthTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        const GLint depthFilter = ms ? filter : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, depthFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, depthFilter);
        gl::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                      depthTexture, 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    LANTERN_GL_CHECK();
}

void FboTarget::destroyObjects() {
    // Zero names are ignored by GL, so every name can go in as it is.
    GLuint framebuffers[] = {msFramebuffer, framebuffer};
    gl::glDeleteFramebuffersEXT(2, framebuffers);
    GLuint textures[] = {colorTexture, colorTexture2, depthTexture};
    glDeleteTextures(3, textures);
    GLuint renderbuffers[] = {msColorBuffer, msDepthBuffer};
    gl::glDeleteRenderbuffersEXT(2, renderbuffers);
    msFramebuffer = msColorBuffer = msDepthBuffer = framebuffer = 0;
    colorTexture = colorTexture2 = depthTexture = 0;
}

void FboTarget::reconfigure(int32_t newSamples, bool newLinearFilter, bool newReleasable) {
    if (newSamples == samples && newLinearFilter == linearFilter && newReleasable == releasable) return;
    samples = newSamples;
    linearFilter = newLinearFilter;
    releasable = newReleasable;
    destroyObjects();
    createObjects();
}

void FboTarget::bind() {
    if (!gl::glIsFramebufferEXT(framebuffer)) {
        destroyObjects();
        createObjects();
    }
    if (multisampled()) {
        const int32_t s = scaleFor(*this);
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msFramebuffer);
        glViewport(0, 0, width * s, height * s);
        glEnable(GL_MULTISAMPLE);
    } else {
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glViewport(0, 0, width, height);
    }
}

void FboTarget::resolve() {
    if (multisampled()) {
        glDisable(GL_MULTISAMPLE);
        if (gl::glIsFramebufferEXT(framebuffer) && gl::glIsFramebufferEXT(msFramebuffer)) {
            const int32_t s = scaleFor(*this);
            gl::glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, msFramebuffer);
            gl::glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
            gl::glBlitFramebufferEXT(0, 0, width * s, height * s, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                                     GL_LINEAR);
            if (hasDepth)
                gl::glBlitFramebufferEXT(0, 0, width * s, height * s, 0, 0, width, height,
                                         GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
    }
    activeTarget().rebind();
    LANTERN_GL_CHECK();
}

FboTarget* FboTargetPool::acquire(RenderOperator* owner, int32_t width, int32_t height, bool hasDepth,
                                  bool hasSecondColor) {
    for (auto& t : targets_) {
        if (t->inUse || t->width != width || t->height != height || t->hasDepth != hasDepth ||
            t->hasSecondColor != hasSecondColor)
            continue;
        t->inUse = 1;
        t->owner = owner;
        return t.get();
    }
    targets_.push_back(std::make_unique<FboTarget>(owner, width, height, hasDepth, hasSecondColor));
    return targets_.back().get();
}

void FboTargetPool::release(FboTarget* target) {
    if (!target) return;
    LANTERN_ASSERT(target->inUse, "a render target released twice");
    target->inUse = 0;
    target->owner = nullptr;
}

void FboTargetPool::releaseOwnedBy(const RenderOperator* owner) {
    for (auto& t : targets_)
        if (t->inUse && t->owner == owner) release(t.get());
}

void FboTargetPool::releaseAll() {
    for (auto& t : targets_) {
        // An owner that outlives the pool must not keep a dangling target.
        if (t->owner && t->owner->target == t.get()) t->owner->target = nullptr;
        t->destroyObjects();
    }
    targets_.clear();
}

FboTargetPool& fboTargetPool() {
    // Never destroyed: its GL objects go with releaseAll while a context
    // exists, not from a static destructor after the context is gone.
    static auto* pool = new FboTargetPool;
    return *pool;
}

void releaseRenderResources() {
    activeTarget().forget(activeTarget().current());
    fboTargetPool().releaseAll();
    // A later context may differ in what it offers.
    multisampleSupported = -1;
}

} // namespace lantern
