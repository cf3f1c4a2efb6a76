// `lantern eval --gl-state NODE`: the GL state a scene node sees in each
// pass of the frame, on the bundled scene3d demo (a fog over a point light
// and a shadow-casting spot light over the node `things`).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "CommandRunFixture.h"

using lantern::test::runLantern;

namespace {

namespace fs = std::filesystem;

std::string scene3d() {
    const char* dir = std::getenv("LANTERN_TEST_DATA");
    return (fs::path(dir ? dir : "../data") / ".." / ".." / "examples" / "scene3d" / "scene3d.yaml").string();
}

// The printed blocks: the header line and each entry by name.
struct Block {
    std::string header;
    std::map<std::string, std::string> values;
};

std::vector<Block> blocks(const std::string& out) {
    std::vector<Block> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.rfind("  ", 0) != 0) {
            result.push_back({line, {}});
            continue;
        }
        if (result.empty()) continue;
        const size_t cut = line.rfind(' ');
        if (line.find("active target") == 2)
            result.back().values["active target"] = line.substr(std::string("  active target ").size());
        else
            result.back().values[line.substr(2, cut - 2)] = line.substr(cut + 1);
    }
    return result;
}

TEST(EvalGlState, TheNodeSeesTheSetupShadowAndDrawPassesItsParentsSet) {
    std::string out, err;
    ASSERT_EQ(
        runLantern({"eval", scene3d(), "--gl-state", "things", "--at", "2", "--size", "64x36"}, &out, &err),
        0)
        << err;
    const std::vector<Block> seen = blocks(out);
    ASSERT_EQ(seen.size(), 3u) << out;
    EXPECT_EQ(seen[0].header, "pass 0 (setup), draw 1 of 3");
    EXPECT_EQ(seen[1].header, "pass 1 (shadow), draw 2 of 3");
    EXPECT_EQ(seen[2].header, "pass 2 (draw), draw 3 of 3");

    // The image: into the demo's screen target at the window's size, lit
    // by both lights and fogged (linear fog from 9 to 30).
    const Block& draw = seen[2];
    EXPECT_EQ(draw.values.at("active target"), "item 1 (screen)");
    EXPECT_EQ(draw.values.at("viewport[2]"), "64");
    EXPECT_EQ(draw.values.at("viewport[3]"), "36");
    EXPECT_EQ(draw.values.at("lighting"), "1");
    EXPECT_EQ(draw.values.at("light 0"), "1");
    EXPECT_EQ(draw.values.at("light 1"), "1");
    EXPECT_EQ(draw.values.at("light 2"), "0");
    EXPECT_EQ(draw.values.at("fog"), "1");
    EXPECT_EQ(draw.values.at("fog mode"), "9729"); // GL_LINEAR
    EXPECT_EQ(draw.values.at("fog start[0]"), "9");
    EXPECT_EQ(draw.values.at("fog end[0]"), "30");
    EXPECT_EQ(draw.values.at("polygon offset fill"), "0");

    // The spot light's depth pass: its own 1024 x 1024 target, offset
    // polygons, no lighting, no fog.
    const Block& shadow = seen[1];
    EXPECT_EQ(shadow.values.at("active target"), "a target of the operators' own");
    EXPECT_NE(shadow.values.at("framebuffer"), "0");
    EXPECT_EQ(shadow.values.at("viewport[2]"), "1024");
    EXPECT_EQ(shadow.values.at("polygon offset fill"), "1");
    EXPECT_EQ(shadow.values.at("lighting"), "0");
    EXPECT_EQ(shadow.values.at("fog"), "0");

    // Setup: the lights are taken, the fog is not on yet.
    EXPECT_EQ(seen[0].values.at("fog"), "0");
    EXPECT_EQ(seen[0].values.at("active target"), "item 1 (screen)");
}

TEST(EvalGlState, WhatCannotBeWatchedIsRefused) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--gl-state", "screen"}, 1, "is no scene node"},
        {{"--gl-state", "things", "--at", "20"}, 1, "is not drawn in the frame at 20 s"},
        {{"--gl-state", "nosuch"}, 1, "no operator of the main section is named 'nosuch'"},
        {{"--gl-state", "things", "--out", "x.png"}, 2, "usage: lantern eval"},
        {{"--gl-state", "things", "--name", "world"}, 2, "usage: lantern eval"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"eval", scene3d(), "--size", "32x18"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out, err;
        EXPECT_EQ(runLantern(args, &out, &err), c.status) << c.mentions;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
}

} // namespace
