// The options play, render and profile share are read by one table: the
// same value gives the same field and the same refusal in each command.

#include <gtest/gtest.h>

#include "app/CommandOptions.h"
#include "app/Driver.h"
#include "app/PlayCommand.h"
#include "app/ProfileCommand.h"
#include "app/RenderArguments.h"

using namespace lantern;

namespace {

// The error each command gives for `args` (empty when it parses).
std::string playError(std::vector<std::string> args) {
    // Returns an empty string for success, so a case that should be refused but parses shows up as
    // a mismatch with the expected message. The demo name goes in front because the options under
    // test follow a positional argument.
    PlayOptions o;
    bool help;
    std::string error;
    args.insert(args.begin(), "demo");
    return parsePlayArguments(args, o, help, error) ? "" : error;
}
std::string renderError(std::vector<std::string> args) {
    RenderOptions o;
    bool help;
    std::string error;
    // Render gets an output file besides the demo name, which leaves the option under test as the
    // only thing to object to.
    args.insert(args.begin(), {"demo", "--out", "x.mp4"});
    return parseRenderArguments(args, o, help, error) ? "" : error;
}
std::string profileError(std::vector<std::string> args) {
    ProfileOptions o;
    bool help;
    std::string error;
    args.insert(args.begin(), "demo");
    return parseProfileArguments(args, o, help, error) ? "" : error;
}

TEST(CommandOptions, ASharedOptionIsRefusedInTheSameWordsByEveryCommandTakingIt) {
    // A false flag means that the command is not asked about this option. It does not check that
    // the command refuses it.
    struct Case {
        std::vector<std::string> args;
        const char* error;
        bool play, render, profile;
    };
    // Several cases sit just outside a range: 0 for --fps, 5 for --quality, and 3 between the
    // permitted sample counts. The nan case matters because every ordering comparison with nan is
    // false, so a plain test for less than 0 would let it through. An option that comes last
    // without its value has a message of its own.
    const Case cases[] = {
        {{"--size", "0x10"}, "--size wants WxH, for example 1280x720, not '0x10'", true, true, true},
        {{"--size"}, "--size needs a value", true, true, true},
        {{"--fps", "0"}, "--fps wants frames per second above 0 and up to 1000, not '0'", false, true, true},
        {{"--from", "-1", "--to", "2"}, "--from wants seconds from 0 on, not '-1'", false, true, true},
        {{"--at", "nan"}, "--at wants seconds from 0 on, not 'nan'", false, true, true},
        {{"--quality", "5"}, "--quality wants 0 to 4, not '5'", true, true, false},
        {{"--samples", "3"}, "--samples wants 0, 2 or 4, not '3'", true, true, false},
        {{"--aspect", "16:0"}, "--aspect wants W:H or a positive number, not '16:0'", true, true, false},
        {{"--music"}, "--music needs a value", true, true, false},
        {{"--nope"}, "unknown option --nope", true, true, true},
    };
    for (const Case& c : cases) {
        // Names the option in a failure, since all cases share the same three checks.
        SCOPED_TRACE(c.args[0]);
        if (c.play) {
            EXPECT_EQ(playError(c.args), c.error);
        }
        if (c.render) {
            EXPECT_EQ(renderError(c.args), c.error);
        }
        if (c.profile) {
            EXPECT_EQ(profileError(c.args), c.error);
        }
    }
}

TEST(CommandOptions, SharedOptionsLandInEachCommandsFields) {
    bool help;
    std::string error;
    PlayOptions play;
    // The parses are asserted, not just expected, because the field checks below mean nothing
    // after a refusal.
    ASSERT_TRUE(
        parsePlayArguments({"demo", "--size", "640x360", "--music", "m.mp3", "--stats"}, play, help, error))
        << error;
    RenderOptions render;
    ASSERT_TRUE(parseRenderArguments({"demo", "-o", "x.mp4", "--size", "640x360", "--music", "m.mp3",
                                      "--stats", "--fps", "30", "--from", "1.5", "--to", "2"},
                                     render, help, error))
        << error;
    ProfileOptions profile;
    ASSERT_TRUE(parseProfileArguments(
        {"demo", "--size", "640x360", "--fps", "30", "--from", "1.5", "--to", "2"}, profile, help, error))
        << error;
    EXPECT_EQ(play.settings.width, 640);
    EXPECT_EQ(play.settings.height, 360);
    EXPECT_EQ(render.width, 640);
    EXPECT_EQ(profile.height, 360);
    EXPECT_EQ(play.musicPath, "m.mp3");
    EXPECT_EQ(render.music, "m.mp3");
    EXPECT_TRUE(play.stats && render.stats);
    EXPECT_EQ(render.fps, 30);
    EXPECT_EQ(profile.fps, 30);
    // 1.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(render.from, 1.5);
    EXPECT_EQ(profile.from, 1.5);
    EXPECT_EQ(render.out, "x.mp4");
    // The optionals stay empty when their option is absent, which keeps "not given" distinct from
    // a given value, including 0.
    EXPECT_FALSE(render.quality.has_value());
    EXPECT_FALSE(render.aspectRatio.has_value());
    ASSERT_TRUE(parseRenderArguments(
        {"demo", "-o", "x.mp4", "--quality", "4", "--samples", "0", "--aspect", "16:9"}, render, help, error))
        << error;
    EXPECT_EQ(render.quality, 4);
    EXPECT_EQ(render.samples, 0);
    ASSERT_TRUE(render.aspectRatio.has_value());
    // This comparison is exact too: the parsed ratio has to equal the float quotient, about
    // 1.7778, not merely come close to it.
    EXPECT_EQ(*render.aspectRatio, 16.0f / 9.0f);
    // Options given make play skip the dialog; none leave it.
    EXPECT_FALSE(play.showDialog);
    // A fresh object is needed, since the one above already holds showDialog as false.
    PlayOptions plain;
    ASSERT_TRUE(parsePlayArguments({"demo"}, plain, help, error));
    EXPECT_TRUE(plain.showDialog);
}

} // namespace
