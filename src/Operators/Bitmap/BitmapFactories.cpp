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
    // Passes width and height as two arguments, so T needs a constructor taking two integers.
    return std::make_unique<T>(size.x, size.y);
}

// Registers two creators under one type id, the plain class and its Profiled wrapper, both with
// the same starting size. The size is a template argument, so each creator is an ordinary function
// that takes no arguments.
template <typename T, const Vector2Int& size> void addSized(OperatorFactories& factories) {
    factories.add(T::kTypeId, sized<T, size>, sized<Profiled<T>, size>);
}

} // namespace

void addBitmapFactories(OperatorFactories& factories) {
    // Transform2D takes its size as one vector, which sized() cannot pass, so it gets its own
    // lambdas. They name the base pointer type because a bare make_unique would make each lambda
    // return a pointer to the derived class.
    factories.add(
        Transform2D::kTypeId,
        [] { return std::unique_ptr<Operator>(std::make_unique<Transform2D>(kDefaultBitmapSize)); },
        [] {
            return std::unique_ptr<Operator>(std::make_unique<Profiled<Transform2D>>(kDefaultBitmapSize));
        });
    addSized<RenderText2, kDefaultBitmapSize>(factories);
    addSized<Canvas, kDefaultBitmapSize>(factories);
    addSized<Rect, kDefaultBitmapSize>(factories);
    addSized<ImageSize, kDefaultBitmapSize>(factories);
    factories.add<ExternalBitmap>();
    addSized<Radial, kDefaultBitmapSize>(factories);
    addSized<NormalMap, kDefaultBitmapSize>(factories);
    addSized<Merge, kDefaultBitmapSize>(factories);
    addSized<Gradient, kDefaultBitmapSize>(factories);
    // The small size is only a starting point where the base resize() applies: a Blur built at 256
    // x 256 without an input becomes 512 x 512 at its first invalidate() or compute().
    addSized<AdjustLevel2D, kSmallBitmapSize>(factories);
    addSized<PerlinNoise2, kSmallBitmapSize>(factories);
    addSized<Blur, kSmallBitmapSize>(factories);
    addSized<CanvasSize, kDefaultBitmapSize>(factories);
    addSized<PerlinNoise, kSmallBitmapSize>(factories);
    addSized<Displace, kDefaultBitmapSize>(factories);
}

} // namespace lantern
