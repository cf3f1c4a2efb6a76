/*
 * Runs whole lantern commands in the test process and checks their exit status, stdout and stderr.
 * Most scenes are built as records, serialised with writeSceneFile and written to disk, so a
 * command meets them through its ordinary file reading. The cases expect status 0 for success, 1
 * when a file or item cannot be used and 2 when the arguments themselves are wrong.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "CommandRunFixture.h"
#include "TestKit.h"
#include "app/CommandLine.h"
#include "app/EvalCommand.h"
#include "app/InfoCommand.h"
#include "scenefile/SceneFormat.h"

using namespace lantern;

namespace {

// The process id in the name keeps test processes running side by side from overwriting each
// other's files. Within one process the same name gives the same path, so a second call replaces
// the file.
std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    auto path =
        std::filesystem::temp_directory_path() / ("lantern-cli-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
}

OperatorRecord floatOp(ParamRecord p) {
    OperatorRecord op;
    op.typeId = 14;
    op.params = {p};
    return op;
}

// The order of the roots matters, because the eval tests address them by number from 1: item 1 is
// the constant 0.1, item 2 the animated float and item 3 the text. The info test also counts these
// three operators, two of them floats, and the single clip.
std::string sampleScene() {
    SceneFile s;
    CurveRecord curve;
    // The first key keeps its default values. The eval test expects 2 at time 4, which is 5 * 4 /
    // 10 on a straight line from 0 at time 0 to 5 at time 10.
    curve.keys.resize(2);
    curve.keys[1].time = 10;
    curve.keys[1].value = 5;
    OperatorRecord text;
    text.typeId = 104;
    text.params = {ParamRecord::constantText("lanterns")};
    s.main.roots = {floatOp(ParamRecord::constantFloats({0.1f})), floatOp(ParamRecord::animated({curve})),
                    text};
    s.tracks = {{{1, 0, 10, 0, 1}}};
    return writeTemp("scene.bin", writeSceneFile(s));
}

int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    return test::runLantern(std::move(args), out, err);
}

} // namespace

TEST(CommandLine, InfoSummarisesAValidFile) {
    std::string out;
    EXPECT_EQ(run({"info", sampleScene()}, &out), 0);
    EXPECT_NE(out.find("valid"), std::string::npos) << out;
    EXPECT_NE(out.find("main section: 3 operators"), std::string::npos) << out;
    EXPECT_NE(out.find("FloatOperator 2"), std::string::npos) << out;
    EXPECT_NE(out.find("1 tracks, 1 clips"), std::string::npos) << out;
}

TEST(CommandLine, EvalPrintsFloatsAndStrings) {
    std::string path = sampleScene();
    std::string out;
    EXPECT_EQ(run({"eval", path, "--item", "1"}, &out), 0);
    // Nine significant digits are enough to tell any two floats apart, so 0.1f shows its rounding
    // here instead of printing as 0.1.
    EXPECT_EQ(out, "0.100000001\n");
    EXPECT_EQ(run({"eval", path, "--item", "2", "--at", "4"}, &out), 0);
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(run({"eval", path, "--item", "3"}, &out), 0);
    EXPECT_EQ(out, "lanterns\n");
}

TEST(CommandLine, ExitStatusesAndMessages) {
    std::string path = sampleScene();
    // The byte is changed in the inflated data, which is then compressed again. The file therefore
    // still inflates, and the refusal comes from the scene parser, which reports the same offset
    // 8.
    std::vector<uint8_t> bad = inflateScene(writeSceneFile(SceneFile{}));
    bad[8] = 9; // an operator count where none can follow
    std::string badPath = writeTemp("bad.bin", compressScene(bad));
    std::string err;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message; // expected in stderr, or nullptr
    } cases[] = {
        {{"--version"}, 0, nullptr},
        {{"--help"}, 0, nullptr},
        {{"frobnicate"}, 2, "not a lantern command"},
        {{"info"}, 2, nullptr},
        {{"eval", path}, 2, nullptr},
        {{"eval", path, "--item", "x"}, 2, nullptr},
        {{"info", "/nonexistent/data.bin"}, 1, "cannot open"},
        {{"info", badPath}, 1, "offset 8: expected an operator count"},
        {{"eval", path, "--item", "77"}, 1, "item 77 does not exist"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(run(c.args, nullptr, &err), c.status) << (c.args.empty() ? "(none)" : c.args[0]);
        if (c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the program's name.
            EXPECT_EQ(err.rfind("lantern: ", 0), 0u) << err;
        }
    }
}

TEST(CommandLine, TextFilesAreReadNextToTheScene) {
    auto folder = test::sharedScratchFolder("cli-text");
    std::ofstream(folder / "note.txt") << "read beside the scene";
    OperatorRecord text;
    text.typeId = 98;
    text.params = {ParamRecord::constantText("note.txt")};
    SceneFile s;
    s.main.roots = {text};
    auto bytes = writeSceneFile(s);
    std::ofstream(folder / "data.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    // The folder is passed instead of a file, so the command has to find data.bin in it and then
    // resolve note.txt against that same folder, not the working directory.
    EXPECT_EQ(run({"eval", folder.string(), "--item", "1"}, &out), 0);
    EXPECT_EQ(out, "read beside the scene\n");
    std::filesystem::remove_all(folder);
}

// A FIFO (which would block the read for ever) and a file larger than a
// data file may be are refused before anything is read.
TEST(CommandLine, SpecialAndHugeFilesAreRefusedUnread) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("lantern-special-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "data.bin").c_str(), 0600), 0);
    {
        std::ofstream huge(dir / "huge.bin", std::ios::binary);
        // Seeking to the limit and writing one byte makes the file one byte too long without
        // writing the data before it.
        huge.seekp(std::streamoff(defaultInflateLimit()));
        huge.put('x');
    }
    const struct {
        fs::path file;
        const char* message;
    } cases[] = {{dir / "data.bin", "not a regular file"}, {dir / "huge.bin", "larger than 128 MiB"}};
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(run({"info", c.file.string()}, &out, &err), 1) << c.file;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    fs::remove_all(dir);
}
