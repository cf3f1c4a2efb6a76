// The classes of the bitmap family, registered by their type ids.
#include "Operators/Bitmap/AdjustLevel2D.h"
#include "Operators/Bitmap/Blur.h"
#include "Operators/Bitmap/Canvas.h"
#include "Operators/Bitmap/CanvasSize.h"
#include "Operators/Bitmap/Displace.h"
#include "Operators/Bitmap/ExternalBitmap.h"
#include "Operators/Bitmap/Gradient.h"
#include "Operators/Bitmap/ImageSize.h"
#include "Operators/Bitmap/Merge.h"
#include "Operators/Bitmap/NormalMap.h"
#include "Operators/Bitmap/PerlinNoise.h"
#include "Operators/Bitmap/PerlinNoise2.h"
#include "Operators/Bitmap/Radial.h"
#include "Operators/Bitmap/Rect.h"
#include "Operators/Bitmap/RenderText2.h"
#include "Operators/Bitmap/Transform2D.h"
#include "core/OperatorFactories.h"

namespace lantern {

namespace {

// Bitmap operators are constructed at the size their class starts with.
template <typename T, const Vector2Int& size> std::unique_ptr<Operator> sized() {
    return std::make_unique<T>(size.x, size.y);
}

} // namespace

void addBitmapFactories(OperatorFactories& factories) {
    factories.add(Transform2D::kTypeId, [] {
        return std::unique_ptr<Operator>(std::make_unique<Transform2D>(kDefaultBitmapSize));
    });
    factories.add(RenderText2::kTypeId, sized<RenderText2, kDefaultBitmapSize>);
    factories.add(Canvas::kTypeId, sized<Canvas, kDefaultBitmapSize>);
    factories.add(Rect::kTypeId, sized<Rect, kDefaultBitmapSize>);
    factories.add(ImageSize::kTypeId, sized<ImageSize, kDefaultBitmapSize>);
    factories.add<ExternalBitmap>();
    factories.add(Radial::kTypeId, sized<Radial, kDefaultBitmapSize>);
    factories.add(NormalMap::kTypeId, sized<NormalMap, kDefaultBitmapSize>);
    factories.add(Merge::kTypeId, sized<Merge, kDefaultBitmapSize>);
    factories.add(Gradient::kTypeId, sized<Gradient, kDefaultBitmapSize>);
    factories.add(AdjustLevel2D::kTypeId, sized<AdjustLevel2D, kSmallBitmapSize>);
    factories.add(PerlinNoise2::kTypeId, sized<PerlinNoise2, kSmallBitmapSize>);
    factories.add(Blur::kTypeId, sized<Blur, kSmallBitmapSize>);
    factories.add(CanvasSize::kTypeId, sized<CanvasSize, kDefaultBitmapSize>);
    factories.add(PerlinNoise::kTypeId, sized<PerlinNoise, kSmallBitmapSize>);
    factories.add(Displace::kTypeId, sized<Displace, kDefaultBitmapSize>);
}

} // namespace lantern
