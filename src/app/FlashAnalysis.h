#pragma once
// Flash analysis of a sequence of frames: which changes of the picture are
// general flashes or red flashes, and which one-second periods hold more of
// them than viewers with photosensitive epilepsy can safely watch (more
// than three of either kind).
//
// A general transition is a change of relative luminance of at least 0.1
// (of the maximum, 1.0) between a pixel's neighbouring peak and valley in
// time, where the darker of the two states is below 0.8. A red transition
// is a change of at least 20 in the red value (R - G - B) x 320 of the
// linear colour, which only a saturated red has (R / (R + G + B) >= 0.8 in
// linear light; every other colour's red value is 0). The picture makes a
// transition when at least a quarter of its pixels are in such a
// transition in the same direction; a flash is a pair of opposing
// transitions of the picture.
//
// Pure arithmetic on RGBA8 frames (sRGB), no GL: the `flashes` command
// feeds it rendered frames, the tests generated ones.

#include <cstdint>
#include <string>
#include <vector>

namespace lantern {

struct FlashRules {
    double luminanceChange = 0.1; // of relative luminance (0..1)
    double darkerBelow = 0.8;     // the darker state of a general transition
    double redChange = 20;        // of the red value (0..320)
    double saturatedRed = 0.8;    // R / (R + G + B), linear
    double area = 0.25;           // share of the picture that must change together
    // A direction counts again only after its share fell below this: a
    // share that wobbles round a quarter is one transition, not many.
    double areaRelease = 0.20;
    int maxFlashesPerSecond = 3;
};

enum class FlashKind { General, Red };

const char* flashKindName(FlashKind kind);

// One transition of the picture.
struct FlashTransition {
    FlashKind kind = FlashKind::General;
    int64_t frame = 0; // the frame (from 0, the first one analysed) that completes it
    double time = 0;   // that frame's time in seconds
    int direction = 0; // +1 brighter (redder), -1 darker (less red)
    double area = 0;   // share of the picture in the transition
};

// A whole second of the timeline, [second, second + 1), in which some
// one-second period ends that holds more than the allowed flashes.
struct FlashSecond {
    int64_t second = 0;
    // The most transitions of each kind in one such period; flashes are
    // half of them.
    int generalTransitions = 0;
    int redTransitions = 0;
    // The worst period of the second: [windowStart, windowEnd] holds
    // the transitions counted above (of the kind with more of them).
    double windowStart = 0, windowEnd = 0;
};

class FlashAnalyzer {
  public:
    // Frames of width x height pixels at `fps` frames a second, the
    // first one at `startTime` seconds.
    FlashAnalyzer(int32_t width, int32_t height, double fps, double startTime = 0, FlashRules rules = {});

    // The next frame: width x height RGBA pixels (alpha is ignored).
    void addFrame(const uint8_t* rgba);

    int64_t frames() const { return frames_; }
    double fps() const { return fps_; }
    const FlashRules& rules() const { return rules_; }
    // Every transition of the picture so far, in time order.
    const std::vector<FlashTransition>& transitions() const { return transitions_; }
    // The seconds with more than rules().maxFlashesPerSecond flashes of
    // one kind in a one-second period (fps frames) ending in them.
    std::vector<FlashSecond> failingSeconds() const;

  private:
    // A pixel's current run of one signal: where it turned (start), how far
    // it has gone since (extreme) and which way (0 before it moved).
    struct Run {
        float start = 0, extreme = 0;
        int8_t direction = 0;
    };
    // One signal (luminance or red value) over the whole picture.
    struct Signal {
        FlashKind kind;
        double change, hysteresis, darkerBelow;
        std::vector<Run> runs;
        bool on[2] = {false, false}; // [0] rising, [1] falling share at or over the area
        int lastDirection = 0;
    };
    void step(Signal& signal, const std::vector<float>& values);

    int32_t width_, height_;
    double fps_, startTime_;
    FlashRules rules_;
    int64_t frames_ = 0;
    Signal luminance_, red_;
    std::vector<float> luminanceValues_, redValues_;
    std::vector<FlashTransition> transitions_;
};

// sRGB byte to linear light, 0..1.
float srgbToLinear(uint8_t c);

// The report as text: one line per failing second, or a line saying none.
std::string formatFlashTable(const FlashAnalyzer& analyzer, const std::vector<FlashSecond>& failing,
                             double from, double to);
// The report as JSON: the rules, the span, every transition and the
// failing seconds.
std::string formatFlashJson(const FlashAnalyzer& analyzer, const std::vector<FlashSecond>& failing,
                            const std::string& file, double from, double to);

} // namespace lantern
