/*
 * Turns a sequence of RGBA frames into a list of flash transitions and the seconds that hold too
 * many of them. Each frame is reduced to two values a pixel, luminance and saturated red, and one
 * shared routine follows the rises and falls of each through time. When enough pixels are in a
 * large change of the same direction, the picture gets a transition. State carries over from frame
 * to frame, so frames must come in order and without gaps; the failing seconds and both reports
 * are worked out afterwards from the recorded transitions.
 */
#include "app/FlashAnalysis.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <map>

namespace lantern {

namespace {

// A pixel's run turns only when it moves back by a fifth of the change that
// counts: the rounding of 8-bit colour and the shimmer of edges under
// motion do not cut a real change into pieces too small to count.
constexpr double kHysteresisShare = 0.2;

// Built on the first call and kept, so the power function runs 256 times at most and not for each
// pixel.
const std::array<float, 256>& linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // Bytes 0 to 10 take the straight part of the sRGB curve (10 / 255 = 0.0392), 11 and
            // up the power part (11 / 255 = 0.0431).
            t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

// How many pixels a share of the picture is, rounded up: "at least a
// quarter" of 100 pixels is 25 of them.
int64_t pixelsFor(double share, int64_t pixels) {
    // The small subtraction absorbs rounding in the product: a result a hair above 11520 stays
    // 11520, where the ceiling alone would give 11521.
    return int64_t(std::ceil(share * double(pixels) - 1e-9));
}

std::string number(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    // Read as unsigned, so that the bytes of UTF-8 text, 0x80 and up, are copied as they are; as
    // negative chars they would pass the control character test below.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace

const char* flashKindName(FlashKind kind) {
    return kind == FlashKind::Red ? "red" : "general";
}

float srgbToLinear(uint8_t c) {
    return linearTable()[c];
}

FlashAnalyzer::FlashAnalyzer(int32_t width, int32_t height, double fps, double startTime, FlashRules rules)
    : width_(width), height_(height), fps_(fps), startTime_(startTime), rules_(rules) {
    assert(width > 0 && height > 0 && fps > 0);
    const size_t n = size_t(width) * size_t(height);
    // With the default rules a run turns after moving back 0.02 in luminance, or 4 in the red
    // value.
    luminance_ = Signal{FlashKind::General, rules.luminanceChange, rules.luminanceChange * kHysteresisShare,
                        rules.darkerBelow, std::vector<Run>(n)};
    // The red value has no darker-state limit: a red that comes and goes
    // on black is as much a red flash as one on grey.
    red_ = Signal{FlashKind::Red, rules.redChange, rules.redChange * kHysteresisShare, 1e30,
                  std::vector<Run>(n)};
    luminanceValues_.resize(n);
    redValues_.resize(n);
}

// Both signals must be stepped before the frame count goes up: step() takes a count of 0 as the
// first frame and stamps transitions with the count as the frame's index.
void FlashAnalyzer::addFrame(const uint8_t* rgba) {
    const auto& lin = linearTable();
    const size_t n = luminanceValues_.size();
    for (size_t i = 0; i < n; ++i) {
        const float r = lin[rgba[4 * i]], g = lin[rgba[4 * i + 1]], b = lin[rgba[4 * i + 2]];
        luminanceValues_[i] = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        const float sum = r + g + b;
        // Full red (255, 0, 0) gives 320 and any grey 0, its red share being a third. A colour
        // that passes the share test has r at least four times g + b, so the value is not
        // negative.
        redValues_[i] = sum > 0 && r >= float(rules_.saturatedRed) * sum ? (r - g - b) * 320.0f : 0.0f;
    }
    step(luminance_, luminanceValues_);
    step(red_, redValues_);
    ++frames_;
}

// Moves each pixel's run on by one frame, counts the pixels whose run is large enough in each
// direction, and records at most one transition of the picture.
void FlashAnalyzer::step(Signal& signal, const std::vector<float>& values) {
    const float h = float(signal.hysteresis);
    const float change = float(signal.change);
    const float darker = float(signal.darkerBelow);
    const bool first = frames_ == 0;
    int64_t rising = 0, falling = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        Run& run = signal.runs[i];
        const float v = values[i];
        if (first) {
            // The first frame only sets where each pixel rests; there is nothing yet to compare it
            // with.
            run = Run{v, v, 0};
            continue;
        }
        if (run.direction == 0) {
            // Still at rest: a run begins once the pixel has moved far
            // enough from where it rests.
            if (v - run.start >= h)
                run.direction = 1, run.extreme = v;
            else if (run.start - v >= h)
                run.direction = -1, run.extreme = v;
        } else if (run.direction > 0) {
            // The new run starts at the old extreme, not at the present value, so the whole swing
            // is measured. Going 0.2, 0.5, 0.45, the last step turns the run (0.05 is over 0.02)
            // into one from 0.5 down, still too small to count; at 0.3 it spans 0.2 and counts as
            // falling.
            if (v > run.extreme)
                run.extreme = v;
            else if (run.extreme - v >= h)
                run = Run{run.extreme, v, -1};
        } else {
            if (v < run.extreme)
                run.extreme = v;
            else if (v - run.extreme >= h)
                run = Run{run.extreme, v, 1};
        }
        if (run.direction == 0) continue;
        const float lo = std::min(run.start, run.extreme), hi = std::max(run.start, run.extreme);
        // A run that is large enough is counted in every frame until it turns, also while the
        // pixel holds its new level. Pixels that change a few frames apart can so add up to one
        // share. A rise from 0.85 to 0.96 is large enough, but its darker state is not below 0.8.
        if (hi - lo >= change && lo < darker) ++(run.direction > 0 ? rising : falling);
    }
    if (first) return;

    const int64_t pixels = int64_t(values.size());
    // At 320 x 180, 57600 pixels, a direction switches on at 14400 pixels and off below 11520.
    const int64_t onAt = pixelsFor(rules_.area, pixels);
    const int64_t offBelow = pixelsFor(rules_.areaRelease, pixels);
    const int64_t share[2] = {rising, falling};
    // A direction whose share reached the area this frame and is larger
    // than the other one's: a cut to another picture is one change of it,
    // and a balanced change (a fine pattern moving, as many pixels going
    // up as down) is none.
    int turnedOn = 0;
    int64_t turnedShare = 0;
    for (int d = 0; d < 2; ++d) {
        // Release is tested before switching on, and a direction that stays on cannot report
        // again, which keeps a long-lasting share to one transition.
        if (signal.on[d] && share[d] < offBelow) signal.on[d] = false;
        if (!signal.on[d] && share[d] >= onAt) {
            signal.on[d] = true;
            // The strict comparison lets at most one direction win, even when both switch on in
            // this frame. The loser stays switched on all the same, and has to fall below the
            // release share before it can report.
            if (share[d] > share[1 - d]) turnedOn = d == 0 ? 1 : -1, turnedShare = share[d];
        }
    }
    // Two changes the same way in a row are one longer change, not a pair.
    if (turnedOn == 0 || turnedOn == signal.lastDirection) return;
    // Starts at 0, so the first transition of either direction is recorded; from then on the
    // directions of one signal alternate, which is why two transitions make a flash.
    signal.lastDirection = turnedOn;
    FlashTransition t;
    t.kind = signal.kind;
    t.frame = frames_;
    t.time = startTime_ + double(frames_) / fps_;
    t.direction = turnedOn;
    t.area = double(turnedShare) / double(pixels);
    transitions_.push_back(t);
}

// Slides a one-second window over the transitions of each kind separately, and files each window
// that holds too many under the second in which it ends.
std::vector<FlashSecond> FlashAnalyzer::failingSeconds() const {
    // A one-second period is fps frames: the one ending at frame f holds
    // the frames f - fps + 1 .. f.
    const int64_t window = std::max<int64_t>(1, std::llround(fps_));
    // Counted in transitions, two to a flash: with three flashes allowed, 6 transitions pass and 7
    // fail.
    const int allowed = 2 * rules_.maxFlashesPerSecond;
    std::map<int64_t, FlashSecond> seconds;
    for (FlashKind kind : {FlashKind::General, FlashKind::Red}) {
        std::vector<const FlashTransition*> list;
        for (const FlashTransition& t : transitions_)
            if (t.kind == kind) list.push_back(&t);
        size_t begin = 0;
        for (size_t end = 0; end < list.size(); ++end) {
            // At 60 fps a window ending at frame 100 keeps frames 41 to 100.
            while (list[begin]->frame <= list[end]->frame - window)
                ++begin;
            const int count = int(end - begin + 1);
            if (count <= allowed) continue;
            // The small addition keeps a time that rounding left just under a whole second, such
            // as 2.9999999999, in second 3.
            const int64_t second = int64_t(std::floor(list[end]->time + 1e-9));
            FlashSecond& s = seconds[second];
            s.second = second;
            int& most = kind == FlashKind::Red ? s.redTransitions : s.generalTransitions;
            // Only a larger count replaces the stored one, so among equal windows the earliest is
            // kept.
            if (count > most) {
                most = count;
                // The period shown belongs to the kind with more transitions: with 8 general ones
                // stored, a red window of 7 raises the red count but leaves the period alone. On a
                // tie the red one, handled second, takes it.
                if (count >= std::max(s.generalTransitions, s.redTransitions)) {
                    s.windowStart = list[begin]->time;
                    s.windowEnd = list[end]->time;
                }
            }
        }
    }
    std::vector<FlashSecond> out;
    for (const auto& [second, s] : seconds)
        out.push_back(s);
    return out;
}

std::string formatFlashTable(const FlashAnalyzer& analyzer, const std::vector<FlashSecond>& failing,
                             double from, double to) {
    std::string out;
    int general = 0, red = 0;
    for (const FlashTransition& t : analyzer.transitions())
        ++(t.kind == FlashKind::Red ? red : general);
    const int most = analyzer.rules().maxFlashesPerSecond;
    // Whole division drops an unpaired transition here, so 7 count as 3 flashes; the rows below
    // keep the half and show 3.5.
    out += "lantern: flashes from " + number(from, 3) + " s to " + number(to, 3) + " s (" +
           std::to_string(analyzer.frames()) + " frames at " + number(analyzer.fps(), 0) +
           " fps): " + std::to_string(general / 2) + " general and " + std::to_string(red / 2) +
           " red flashes; ";
    if (failing.empty()) {
        out += "no second has more than " + std::to_string(most) + "\n";
        return out;
    }
    out += std::to_string(failing.size()) + (failing.size() == 1 ? " second has" : " seconds have") +
           " more than " + std::to_string(most) + " in one second\n";
    out += "  second   general flashes   red flashes   worst period\n";
    for (const FlashSecond& s : failing) {
        char line[160];
        std::snprintf(line, sizeof line, "  %6lld   %15s   %11s   %.3f - %.3f s\n", (long long)s.second,
                      number(s.generalTransitions / 2.0, 1).c_str(),
                      number(s.redTransitions / 2.0, 1).c_str(), s.windowStart, s.windowEnd);
        out += line;
    }
    return out;
}

std::string formatFlashJson(const FlashAnalyzer& analyzer, const std::vector<FlashSecond>& failing,
                            const std::string& file, double from, double to) {
    const FlashRules& r = analyzer.rules();
    std::string out = "{\n";
    out += "  \"file\": " + jsonString(file) + ",\n";
    out += "  \"from\": " + number(from, 6) + ",\n  \"to\": " + number(to, 6) + ",\n";
    out += "  \"fps\": " + number(analyzer.fps(), 6) + ",\n";
    out += "  \"frames\": " + std::to_string(analyzer.frames()) + ",\n";
    out += "  \"rules\": {\"luminanceChange\": " + number(r.luminanceChange, 3) +
           ", \"darkerBelow\": " + number(r.darkerBelow, 3) + ", \"redChange\": " + number(r.redChange, 3) +
           ", \"saturatedRed\": " + number(r.saturatedRed, 3) + ", \"area\": " + number(r.area, 3) +
           ", \"maxFlashesPerSecond\": " + std::to_string(r.maxFlashesPerSecond) + "},\n";
    out += "  \"pass\": " + std::string(failing.empty() ? "true" : "false") + ",\n";
    out += "  \"failingSeconds\": [";
    for (size_t i = 0; i < failing.size(); ++i) {
        const FlashSecond& s = failing[i];
        // The comma goes before each entry but the first, since JSON allows none after the last.
        out += std::string(i ? "," : "") + "\n    {\"second\": " + std::to_string(s.second) +
               ", \"generalFlashes\": " + number(s.generalTransitions / 2.0, 1) +
               ", \"redFlashes\": " + number(s.redTransitions / 2.0, 1) + ", \"worstPeriod\": [" +
               number(s.windowStart, 6) + ", " + number(s.windowEnd, 6) + "]}";
    }
    out += failing.empty() ? "],\n" : "\n  ],\n";
    out += "  \"transitions\": [";
    const auto& ts = analyzer.transitions();
    for (size_t i = 0; i < ts.size(); ++i) {
        const FlashTransition& t = ts[i];
        out += std::string(i ? "," : "") + "\n    {\"kind\": \"" + flashKindName(t.kind) +
               "\", \"frame\": " + std::to_string(t.frame) + ", \"time\": " + number(t.time, 6) +
               ", \"direction\": " + std::to_string(t.direction) + ", \"area\": " + number(t.area, 4) + "}";
    }
    out += ts.empty() ? "]\n" : "\n  ]\n";
    out += "}\n";
    return out;
}

} // namespace lantern
