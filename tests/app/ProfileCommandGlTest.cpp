// `lantern profile` on a small scene with one deliberately costly
// operator: it comes first, in the table and in the JSON, by its scene
// text name or, for a data.bin, by decompile's name; the operators' own
// times add up to no more than the frame's; the measured classes draw the
// pictures the plain ones draw; SIGTERM ends it at a frame boundary with
// status 143.

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "CommandRunFixture.h"
#include "TestKit.h"
#include "app/OfflineRenderer.h"
#include "app/OperatorProfile.h"
#include "app/ProfileCommand.h"
#include "core/OperatorProfiler.h"
#include "loader/OperatorFactory.h"

namespace lantern {
namespace {

namespace fs = std::filesystem;

std::string costlyScene() {
    return (test::testData() / "profile-costly.yaml").string();
}

TEST(ProfileCommand, TheCostlyOperatorComesFirstAndOwnTimesStayWithinTheFrame) {
    std::string out, err;
    ASSERT_EQ(test::runLantern({"profile", costlyScene(), "--from", "0.5", "--to", "0.6", "--size", "160x90",
                                "--json", "--timing", "queries"},
                               &out, &err),
              0)
        << err;
    YAML::Node report = YAML::Load(out);
    EXPECT_EQ(report["frames"].as<int>(), 6);
    EXPECT_EQ(report["width"].as<int>(), 160);
    ASSERT_TRUE(report["glTimerQueries"].as<bool>()) << "llvmpipe has timer queries";
    const YAML::Node ops = report["operators"];
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0]["name"].as<std::string>(), "costly");
    EXPECT_EQ(ops[0]["type"].as<std::string>(), "fxPS2Blur");
    EXPECT_GT(ops[0]["item"].as<int>(), 0);

    double cpu = 0, gl = 0;
    for (const YAML::Node& op : ops) {
        const double self = op["cpuMs"].as<double>();
        EXPECT_NEAR(self, op["updateMs"].as<double>() + op["drawMs"].as<double>(), 1e-5);
        EXPECT_GE(op["inclusiveMs"].as<double>() + 1e-5, self) << op["name"].as<std::string>();
        EXPECT_NEAR(op["totalMs"].as<double>(), self + op["glMs"].as<double>(), 1e-5);
        cpu += self;
        gl += op["glMs"].as<double>();
    }
    EXPECT_GT(cpu, 0);
    EXPECT_GT(gl, 0);
    EXPECT_LE(cpu, report["frameCpuMs"].as<double>() + 1e-5);
    EXPECT_LE(gl, report["frameGlMs"].as<double>() + 1e-5);
    EXPECT_GT(report["topTenCpuShare"].as<double>(), 0);
    EXPECT_LE(report["topTenCpuShare"].as<double>(), 1 + 1e-9);
    // Nothing here is nested twice: the blur's draw and its input's
    // update are measured each time the frame asks for them.
    EXPECT_GT(ops[0]["callsPerFrame"].as<double>(), 0);
}

// On llvmpipe the default is synchronised: no GL column, and the own times,
// which hold the GL work, add up to most of the frame.
TEST(ProfileCommand, OnASoftwareRasteriserTimingIsSynchronisedAndOwnTimesFillTheFrame) {
    std::string out, err;
    ASSERT_EQ(test::runLantern(
                  {"profile", costlyScene(), "--from", "0.5", "--to", "0.6", "--size", "320x180", "--json"},
                  &out, &err),
              0)
        << err;
    YAML::Node report = YAML::Load(out);
    EXPECT_EQ(report["timing"].as<std::string>(), "synchronised");
    EXPECT_FALSE(report["glTimerQueries"].as<bool>());
    double own = 0;
    for (const YAML::Node& op : report["operators"])
        own += op["cpuMs"].as<double>();
    const double frame = report["frameCpuMs"].as<double>();
    EXPECT_LE(own, frame + 1e-5);
    EXPECT_GE(own, 0.5 * frame) << "the GL work is in the operators' own times";
    EXPECT_EQ(report["operators"][0]["name"].as<std::string>(), "costly");

    ASSERT_EQ(test::runLantern({"profile", costlyScene(), "--at", "0.5", "--size", "160x90"}, &out, &err), 0);
    EXPECT_NE(out.find("timing synchronised"), std::string::npos) << out;
}

TEST(ProfileCommand, ADataBinIsNamedAsDecompileNamesIt) {
    const fs::path bin =
        fs::temp_directory_path() / ("lantern-profile-" + std::to_string(::getpid()) + ".bin");
    ASSERT_EQ(test::runLantern({"compile", costlyScene(), "-o", bin.string()}), 0);
    std::string out, err;
    // Six frames: one frame's ranking can go to whichever operator meets a
    // stall of the rasteriser (a shader variant compiled on first use).
    ASSERT_EQ(test::runLantern(
                  {"profile", bin.string(), "--from", "0.5", "--to", "0.6", "--size", "160x90", "--top", "2"},
                  &out, &err),
              0)
        << err;
    fs::remove(bin);
    EXPECT_NE(out.find("6 frames from 0.500 s to 0.600 s, 160x90"), std::string::npos) << out;
    // The first row of the table, after its heading.
    const size_t heading = out.find("operator");
    ASSERT_NE(heading, std::string::npos);
    const size_t row = out.find("\n   1  ", heading);
    ASSERT_NE(row, std::string::npos) << out;
    const std::string first = out.substr(row, out.find('\n', row + 1) - row);
    EXPECT_NE(first.find("fxPS2Blur1"), std::string::npos) << first;
    EXPECT_NE(out.find(" more (--top 0 lists all)"), std::string::npos) << out;
    EXPECT_NE(out.find("top ten:"), std::string::npos);
}

// The measured classes draw what the plain ones draw, with a profiler
// listening or not.
TEST(ProfileCommand, MeasuredOperatorsDrawTheSamePictures) {
    RenderOptions options;
    options.file = costlyScene();
    options.width = 96;
    options.height = 54;
    std::vector<std::vector<uint8_t>> frames[2];
    for (int measured = 0; measured < 2; ++measured) {
        OfflineRenderer renderer;
        std::string error;
        setProfiledOperators(measured == 1);
        ASSERT_TRUE(renderer.open(options, error)) << error;
        setProfiledOperators(false);
        FrameProfiler profiler(false);
        if (measured) setOperatorProfiler(&profiler);
        for (float t : {0.0f, 0.5f, 0.75f}) {
            profiler.beginFrame();
            frames[measured].push_back(renderer.renderFrame(t));
            profiler.endFrame();
        }
        setOperatorProfiler(nullptr);
        EXPECT_EQ(profiler.tallies().empty(), measured == 0);
    }
    ASSERT_EQ(frames[0].size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(frames[0][i] == frames[1][i]) << "frame " << i;
    // Not a black picture: the blurred noise is grey-blue.
    const auto& last = frames[0][2];
    EXPECT_GT(*std::max_element(last.begin(), last.end()), 60);
}

// Profiles a long span and sends `signal` once profiling has begun; exits
// with the command's status.
[[noreturn]] void profileUntilSignalled(int signal) {
    std::thread([signal] {
        while (!operatorProfiler())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(::getpid(), signal);
    }).detach();
    std::exit(runProfileCommand({costlyScene(), "--from", "0", "--to", "900", "--size", "32x18"}));
}

TEST(ProfileCommand, SigtermStopsAtAFrameBoundaryWithStatus143) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(profileUntilSignalled(SIGTERM), testing::ExitedWithCode(143),
                "profile stopped by SIGTERM after [0-9]+ of 54000 frames");
}

} // namespace
} // namespace lantern
