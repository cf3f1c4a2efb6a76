#pragma once
// Off-screen render targets: one framebuffer with a colour texture, an
// optional second colour texture and depth texture, and optionally a
// multisampled stage that is resolved into the textures by a blit. Every
// target belongs to the process-wide pool; operators borrow them.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MemoryBudget.h"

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
    // When the pool last took it back (its count of releases then).
    uint64_t releasedAt = 0;
    // The GL memory its objects take, held while they exist.
    MemoryCharge gpuMemory;
};

// Bytes of GL memory a target of this shape takes: four bytes a pixel for
// each colour texture and the depth texture, and with `samples` > 0 the
// multisampled stage (four bytes a sample for colour and depth each, on
// a buffer `scale` times larger on each side).
size_t fboTargetBytes(int32_t width, int32_t height, bool hasDepth, bool hasSecondColor, int32_t samples = 0,
                      int32_t scale = 1);

// Every target in use and a few free ones, in creation order.
class FboTargetPool {
  public:
    // Free targets kept for reuse; past this many, the one given back
    // longest ago is deleted when a new target is made.
    static constexpr size_t kMaxFreeTargets = 8;
    // And free targets hold at most this much GL memory together.
    static constexpr size_t kMaxFreeBytes = size_t(64) << 20;

    // The first target not in use with the same size and attachments, now
    // owned by `owner`; a new one when none matches. A side outside 1 to
    // the driver's largest texture is clamped into that range, and a
    // target that does not fit the memory budget (after the free targets
    // are deleted) is made 1 x 1; each with one warning naming the owner's
    // type.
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
    // Targets still lent keep their C++ object (their owner may still
    // hand them back) but lose their GL objects.
    void releaseAll();

    size_t size() const { return targets_.size(); }
    FboTarget* at(size_t i) const { return targets_[i].get(); }

  private:
    // Deletes free targets, the one given back longest ago first, until at
    // most `keep` are left, holding at most kMaxFreeBytes.
    void trimFree(size_t keep);

    std::vector<std::unique_ptr<FboTarget>> targets_;
    uint64_t releases_ = 0;
};

FboTargetPool& fboTargetPool();

// Releases the process-wide GL objects of the render family (pooled
// targets) and forgets the active destination. Call before the GL context
// goes away; the operators themselves must be destroyed first.
void releaseRenderResources();

} // namespace lantern
