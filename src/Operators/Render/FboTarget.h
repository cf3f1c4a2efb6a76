#pragma once
// Off-screen render targets: one framebuffer with a colour texture, an
// optional second colour texture and depth texture, and optionally a
// multisampled stage that is resolved into the textures by a blit. Every
// target belongs to the process-wide pool; operators borrow them.

#include <cstdint>
#include <memory>
#include <vector>

namespace lantern {

class RenderOperator;

// -1 until the first target is constructed; then 1 when the context offers
// GL_ARB_multisample together with multisampled renderbuffers and blits,
// else 0. Tests may set it to force the single-sampled path.
extern int32_t multisampleSupported;

class FboTarget {
  public:
    FboTarget(RenderOperator* owner, int32_t width, int32_t height, bool hasDepth, bool hasSecondColor);
    FboTarget(const FboTarget&) = delete;
    FboTarget& operator=(const FboTarget&) = delete;

    void createObjects();
    void destroyObjects();
    // Stores new sampling choices and rebuilds the GL objects when any of
    // them changed (the image is lost then).
    void reconfigure(int32_t samples, bool linearFilter, bool releasable);
    // Makes the target the destination of drawing (rebuilding it first
    // when its framebuffer was lost).
    void bind();
    // Finishes drawing: resolves a multisampled image into the textures,
    // then rebinds the active destination.
    void resolve();

    // True when the multisampled stage is in use.
    bool multisampled() const;

    RenderOperator* owner = nullptr;
    int32_t width = 0, height = 0;
    uint32_t msFramebuffer = 0, msColorBuffer = 0, msDepthBuffer = 0;
    uint32_t framebuffer = 0;
    uint32_t colorTexture2 = 0;
    int32_t samples = 0;      // 0: no multisampling
    bool linearFilter = true; // filter of a multisampled target's textures
    bool releasable = true;   // stored only
    bool hasDepth = false;
    bool hasSecondColor = false;
    int32_t inUse = 1;
    uint32_t colorTexture = 0, depthTexture = 0;
};

// Every target ever created, in creation order.
class FboTargetPool {
  public:
    // The first target not in use with the same size and attachments, now
    // owned by `owner`; a new one when none matches.
    FboTarget* acquire(RenderOperator* owner, int32_t width, int32_t height, bool hasDepth,
                       bool hasSecondColor);
    // Hands a target back so that a later acquire of the same shape can
    // reuse it instead of growing the pool.
    void release(FboTarget* target);
    // Releases every target still lent to `owner`. Render operators call it
    // when they are destroyed, so no target keeps a dangling owner, even
    // one that acquired a target without storing it.
    void releaseOwnedBy(const RenderOperator* owner);
    // Deletes every target's GL objects and forgets them. The context must
    // still be current; call it after the operators are gone and before
    // the context is destroyed.
    void releaseAll();

    size_t size() const { return targets_.size(); }
    FboTarget* at(size_t i) const { return targets_[i].get(); }

  private:
    std::vector<std::unique_ptr<FboTarget>> targets_;
};

FboTargetPool& fboTargetPool();

// Releases the process-wide GL objects of the render family (pooled
// targets) and forgets the active destination. Call before the GL context
// goes away; the operators themselves must be destroyed first.
void releaseRenderResources();

} // namespace lantern
