// Stepping frames without drawing them, and putting back what the operators
// that remember earlier frames hold (what a backward seek of the player
// does): from a state captured at a frame, the frames after it give the
// same values, bit for bit, as the first time through.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../support/GlFixture.h"
#include "Operators/Array/ArrayOperators.h"
#include "TestKit.h"
#include "app/FrameWarmUp.h"
#include "app/SceneInput.h"
#include "loader/SceneLoader.h"
#include "platform/AudioStream.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

// A Pid steered by the spectrum's level and a ring FIFO of the level, read
// by a drawn layer's colour.
const char* const kScene = R"(operators:
  - type: ArrayFFT
    name: spectrum
    children:
      - {type: ArrayConstant, name: samples, count: 256}
  - {type: FloatOperator, name: unbound}
  - {type: Sum, name: level, indexRange: [1, 128]}
  - {type: ArrayFIFO, name: history, length: 8, mode: 1}
  - {type: Pid, name: follower, proportional: 0, integral: 3, children: [GlobalTime]}
  - type: Float4Adapter
    name: tint
    children:
      - {type: Clamp, name: limited, lower: 0, upper: 255}
      - {type: Sum, name: recent, indexRange: [0, 8]}
      - {type: FloatOperator, value: 0}
      - {type: FloatOperator, value: 255}
  - type: Layer2D
    name: square
    scale: [0.5, 0.5]
    color: {ref: tint}
tracks:
  - clips:
      - {target: square, start: 0, end: 10}
connections:
  - {source: spectrum, target: level}
  - {source: level, target: history}
  - {source: level, target: follower, position: 0}
  - {source: history, target: recent}
  - {source: follower, target: limited}
settings:
  samples: unbound
  aspectRatio: unbound
  msLinear: unbound
  quality: unbound
  vertexTextures: unbound
  audioTarget: samples
)";

// Three seconds of a rising tone whose loudness swells and fades.
std::vector<float> sweep() {
    std::vector<float> s;
    const int frames = 3 * 44100;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        phase += 2 * M_PI * (200 + 1500 * t) / 44100.0;
        const float v = float(0.4 * (0.55 + 0.45 * std::sin(2 * M_PI * 2.5 * t)) * std::sin(phase));
        s.push_back(v);
        s.push_back(v);
    }
    return s;
}

struct Values {
    float pid;
    std::vector<float> fifo;
    bool operator==(const Values&) const = default;
};

class FrameWarmUpTest : public test::GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        dir = test::sharedScratchFolder("warmup");
        std::ofstream(dir / "scene.yaml") << kScene;
        SceneInput input = readSceneInput((dir / "scene.yaml").string());
        LoadOptions load;
        load.settings.width = load.settings.height = kWindow;
        demo = loadDemo(input.compressed, load);
        receiver = dynamic_cast<ArrayOperator*>(demo->audioTarget);
        pid = dynamic_cast<Pid*>(demo->item(input.names.at("follower")));
        fifo = dynamic_cast<ArrayFIFO*>(demo->item(input.names.at("history")));
        ASSERT_TRUE(receiver && pid && fifo);
        ASSERT_TRUE(stream.openSamples(sweep()));
        feed.open(&stream);
    }
    void TearDown() override {
        demo.reset();
        fs::remove_all(dir);
        GlFixture::TearDown();
    }

    // Frames [first, end) at 20 fps, with what each left behind; at frame
    // `keepAt` the whole state is captured into `kept`.
    std::vector<Values> run(int64_t first, int64_t end, int64_t keepAt = -1,
                            std::optional<FrameState>* kept = nullptr) {
        std::vector<Values> out;
        const WarmUpResult w = warmUp(
            stepper, first, end, 20, [this](float t) { feed.apply(receiver, t); }, 0,
            [&](int64_t k) {
                const FloatArray& a = fifo->getArray();
                out.push_back({pid->history().value, std::vector<float>(a.data(), a.data() + a.count())});
                if (k == keepAt) *kept = FrameState::capture(*demo, receiver, feed.appliedSync());
                return true;
            });
        EXPECT_TRUE(w.complete);
        EXPECT_EQ(w.frames, end - first);
        return out;
    }
    void restore(const FrameState& state) {
        state.restore();
        feed.setAppliedSync(state.appliedSync());
    }

    fs::path dir;
    std::unique_ptr<Demo> demo;
    ArrayOperator* receiver = nullptr;
    Pid* pid = nullptr;
    ArrayFIFO* fifo = nullptr;
    AudioStream stream;
    SampleWindowFeed feed;
    FrameStepper stepper;
};

