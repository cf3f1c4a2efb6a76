#pragma once
// BitmapToRender: uploads the bitmap of its input as a texture of its own
// (not a pooled target), rows reversed so that texture coordinate t = 0 is
// the bottom of the picture. Two-dimensional, or one-dimensional from the
// bitmap's bottom row; filters and mipmaps from the parameters.

#include <array>
#include <optional>

#include "Operators/Render/RenderOperator.h"
#include "core/MemoryBudget.h"
#include "core/ValueOperators.h"

namespace lantern {

class BitmapToRender : public RenderOperator {
  public:
    ~BitmapToRender() override;

    static constexpr int32_t kTypeId = 16;
    int32_t typeId() const override { return kTypeId; }
    void update() override;
    uint32_t getTexture() override { return texture_; }
    uint32_t getDepthTexture() override { return 0; }
    // The count of the last upload.
    uint64_t pictureVersion() override { return ownPictureVersion(); }
    // The size of the last upload (a 1D texture is width x 1).
    Vector2Int getSize() override { return uploadSize_; }
    uint32_t textureTarget() override;

    // GL filter values, passed to GL unchecked.
    IntOperator& magFilter = addParameter<IntOperator>(0);
    IntOperator& mipmaps = addParameter<IntOperator>(0);
    IntOperator& mipmapFilter = addParameter<IntOperator>(0);
    IntOperator& twoDimensional = addParameter<IntOperator>(0);

  private:
    void deleteTexture();

    uint32_t texture_ = 0;
    MemoryCharge gpuMemory_;      // the texture's GL memory
    uint32_t uploadedTarget_ = 0; // binding point the texture was made for
    Vector2Int uploadSize_{};
    // What the texture was made from: the bitmap's pixels and the own
    // parameters. An invalidation that left both the same uploads nothing.
    struct Upload {
        const void* source;
        uint64_t content;
        std::array<int32_t, 4> parameterVersions;
        bool operator==(const Upload&) const = default;
    };
    std::optional<Upload> uploaded_;
};

} // namespace lantern
