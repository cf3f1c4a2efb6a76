#pragma once
// A count of the GL work of the frames drawn while tracing is on: passes
// per operator, clears, texture uploads and draws that cover their whole
// target. With tracing on, every pass's result and every upload is read
// back and hashed, so that work that cannot have changed a pixel shows: a
// second pass of an operator into the same target in one frame with the
// same result, an upload of the bytes the texture already holds. Off (the
// default) it costs one test of a flag at each place it counts.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace lantern {

class Operator;

struct RenderTraceFrame {
    int passes = 0;          // effect passes (each into one target)
    int clears = 0;          // glClear calls of targets and passes
    int uploads = 0;         // bitmap texture uploads
    int fullTargetDraws = 0; // passes and layers covering every pixel of their destination
    int repeatedPasses = 0;  // passes that gave what the same target already held this frame
    int unchangedUploads = 0;
    std::map<const Operator*, int> passesBy;
};

class RenderTrace {
  public:
    bool enabled() const { return enabled_; }
    void enable(bool on) { enabled_ = on; }
    // Starts the count of a new frame.
    void beginFrame() {
        frame_ = {};
        ++frameNumber_;
    }
    const RenderTraceFrame& frame() const { return frame_; }

    // A pass of `by` into the colour texture `texture` of w x h, just drawn.
    void pass(const Operator* by, uint32_t texture, int w, int h);
    void clear() { ++frame_.clears; }
    // An upload of `bytes` into the texture of `by`.
    void upload(const Operator* by, const void* bytes, size_t size);
    void fullTargetDraw() { ++frame_.fullTargetDraws; }

  private:
    bool enabled_ = false;
    RenderTraceFrame frame_;
    struct Drawn {
        uint64_t frame;
        uint64_t hash;
    };
    // The last result of each (operator, texture), and the hash of the last
    // upload of each operator (kept across frames).
    std::map<std::pair<const Operator*, uint32_t>, Drawn> passes_;
    std::map<const Operator*, uint64_t> uploadHashes_;
    uint64_t frameNumber_ = 0;
};

RenderTrace& renderTrace();

} // namespace lantern
