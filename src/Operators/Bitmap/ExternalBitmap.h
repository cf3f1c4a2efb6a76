#pragma once
// ExternalBitmap (type 46): a PNG image stored inline in the file, decoded
// once while the record is read. 8-bit RGB and RGBA images become the
// bitmap (RGB with alpha 255); any other kind keeps the red 512 x 512
// bitmap it starts with. Its size never follows inputs.
//
// The record is the PNG stream itself, with no length: the cursor moves on
// by exactly the bytes the stream used. A stream libpng rejects, or an
// image wider or higher than 16384, is a FormatError (BadImage) at the
// record's offset: without a length nothing after it could be read.

#include "Operators/Bitmap/BitmapOperator.h"

namespace lantern {

class ExternalBitmap : public BitmapOperator {
  public:
    // While one lives on this thread, records are read by their structure
    // only (scanPng): no pixels are decoded and every ExternalBitmap keeps
    // the red bitmap. For tools that check a file without showing it.
    class HeadersOnly {
      public:
        HeadersOnly();
        ~HeadersOnly();
        HeadersOnly(const HeadersOnly&) = delete;
        HeadersOnly& operator=(const HeadersOnly&) = delete;

      private:
        bool previous_;
    };

    ExternalBitmap();
    static constexpr int32_t kTypeId = 46;
    int32_t typeId() const override { return kTypeId; }
    void readParameters(ByteReader& reader) override;
    // The decoded size stays: no resize here.
    void invalidate() override { Operator::invalidate(); }
    void resize() override {}

  protected:
    void compute() override {}
};

} // namespace lantern
