// `lantern flashes` on generated scenes drawn on SDL's offscreen driver: a
// screen that turns black and white four times a second fails, with the
// seconds named in the table and in the JSON; twice a second passes; and
// the arguments.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CommandRunFixture.h"
#include "app/FlashesCommand.h"

using namespace lantern;

namespace {

namespace fs = std::filesystem;

fs::path tempFolder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("lantern-flashes-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A 3-second scene whose screen is cleared white for the first half of
// every period and black for the rest, and a grey square over a quarter
// of it that stays.
fs::path strobeScene(const std::string& name, double period) {
    const fs::path dir = tempFolder(name);
    const std::string half = std::to_string(period / 2), whole = std::to_string(period);
    const std::string channel =
        "{after: cycle, kind: hold, keys: [[0, 255], [" + half + ", 0], [" + whole + ", 255]]}";
    std::ofstream(dir / "strobe.yaml") << "operators:\n"
                                          "  - type: RenderTarget\n"
                                          "    name: screen\n"
                                          "    offscreen: 0\n"
                                          "    clearFlags: 3\n"
                                          "    clearColor: ["
                                       << channel << ", " << channel << ", " << channel
                                       << ", 255]\n"
                                          "tracks:\n"
                                          "  - clips:\n"
                                          "      - {target: screen, start: 0, end: 3}\n";
    return dir / "strobe.yaml";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FlashesCommand, FourHertzStrobeFailsTwoHertzPasses) {
    std::string out, err;
    const fs::path json = tempFolder("json") / "report.json";
    const fs::path fast = strobeScene("fast", 0.25);
    EXPECT_EQ(
        test::runLantern({"flashes", fast.string(), "--size", "64x36", "--json", json.string()}, &out, &err),
        1)
        << err;
    // Three seconds, each with eight changes (four flashes) at most, the
    // first one with seven.
    EXPECT_NE(out.find("3 seconds have more than 3 in one second"), std::string::npos) << out;
    EXPECT_NE(out.find("4.0"), std::string::npos) << out;
    const std::string report = readFile(json);
    EXPECT_NE(report.find("\"pass\": false"), std::string::npos) << report;
    EXPECT_NE(report.find("{\"second\": 1, \"generalFlashes\": 4.0, \"redFlashes\": 0.0"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\"frames\": 180"), std::string::npos) << report;

    const fs::path slow = strobeScene("slow", 0.5);
    EXPECT_EQ(test::runLantern({"flashes", slow.string(), "--size", "64x36"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("no second has more than 3"), std::string::npos) << out;
    // The changes are seen: a flash a half second, 5 in 3 s (the first
    // frame is white, so the first change is to black).
    EXPECT_NE(out.find(": 5 general and 0 red flashes"), std::string::npos) << out;

    // JSON on stdout, and a span: from 1 s to 2 s of the fast strobe is
    // one failing second.
    EXPECT_EQ(test::runLantern(
                  {"flashes", fast.string(), "--size", "32x18", "--from", "1", "--to", "2.5", "--json", "-"},
                  &out, &err),
              1)
        << err;
    EXPECT_EQ(out.rfind("{\n", 0), 0u) << out;
    EXPECT_NE(out.find("\"from\": 1.000000"), std::string::npos) << out;
    EXPECT_NE(out.find("{\"second\": 2,"), std::string::npos) << out;
}

TEST(FlashesCommand, Arguments) {
    FlashesOptions o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(parseFlashesArguments({"demo"}, o, help, error)) << error;
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 180);
    EXPECT_FALSE(o.to);
    ASSERT_TRUE(parseFlashesArguments({"--from", "80", "demo", "--to", "128", "--size", "160x90", "--fps",
                                       "50", "--json", "r.json", "--no-music", "--quality", "0"},
                                      o, help, error))
        << error;
    EXPECT_EQ(o.from, 80);
    EXPECT_EQ(o.to, 128.0);
    EXPECT_EQ(o.width, 160);
    EXPECT_EQ(o.fps, 50);
    EXPECT_EQ(o.json, "r.json");
    EXPECT_TRUE(o.noMusic);
    EXPECT_EQ(o.quality, 0);

    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{}, "which demo? give FILE"},
        {{"demo", "--to", "2", "--from", "3"}, "--to must lie after --from"},
        {{"demo", "--fps", "0"}, "--fps wants frames per second above 0 and up to 1000, not '0'"},
        {{"demo", "--fps", "0.5"}, "--fps wants frames per second from 1 to 1000 for a flash check"},
        {{"demo", "--size", "big"}, "--size wants WxH, for example 1280x720, not 'big'"},
        {{"demo", "--from", "-1"}, "--from wants seconds from 0 on, not '-1'"},
        {{"demo", "--json"}, "--json needs a value"},
        {{"demo", "--quality", "5"}, "--quality wants 0 to 4, not '5'"},
        {{"demo", "--music", "m.mp3", "--no-music"}, "--music and --no-music exclude each other"},
        {{"demo", "--out", "x"}, "unknown option --out"},
    };
    for (const Case& c : cases) {
        FlashesOptions options;
        EXPECT_FALSE(parseFlashesArguments(c.args, options, help, error));
        EXPECT_EQ(error, c.error);
    }

    std::string out, err;
    EXPECT_EQ(test::runLantern({"flashes", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("usage: lantern flashes FILE"), std::string::npos);
    EXPECT_EQ(test::runLantern({"flashes"}, &out, &err), 2);
    EXPECT_NE(err.find("lantern: flashes: which demo? give FILE"), std::string::npos) << err;
    EXPECT_EQ(test::runLantern({"flashes", "/nonexistent/demo.yaml"}, &out, &err), 1);
    EXPECT_NE(err.find("lantern: flashes: "), std::string::npos) << err;
}

} // namespace
