// The profiler's bookkeeping on a fake clock (own time exclusive of the
// calls an operator makes, inclusive time counted once through nesting,
// nothing counted outside frames), the report (order, shares, JSON), and
// the usage errors of `lantern profile`.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "CommandRunFixture.h"
#include "app/OperatorProfile.h"
#include "app/ProfileCommand.h"

namespace lantern {
namespace {

// Time in nanoseconds that moves only when a test or one of its operators adds to it, so the
// expected durations are exact.
int64_t fakeNow = 0;
int64_t fakeClock() {
    return fakeNow;
}

// Spends `before` ns, pulls every input, spends `after` ns; with
// `selfCalls`, calls its own update once more from inside (as operators
// that update themselves before drawing do).
class Tick : public Operator {
  public:
    Tick(int64_t before, int64_t after) : before_(before), after_(after) {}
    void update() override {
        fakeNow += before_;
        for (int32_t i = 0; i < inputs.size(); ++i)
            inputs[i]->update();
        fakeNow += after_;
        // The count drops before the call, which ends the recursion: selfCalls = 2 gives three
        // runs. The call is virtual, so on a Profiled<Tick> it passes through the measuring
        // wrapper again.
        if (selfCalls > 0) {
            --selfCalls;
            update();
        }
    }
    int selfCalls = 0;

  private:
    int64_t before_, after_;
};

class ProfilerTest : public testing::Test {
  protected:
    void SetUp() override {
        // Starting away from 0 lets a clock reading mistaken for a duration show up in the sums.
        fakeNow = 1000;
        setOperatorProfiler(&profiler);
    }
    // The installed pointer is shared by all measured operators and must be cleared before the
    // fixture's profiler is destroyed, or a later update would reach a dead object.
    void TearDown() override { setOperatorProfiler(nullptr); }
    // at() throws for an operator that was never tallied, so a missing entry fails the test
    // instead of reading as zeros.
    const OperatorTally& tally(const Operator& op) { return profiler.tallies().at(&op); }

    FrameProfiler profiler{false, fakeClock};
};

TEST_F(ProfilerTest, OwnTimeExcludesTheInputsItPulledAndInclusiveTimeKeepsThem) {
    Profiled<Tick> parent(3, 2), child(10, 0), grandchild(0, 7);
    parent.addInput(&child);
    child.addInput(&grandchild);
    profiler.beginFrame();
    fakeNow += 4; // frame code outside every operator
    parent.update();
    profiler.endFrame();

    // The clock runs 4 (frame), 3 (parent), 10 (child), 7 (grandchild), 2 (parent). The parent's
    // own time is 3 + 2 = 5, and its inclusive time adds the child's 17 to give 22.
    EXPECT_EQ(tally(parent).updateSelf, 5);
    EXPECT_EQ(tally(child).updateSelf, 10);
    EXPECT_EQ(tally(grandchild).updateSelf, 7);
    EXPECT_EQ(tally(parent).inclusive, 22);
    EXPECT_EQ(tally(child).inclusive, 17);
    EXPECT_EQ(tally(parent).drawSelf, 0);
    // The 22 ns of the parent's call and the 4 ns spent before it, which belong to no operator.
    EXPECT_EQ(profiler.frameCpu(), 26);
    EXPECT_EQ(profiler.frames(), 1);
}

TEST_F(ProfilerTest, ACallNestedInTheSameOperatorCountsItsTimeOnce) {
    Profiled<Tick> op(2, 1);
    op.selfCalls = 2;
    profiler.beginFrame();
    op.update();
    profiler.endFrame();
    // Three runs of 2 + 1 ns make 9. The nested calls span 9, 6 and 3 ns, so adding up every
    // call's span would give 18; only the outermost one may count as inclusive.
    EXPECT_EQ(tally(op).calls, 3);
    EXPECT_EQ(tally(op).updateSelf, 9);
    EXPECT_EQ(tally(op).inclusive, 9);
    // Back at 0 once each of the three entries has been matched by its exit.
    EXPECT_EQ(tally(op).depth, 0);
}

TEST_F(ProfilerTest, NothingIsCountedOutsideFramesOrWithoutAProfiler) {
    Profiled<Tick> op(5, 0);
    op.update(); // before the first frame, e.g. while loading
    // Taken out before beginFrame, so the second update runs inside a frame but with no profiler
    // installed, the opposite of the first one.
    setOperatorProfiler(nullptr);
    profiler.beginFrame();
    op.update(); // measured class, but nobody listening
    profiler.endFrame();
    EXPECT_TRUE(profiler.tallies().empty());
    EXPECT_EQ(fakeNow, 1010); // both calls still ran
}

// GL work runs on its own after the call that issued it; without a finish
// the clock charges it to whoever waits for it later.
int64_t pendingGl = 0;
// Moves the outstanding GL time onto the clock and clears it, so that the work is paid for once,
// by whoever waits first.
void finishGl() {
    fakeNow += pendingGl;
    pendingGl = 0;
}

class IssuesGl : public Operator {
  public:
    IssuesGl(int64_t cpu, int64_t gl) : cpu_(cpu), gl_(gl) {}
    void update() override {
        fakeNow += cpu_;
        // Goes to the pending sum, not the clock: issuing GL work costs the caller nothing yet. It
        // happens before the inputs are pulled, so an input's call begins with this operator's
        // work still outstanding.
        pendingGl += gl_;
        for (int32_t i = 0; i < inputs.size(); ++i)
            inputs[i]->update();
        if (waits) finishGl(); // reads back a result: waits for all GL work
    }
    bool waits = false;