TEST_F(FrameWarmUpTest, FromARestoredStateTheFramesRepeatBitForBit) {
    const std::optional<FrameState> loaded = FrameState::capture(*demo, receiver, -1);
    std::optional<FrameState> atTen;
    const std::vector<Values> first = run(0, 50, 10, &atTen);
    ASSERT_TRUE(atTen);

    // The history moves: the Pid follows the swelling level, and the ring
    // has been written all round.
    EXPECT_NE(first[20].pid, first[30].pid);
    EXPECT_NE(first[30].pid, first[40].pid);
    EXPECT_NE(first[49].fifo, first[40].fifo);
    for (float v : first[49].fifo)
        EXPECT_GT(v, 0.0f);

    // Back to frame 10 (after frame 49 was drawn), then on again.
    restore(*atTen);
    const std::vector<Values> again = run(11, 50);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i] == first[11 + i]) << "frame " << 11 + i;

    // Back to the state loading left, then from frame 0.
    restore(*loaded);
    const std::vector<Values> fromStart = run(0, 50);
    for (size_t i = 0; i < fromStart.size(); ++i)
        EXPECT_TRUE(fromStart[i] == first[i]) << "frame " << i;
}

TEST_F(FrameWarmUpTest, ASeekStepsFromTheNearestStateKeptWhilePlaying) {
    // Kept every half second (ten frames at 20 fps), as the player keeps
    // them after each frame it draws.
    SeekSnapshots kept(0.5);
    std::vector<Values> first;
    warmUp(
        stepper, 0, 50, 20, [this](float t) { feed.apply(receiver, t); }, 0,
        [&](int64_t k) {
            const FloatArray& a = fifo->getArray();
            first.push_back({pid->history().value, std::vector<float>(a.data(), a.data() + a.count())});
            kept.noteFrame(gridFrameTime(k, 20), *demo, receiver, feed.appliedSync());
            return true;
        });
    ASSERT_EQ(kept.count(), 5u);

    // Back to 1.75 s: the state after frame 30 (1.5 s) is the nearest.
    const SeekSnapshots::Snapshot* from = kept.before(1.75);
    ASSERT_TRUE(from);
    EXPECT_EQ(from->time, gridFrameTime(30, 20));
    EXPECT_EQ(kept.before(0.0), nullptr);
    restore(from->state);
    const std::vector<Values> again = run(31, 50);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i] == first[31 + i]) << "frame " << 31 + i;

    // Over the memory bound the interval doubles and every other state goes.
    const size_t one = kept.before(0.1)->state.bytes();
    SeekSnapshots bounded(0.5, one * 3 + one / 2);
    for (int64_t k = 0; k < 50; ++k)
        bounded.noteFrame(gridFrameTime(k, 20), *demo, receiver, feed.appliedSync());
    EXPECT_LE(bounded.bytes(), one * 3 + one / 2);
    EXPECT_EQ(bounded.interval(), 1.0);
    EXPECT_EQ(bounded.count(), 3u); // 0, 1 and 2 s
    EXPECT_EQ(bounded.before(1.75)->time, gridFrameTime(20, 20));
}

// An audio target of no elements takes every window all the same, so what
// reads it recomputes on each one.
TEST_F(FrameWarmUpTest, AnEmptyAudioTargetStillInvalidatesWhatReadsIt) {
    std::ofstream(dir / "empty.yaml") << R"(operators:
  - {type: ArrayConstant, name: samples, count: 0}
  - {type: Sum, name: level, indexRange: [0, 1]}
  - {type: FloatOperator, name: unbound}
connections:
  - {source: samples, target: level}
settings: {samples: unbound, aspectRatio: unbound, msLinear: unbound, quality: unbound,
           vertexTextures: unbound, audioTarget: samples}
)";
    SceneInput input = readSceneInput((dir / "empty.yaml").string());
    demo.reset();
    LoadOptions load;
    load.settings.width = load.settings.height = kWindow;
    demo = loadDemo(input.compressed, load);
    auto* empty = dynamic_cast<ArrayOperator*>(demo->audioTarget);
    Operator* level = demo->item(input.names.at("level"));
    ASSERT_TRUE(empty && level);
    ASSERT_EQ(empty->getCount(), 0);
    feed.open(&stream);
    for (float t : {0.1f, 0.2f}) {
        level->update();
        ASSERT_FALSE(level->isDirty());
        EXPECT_TRUE(feed.apply(empty, t)) << t;
        EXPECT_TRUE(level->isDirty()) << t;
        EXPECT_FALSE(empty->isDirty());
    }
}

TEST_F(FrameWarmUpTest, ABudgetStopsTheWarmUp) {
    // A budget already spent after the first frame: one frame, incomplete.
    const WarmUpResult w = warmUp(
        stepper, 0, 40, 20, [this](float t) { feed.apply(receiver, t); }, 1e-9);
    EXPECT_FALSE(w.complete);
    EXPECT_LT(w.frames, 40);
}

} // namespace
} // namespace lantern
