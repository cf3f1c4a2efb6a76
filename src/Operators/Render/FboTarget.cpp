/*
 * Lends out off-screen render targets and builds, binds, resolves and deletes their GL objects. A
 * borrower acquires a target from the pool, may change its sampling with reconfigure, then calls
 * bind, draws, and calls resolve, which copies a multisampled image into the textures.
 * createObjects charges the GL memory before it makes a name and falls back to single-sampled
 * drawing when the multisampled stage does not fit. Released targets wait in the pool for reuse
 * until trimFree deletes them. The GL calls need a current context, so releaseRenderResources has
 * to run before it goes.
 */
#include "Operators/Render/FboTarget.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

#include "Operators/Render/ActiveTarget.h"
#include "Operators/Render/RenderOperator.h"
#include "core/Assert.h"
#include "core/FrameBudget.h"
#include "glsl/GlCheck.h"
#include "glsl/GlEntryPoints.h"

namespace lantern {

int32_t multisampleSupported = -1;

namespace {

void evaluateMultisampleSupport() {
    // A value already found, or one set by hand, is kept; only -1 asks the context.
    if (multisampleSupported != -1) return;
    multisampleSupported = hasExtension("GL_ARB_multisample") && gl::glRenderbufferStorageMultisampleEXT &&
                                   gl::glBlitFramebufferEXT
                               ? 1
                               : 0;
}

// Supersampling draws into a buffer `samples` times larger on each side.
int32_t scaleFor(const FboTarget& t) {
    // ATI gets its antialiasing from a larger buffer, so 4 samples there mean a buffer 4 times
    // wider and higher; elsewhere the buffer keeps the target's size.
    return gl::vendorIsAti ? t.samples : 1;
}

// Leaves the new texture bound, with storage but undefined contents. The filter has to be one
// without mipmaps: only level 0 exists, and GL's default minifying filter would make the texture
// incomplete.
void makeColorTexture(GLuint& name, int32_t w, int32_t h, GLint filter) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The largest side the driver makes textures (and, for multisampled
// targets, renderbuffers) of.
int32_t maxTargetSide(bool multisampled) {
    // Stays 0 if the query fails; the result is then 1, so callers can always clamp to the range 1
    // to this side.
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    if (multisampled) {
        GLint renderbuffer = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer);
        if (renderbuffer > 0 && renderbuffer < side) side = renderbuffer;
    }
    return side > 0 ? side : 1;
}

// Each warning once for its owner: a target of a size it cannot have is
// asked for again on every bind.
void warnTarget(const RenderOperator* owner, const std::string& why) {
    // The text is part of the key, so the same owner is warned again when the size or sample count
    // in the message differs.
    static std::set<std::pair<const RenderOperator*, std::string>> warned;
    if (!warned.insert({owner, why}).second) return;
    std::fprintf(stderr, "lantern: warning: %s: %s\n", operatorTypeName(owner ? owner->typeId() : 0).c_str(),
                 why.c_str());
}

std::string sizeText(int32_t w, int32_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

} // namespace

size_t fboTargetBytes(int32_t width, int32_t height, bool hasDepth, bool hasSecondColor, int32_t samples,
                      int32_t scale) {
    // Negative sides count as 0, and the sides are widened before the product, which could
    // overflow 32 bits.
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    size_t bytes = pixels * 4 * (1 + (hasDepth ? 1 : 0) + (hasSecondColor ? 1 : 0));
    if (samples > 0) {
        const size_t s = size_t(std::max(scale, 1));
        // The multisampled stage has a single colour buffer, so a second colour texture adds
        // nothing here. Example: 100 x 50 with depth, 4 samples and scale 1 takes 5000 * 4 * 2 =
        // 40000 bytes of textures plus 5000 * 4 * 4 * 2 = 160000, together 200000.
        bytes += pixels * s * s * size_t(std::max(samples, 1)) * 4 * (hasDepth ? 2 : 1);
    }
    return bytes;
}

FboTarget::FboTarget(RenderOperator* owner_, int32_t w, int32_t h, bool depth, bool secondColor)
    : owner(owner_), width(w), height(h), hasDepth(depth), hasSecondColor(secondColor) {
    // Has to come before createObjects, which reads the result through multisampled(). As samples
    // is still 0 here, a new target starts single-sampled; reconfigure adds the multisampled
    // stage.
    evaluateMultisampleSupport();
    createObjects();
}

bool FboTarget::multisampled() const {
    return multisampleSupported == 1 && samples > 0;
}

// Expects that no GL objects are held, since the names are overwritten. Leaves the texture
// framebuffer bound, not the active destination, so the caller has to bind what it draws to next.
void FboTarget::createObjects() {
    if (multisampled()) {
        // Sample counts past the driver's are its error; a stage past the
        // budget is left out (the target draws single-sampled).
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
        // Kept for the warning, because samples is lowered to the driver's maximum on the next
        // line: 16 asked with a maximum of 8 becomes 8.
        const int32_t asked = samples;
        samples = std::min(samples, std::max(maxSamples, 1));
        const int32_t s = scaleFor(*this);
        // The enlarged sides are compared in 64 bits so the product cannot overflow. With scale 4
        // a width of 3000 needs 12000, which fails where the limit is 8192.
        const bool fitsSide =
            int64_t(width) * s <= maxTargetSide(true) && int64_t(height) * s <= maxTargetSide(true);
        try {
            // Takes the same way out as a charge that throws, so both cases share one warning and
            // one fallback.
            if (!fitsSide) throw std::length_error("side");
            gpuMemory = MemoryCharge(fboTargetBytes(width, height, hasDepth, hasSecondColor, samples, s),
                                     "a multisampled render target");
        } catch (const std::exception&) {
            warnTarget(owner, "a " + sizeText(width, height) + " render target with " +
                                  std::to_string(asked) +
                                  " samples does not fit the driver's limits or the memory budget; it draws "
                                  "without multisampling");
            // Makes multisampled() false, so the plain charge below is taken and the multisampled
            // stage is skipped.
            samples = 0;
        }
    }
    // Asked anew instead of using an else, because the fallback above may just have changed the
    // answer.
    if (!multisampled())
        gpuMemory = MemoryCharge(fboTargetBytes(width, height, hasDepth, hasSecondColor), "a render target");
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
        // The depth buffer needs the size and sample count of the colour buffer, or the
        // framebuffer would be incomplete.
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
    // The linearFilter choice counts only with multisampling; a single-sampled target's colour
    // textures are always filtered linearly.
    const GLint filter = ms ? (linearFilter ? GL_LINEAR : GL_NEAREST) : GL_LINEAR;

    // This framebuffer holds the textures. Without multisampling it is drawn into directly; with
    // it, it is the destination of the blit in resolve.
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
        // With comparison off, a shader reads the stored depth itself and not the result of a
        // comparison.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        // Nearest keeps depths on both sides of an edge from being mixed into one that belongs to
        // neither surface.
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
    gpuMemory.release();
    // Zero names are ignored by GL, so every name can go in as it is.
    GLuint framebuffers[] = {msFramebuffer, framebuffer};
    gl::glDeleteFramebuffersEXT(2, framebuffers);
    GLuint textures[] = {colorTexture, colorTexture2, depthTexture};
    glDeleteTextures(3, textures);
    GLuint renderbuffers[] = {msColorBuffer, msDepthBuffer};
    gl::glDeleteRenderbuffersEXT(2, renderbuffers);
    // Zeroed names make a second call harmless and let bind see that the objects have to be
    // rebuilt.
    msFramebuffer = msColorBuffer = msDepthBuffer = framebuffer = 0;
    colorTexture = colorTexture2 = depthTexture = 0;
}

void FboTarget::reconfigure(int32_t newSamples, bool newLinearFilter, bool newReleasable) {
    if (newSamples == samples && newLinearFilter == linearFilter && newReleasable == releasable) return;
    // The new values are stored first because createObjects reads them. It may lower samples
    // again, so read the field afterwards instead of relying on the number passed in.
    samples = newSamples;
    linearFilter = newLinearFilter;
    releasable = newReleasable;
    destroyObjects();
    createObjects();
}

void FboTarget::bind() {
    // Also true for name 0, so a target whose objects were destroyed gets new ones on its next
    // use, with undefined contents.
    if (!gl::glIsFramebufferEXT(framebuffer)) {
        destroyObjects();
        createObjects();
    }
    // Asked after the rebuild, which may have dropped multisampling.
    if (multisampled()) {
        const int32_t s = scaleFor(*this);
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msFramebuffer);
        // The viewport covers the enlarged buffer: 640 x 480 at scale 2 gives 1280 x 960.
        glViewport(0, 0, width * s, height * s);
        glEnable(GL_MULTISAMPLE);
    } else {
        gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glViewport(0, 0, width, height);
    }
}

// Without multisampling the image is already in the textures, and only the rebind is left to do.
void FboTarget::resolve() {
    if (multisampled()) {
        glDisable(GL_MULTISAMPLE);
        if (gl::glIsFramebufferEXT(framebuffer) && gl::glIsFramebufferEXT(msFramebuffer)) {
            const int32_t s = scaleFor(*this);
            gl::glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, msFramebuffer);
            gl::glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
            // At scale 1 both rectangles are equal and the blit merges the samples; at a larger
            // scale it shrinks the image. Depth goes in a blit of its own because GL accepts only
            // GL_NEAREST for it.
            gl::glBlitFramebufferEXT(0, 0, width * s, height * s, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                                     GL_LINEAR);
            if (hasDepth)
                gl::glBlitFramebufferEXT(0, 0, width * s, height * s, 0, 0, width, height,
                                         GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
    }
    // The blit left other framebuffers bound, so the active destination is put back in each case.
    activeTarget().rebind();
    LANTERN_GL_CHECK();
}

// The returned target may be smaller than asked, so callers should take the size from the target.
FboTarget* FboTargetPool::acquire(RenderOperator* owner, int32_t width, int32_t height, bool hasDepth,
                                  bool hasSecondColor) {
    const int32_t maxSide = maxTargetSide(false);
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
        const int32_t w = std::clamp(width, 1, maxSide), h = std::clamp(height, 1, maxSide);
        warnTarget(owner, "a " + sizeText(width, height) + " render target is outside 1 to " +
                              std::to_string(maxSide) + " per side, the driver's limit; it is made " +
                              sizeText(w, h));
        width = w, height = h;
    }
    const size_t bytes = fboTargetBytes(width, height, hasDepth, hasSecondColor);
    const size_t limit = memoryBudgetLimit();
    // Testing bytes against the limit first keeps limit - bytes from wrapping around. Example:
    // 1920 x 1080 with depth needs 16588800 bytes, which the warning below shows as 15 MiB.
    if (bytes > limit || memoryBudgetInUse() > limit - bytes) {
        trimFree(0);
        if (bytes > limit || memoryBudgetInUse() > limit - bytes) {
            warnTarget(owner, "a " + sizeText(width, height) + " render target needs " +
                                  std::to_string(bytes >> 20) +
                                  " MiB, more than is left of the memory budget of " +
                                  std::to_string(limit >> 20) + " MiB; it is made 1 x 1");
            width = height = 1;
        }
    }
    for (auto& t : targets_) {
        if (t->inUse || t->width != width || t->height != height || t->hasDepth != hasDepth ||
            t->hasSecondColor != hasSecondColor)
            continue;
        // A reused target keeps its old image and the sampling choices of its last borrower; set
        // them with reconfigure if they matter.
        t->inUse = 1;
        t->owner = owner;
        return t.get();
    }
    // Runs only when nothing matched, and before the new target is added.
    trimFree(kMaxFreeTargets);
    targets_.push_back(std::make_unique<FboTarget>(owner, width, height, hasDepth, hasSecondColor));
    return targets_.back().get();
}

void FboTargetPool::release(FboTarget* target) {
    if (!target) return;
    LANTERN_ASSERT(target->inUse, "a render target released twice");
    target->inUse = 0;
    target->owner = nullptr;
    // A growing count instead of a clock: the smallest value among the free targets marks the one
    // given back longest ago.
    target->releasedAt = ++releases_;
}

// Each round counts the free targets again and deletes one. The byte limit holds even when the
// count is low: a single free 4096 x 4096 target with depth takes 128 MiB, past the limit of 64,
// and is deleted.
void FboTargetPool::trimFree(size_t keep) {
    for (;;) {
        size_t free = 0, freeBytes = 0;
        FboTarget* oldest = nullptr;
        for (auto& t : targets_) {
            if (t->inUse) continue;
            ++free;
            freeBytes += t->gpuMemory.bytes();
            if (!oldest || t->releasedAt < oldest->releasedAt) oldest = t.get();
        }
        if ((free <= keep && freeBytes <= kMaxFreeBytes) || !oldest) return;
        // FboTarget has no destructor that deletes GL objects, so this has to come before the
        // erase or the names would leak.
        oldest->destroyObjects();
        std::erase_if(targets_, [&](const std::unique_ptr<FboTarget>& t) { return t.get() == oldest; });
    }
}

void FboTargetPool::releaseOwnedBy(const RenderOperator* owner) {
    // release only marks the target and leaves the vector alone, so calling it inside this loop is
    // fine.
    for (auto& t : targets_)
        if (t->inUse && t->owner == owner) release(t.get());
}

void FboTargetPool::releaseAll() {
    for (auto& t : targets_) {
        // An owner that outlives the pool must not keep a dangling target.
        if (t->owner && t->owner->target == t.get()) t->owner->target = nullptr;
        t->destroyObjects();
    }
    // A target lent under another name (an effect's intermediate target)
    // stays until its owner gives it back, which then only marks it free;
    // the next acquire or releaseAll deletes it.
    std::erase_if(targets_, [](const std::unique_ptr<FboTarget>& t) { return !t->inUse; });
}

FboTargetPool& fboTargetPool() {
    // Never destroyed: its GL objects go with releaseAll while a context
    // exists, not from a static destructor after the context is gone.
    static auto* pool = new FboTargetPool;
    return *pool;
}

void releaseRenderResources() {
    // Forgotten first, so that the active destination does not point to a target deleted by the
    // next call.
    activeTarget().forget(activeTarget().current());
    fboTargetPool().releaseAll();
    // A later context may differ in what it offers.
    multisampleSupported = -1;
}

} // namespace lantern