  private:
    int64_t cpu_, gl_;
};

TEST(FrameProfilerTiming, SynchronisedChargesGlWorkToTheOperatorThatIssuedIt) {
    for (ProfileTiming timing : {ProfileTiming::CpuOnly, ProfileTiming::Synchronised}) {
        // Both globals are reset because the loop runs the same scene twice, once for each timing.
        fakeNow = 1000;
        pendingGl = 0;
        FrameProfiler profiler(timing, fakeClock, finishGl);
        setOperatorProfiler(&profiler);
        Profiled<IssuesGl> reader(1, 0), effect(2, 30), scene(3, 50);
        reader.addInput(&effect);
        effect.addInput(&scene);
        reader.waits = true;
        profiler.beginFrame();
        reader.update();
        profiler.endFrame();
        // The profiler lives only for this pass of the loop, so it is uninstalled here; its
        // tallies can still be read.
        setOperatorProfiler(nullptr);
        const auto self = [&](const Operator& op) { return profiler.tallies().at(&op).updateSelf; };
        // CPU time 1 + 2 + 3 and GL time 30 + 50 make 86 in both modes. The timing changes who is
        // charged, not the sum.
        EXPECT_EQ(profiler.frameCpu(), 86) << profileTimingName(timing);
        EXPECT_EQ(self(reader) + self(effect) + self(scene), 86) << "own times add up to the frame";
        if (timing == ProfileTiming::Synchronised) {
            // 3 ns of CPU and its own 50 of GL. The effect's 30 must already be finished when the
            // scene's call begins, or they would land here and make 83.
            EXPECT_EQ(self(scene), 53);
            EXPECT_EQ(self(effect), 32);
            EXPECT_EQ(self(reader), 1);
        } else {
            // Its own 1 ns and the 80 of GL work that the effect and the scene left pending.
            EXPECT_EQ(self(reader), 81) << "the reader waited for everyone's GL work";
        }
    }
}

TEST_F(ProfilerTest, TheReportSortsByTotalNamesOperatorsAndSharesTheTopTen) {
    // Held by pointer, since names and tallies are keyed by operator address, which must not
    // change as the vector grows.
    std::vector<std::unique_ptr<Profiled<Tick>>> ops;
    std::unordered_map<const Operator*, OperatorIdentity> names;
    profiler.beginFrame();
    for (int i = 0; i < 12; ++i) {
        ops.push_back(std::make_unique<Profiled<Tick>>((i + 1) * 1000000, 0)); // i + 1 ms
        ops.back()->update();
        // The operator with i = 5, the one of 6 ms, gets no identity. In descending order of time
        // it lands in row 6.
        if (i != 5) names[ops.back().get()] = {i == 11 ? "say \"hi\"\n" : "op" + std::to_string(i), i + 1};
    }
    // The operators take 1 + 2 + ... + 12 = 78 ms.
    fakeNow += 22000000; // 22 ms outside the operators: 100 ms in all
    profiler.endFrame();

    ProfileReport report;
    summariseProfile(profiler, names, report);
    ASSERT_EQ(report.rows.size(), 12u);
    // The quotes and the newline in this name have to survive the JSON output, which is parsed
    // back below.
    EXPECT_EQ(report.rows[0].name, "say \"hi\"\n");
    EXPECT_EQ(report.rows[0].item, 12);
    EXPECT_DOUBLE_EQ(report.rows[0].cpuMs, 12.0);
    EXPECT_EQ(report.rows[1].name, "op10");
    EXPECT_EQ(report.rows[6].name, ""); // no identity: shown without a name
    EXPECT_EQ(report.rows[6].item, 0);
    EXPECT_DOUBLE_EQ(report.frameCpuMs, 100.0);
    // With a single frame the median is that frame's own time.
    EXPECT_DOUBLE_EQ(report.frameCpuMedianMs, 100.0);
    // 12 + 11 + ... + 3 of 100 ms.
    EXPECT_NEAR(report.topTenCpuShare, 0.75, 1e-12);
    EXPECT_FALSE(report.gl);

    const std::string text = formatProfileText(report, 3);
    EXPECT_NE(text.find("op10"), std::string::npos);
    // The three rows are those of 12, 11 and 10 ms, so op8 with its 9 ms is the first one left
    // out. The other nine are summed up as "9 more".
    EXPECT_EQ(text.find("op8 "), std::string::npos) << "only three rows";
    EXPECT_NE(text.find("9 more"), std::string::npos);
    EXPECT_NE(text.find("GL time not measured"), std::string::npos);
    EXPECT_NE(text.find("75.0 %"), std::string::npos);

    // The YAML parser can read the report because JSON of this kind is also valid YAML.
    YAML::Node json = YAML::Load(formatProfileJson(report));
    EXPECT_EQ(json["operators"].size(), 12u);
    EXPECT_EQ(json["operators"][0]["name"].as<std::string>(), "say \"hi\"\n");
    EXPECT_DOUBLE_EQ(json["operators"][0]["cpuMs"].as<double>(), 12.0);
    // GL time that was not measured is written as null, so a reader cannot take it for a measured
    // 0.
    EXPECT_TRUE(json["operators"][0]["glMs"].IsNull());
    EXPECT_TRUE(json["frameGlMs"].IsNull());
    EXPECT_FALSE(json["glTimerQueries"].as<bool>());
}

TEST(ProfileArguments, UsageErrorsExitWithStatusTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "give FILE"},
        {{"a.yaml", "b.yaml"}, "more than one FILE"},
        {{"a.yaml", "--at", "1", "--from", "0", "--to", "2"}, "without --from and --to"},
        {{"a.yaml", "--from", "1"}, "--from and --to go together"},
        {{"a.yaml", "--from", "2", "--to", "1"}, "--to must lie after --from"},
        {{"a.yaml", "--at", "-1"}, "seconds from 0 on"},
        {{"a.yaml", "--at"}, "--at needs a value"},
        {{"a.yaml", "--size", "640"}, "--size wants WxH"},
        {{"a.yaml", "--fps", "0"}, "--fps wants"},
        {{"a.yaml", "--top", "x"}, "--top wants"},
        {{"a.yaml", "--jsn"}, "unknown option --jsn"},
    };
    // Each case must give status 2, its own message and the usage line on stderr, and leave stdout
    // empty so that a mistake never looks like a report.
    for (const Case& c : cases) {
        std::vector<std::string> args{"profile"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out, err;
        EXPECT_EQ(test::runLantern(args, &out, &err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("usage: lantern profile"), std::string::npos);
        EXPECT_TRUE(out.empty());
    }
    std::string out;
    // Help that was asked for is no error: it goes to stdout with status 0.
    EXPECT_EQ(test::runLantern({"profile", "--help"}, &out), 0);
    EXPECT_NE(out.find("--json"), std::string::npos);
}

TEST(ProfileArguments, TheSpanAndOptionsAreRead) {
    ProfileOptions options;
    bool help = false;
    std::string error;
    // An assertion, because from and to are dereferenced below and hold values only if the parse
    // succeeded.
    ASSERT_TRUE(parseProfileArguments(
        {"s.yaml", "--from", "20", "--to", "21", "--size", "640x360", "--json", "--top", "0", "--fps", "30"},
        options, help, error))
        << error;
    EXPECT_EQ(options.file, "s.yaml");
    EXPECT_EQ(*options.from, 20);
    EXPECT_EQ(*options.to, 21);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_TRUE(options.json);
    EXPECT_EQ(options.top, 0u);
    EXPECT_EQ(options.fps, 30);
    // Stays empty when a span is given, as --at and --from/--to exclude each other.
    EXPECT_FALSE(options.at);
    EXPECT_FALSE(options.timing) << "chosen from the GL when not given";

    for (auto [text, timing] : {std::pair{"sync", ProfileTiming::Synchronised},
                                std::pair{"queries", ProfileTiming::TimerQueries}}) {
        // Fresh options on each pass, so a timing left from the pass before cannot hide one that
        // was not read.
        ProfileOptions o;
        ASSERT_TRUE(parseProfileArguments({"s.yaml", "--timing", text}, o, help, error)) << error;
        EXPECT_EQ(o.timing, timing);
    }
    ProfileOptions poor;
    ASSERT_TRUE(parseProfileArguments({"s.yaml", "--quality", "0"}, poor, help, error)) << error;
    // 0 is an accepted level, and it differs from the default of 2, so the option was really read.
    EXPECT_EQ(poor.quality, 0);
    EXPECT_EQ(options.quality, 2) << "Medium unless given";
    EXPECT_FALSE(parseProfileArguments({"s.yaml", "--quality", "5"}, poor, help, error));
    ProfileOptions o;
    EXPECT_FALSE(parseProfileArguments({"s.yaml", "--timing", "fast"}, o, help, error));
    EXPECT_NE(error.find("--timing wants sync or queries"), std::string::npos) << error;
}

} // namespace
} // namespace lantern
