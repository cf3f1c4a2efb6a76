#pragma once
// VertexWriter: writes a run of vertices one after another. Runs of a
// large mesh are written past the cache with streaming stores, as memcpy
// does for copies of that size: such a mesh does not fit the cache anyway,
// so fetching each line before overwriting it only halves the speed.
// Vertices are gathered four at a time (272 bytes, 17 aligned 16-byte
// words); the few at either end of a run, or in an array that is not
// 16-byte aligned, are written plainly.

#include <cstdint>

#include "Operators/Mesh/MeshVertex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lantern {

// Meshes of at least this many bytes are streamed.
inline constexpr int64_t kStreamedMeshBytes = int64_t{8} << 20;

class VertexWriter {
  public:
    // out: the first vertex of the run; meshBytes: the size of the whole
    // mesh being written, which decides whether to stream.
    VertexWriter(MeshVertex* out, int64_t meshBytes) : out_(out) {
#if defined(__SSE2__)
        stream_ = meshBytes >= kStreamedMeshBytes;
#else
        (void)meshBytes;
#endif
    }
    VertexWriter(const VertexWriter&) = delete;
    VertexWriter& operator=(const VertexWriter&) = delete;
    ~VertexWriter() {
        finish();
    }

    // The next vertex, to be filled in full by the caller before the next
    // call (or finish).
    MeshVertex& next() {
#if defined(__SSE2__)
        if (stream_ && reinterpret_cast<uintptr_t>(out_) % 16 == 0) {
            if (pending_ == 4) flush();
            return group_[pending_++];
        }
#endif
        return *out_++;
    }
    // Four vertices at once, from a 16-byte aligned block.
    void putFour(const MeshVertex (&four)[4]) {
#if defined(__SSE2__)
        if (stream_ && pending_ == 0 && reinterpret_cast<uintptr_t>(out_) % 16 == 0) {
            streamFour(four);
            return;
        }
#endif
        for (const MeshVertex& v : four)
            next() = v;
    }
    // Writes what is gathered; the writer may be used no further.
    void finish() {
#if defined(__SSE2__)
        for (int k = 0; k < pending_; ++k)
            out_[k] = group_[k];
        out_ += pending_;
        pending_ = 0;
        if (stream_) _mm_sfence();
        stream_ = false;
#endif
    }

  private:
#if defined(__SSE2__)
    void flush() {
        streamFour(group_);
        pending_ = 0;
    }
    void streamFour(const MeshVertex* four) {
        const __m128i* from = reinterpret_cast<const __m128i*>(four);
        __m128i* to = reinterpret_cast<__m128i*>(out_);
        for (int k = 0; k < 17; ++k)
            _mm_stream_si128(to + k, _mm_load_si128(from + k));
        out_ += 4;
    }
    alignas(16) MeshVertex group_[4];
    int pending_ = 0;
    bool stream_ = false;
#endif
    MeshVertex* out_;
};

static_assert(4 * sizeof(MeshVertex) == 17 * 16, "four vertices fill 17 16-byte words");

} // namespace lantern
