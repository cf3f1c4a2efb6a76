// lantern compile and lantern decompile: files, exit statuses, messages.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestKit.h"
#include "authoring/AuthoringCommands.h"
#include "authoring/SceneDecompiler.h"

using namespace lantern;
namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out, err;
};

// Both streams are captured before the command starts and both released afterwards, because
// GoogleTest allows just one capture per stream at a time.
Result run(int (*command)(const std::vector<std::string>&), std::vector<std::string> args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = command(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

class Commands : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = lantern::test::scratchFolder("commands");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a command reads it.
        std::ofstream(at("scene.yaml")) << "operators:\n  - {type: FloatOperator, name: level, value: 0.5}\n"
                                           "  - {type: Clamp, upper: {ref: level}}\n";
        std::ofstream(at("bad.yaml")) << "operators:\n  - {type: Clamp, upper: 1, upper: 2}\n";
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string at(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

} // namespace

// Goes round twice: text to bytes to text, then that text to bytes again. The first text need not
// come back word for word, but the bytes must.
TEST_F(Commands, CompileThenDecompileGivesTheSceneBack) {
    Result compiled = run(runCompileCommand, {at("scene.yaml"), "-o", at("data.bin")});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    // A successful compile with -o prints nothing on either stream.
    EXPECT_EQ(compiled.out + compiled.err, "");

    Result text = run(runDecompileCommand, {at("data.bin")});
    ASSERT_EQ(text.status, 0) << text.err;
    std::string bin = test::readText(at("data.bin"));
    // Without -o the text goes to standard output, and must match what the library call makes of
    // the same bytes.
    EXPECT_EQ(text.out, decompileDataBin(std::vector<uint8_t>(bin.begin(), bin.end())));
    EXPECT_NE(text.out.find("upper: {ref: floatOperator1}"), std::string::npos) << text.out;

    // A folder stands for the data.bin in it; -o writes a file.
    ASSERT_EQ(run(runDecompileCommand, {folder_.string(), "-o", at("back.yaml")}).status, 0);
    EXPECT_EQ(test::readText(at("back.yaml")), text.out);
    ASSERT_EQ(run(runCompileCommand, {at("back.yaml"), "-o", at("again.bin")}).status, 0);
    EXPECT_EQ(test::readText(at("again.bin")), bin);
}

TEST_F(Commands, BadInputLeavesTheOutputAloneAndExitsWithOne) {
    // A known content to look for afterwards: a command that opened its output before checking its
    // input would have emptied this file.
    std::ofstream(at("data.bin")) << "previous";
    Result r = run(runCompileCommand, {at("bad.yaml"), "-o", at("data.bin")});
    EXPECT_EQ(r.status, 1);
    // Column 29 is the second `upper`, the repeated key, and not the first one at column 19.
    EXPECT_EQ(r.err, "lantern: " + at("bad.yaml") + ":2:29: 'upper' is given twice in an operator\n");
    EXPECT_EQ(test::readText(at("data.bin")), "previous");

    // The same eight letters now serve as a damaged data file, since they do not begin like a zlib
    // stream.
    Result damaged = run(runDecompileCommand, {at("data.bin")});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err,
              "lantern: not a lantern demo: " + at("data.bin") + " does not start with a zlib stream\n");

    Result missing = run(runCompileCommand, {at("none.yaml")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "lantern: " + at("none.yaml") + ": cannot open the file\n");
}

TEST_F(Commands, UsageMistakesExitWithTwo) {
    // In order: no input, two inputs, -o without a file name, and an unknown option. Status 2
    // marks a wrong command line, while 1 marks input that could not be used.
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"a.yaml", "b.yaml"}, {"a.yaml", "-o"}, {"--frobnicate"}};
    for (const auto& args : wrong) {
        EXPECT_EQ(run(runCompileCommand, args).status, 2);
        EXPECT_EQ(run(runDecompileCommand, args).status, 2);
    }
    Result help = run(runCompileCommand, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can only match at the very start, so this checks a
    // prefix.
    EXPECT_EQ(help.out.rfind("usage: lantern compile", 0), 0u);
}

// decompile --assets: meshes OBJ carries exactly become files beside the
// text, the rest stay inline, and compiling gives the same bytes back.
TEST_F(Commands, DecompileWritesMeshesAsObjFilesThatCompileBack) {
    // Found relative to this source file, so the path the compiler was given must still lead to
    // the source tree when the test runs.
    fs::copy_file(fs::path(__FILE__).parent_path() / "data/obj-corpus/valid/spider.obj", at("spider.obj"));
    // One mesh comes from an OBJ file; the other has a tangent, which OBJ has no way to express.
    std::ofstream(at("meshes.yaml"))
        << "operators:\n"
           "  - {type: ExternalMesh, mesh: spider.obj}\n"
           "  - type: ExternalMesh\n"
           "    mesh:\n"
           "      positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]]\n"
           "      normals: [[0, 0, 1]]\n"
           "      tangents: [[1, 0, 0]]\n"
           "      colors: ['#ffffffff']\n"
           "      corners: [{position: 0, tangent: 0}, {position: 1}, {position: 2}]\n"
           "      faces: [[0, 1, 2]]\n";
    ASSERT_EQ(run(runCompileCommand, {at("meshes.yaml"), "-o", at("data.bin")}).status, 0);

    // Only the text's folder is made here; the `obj` folder inside it is left for the command to
    // create.
    fs::create_directories(at("back"));
    Result r =
        run(runDecompileCommand, {at("data.bin"), "-o", at("back/scene.yaml"), "--assets", at("back/obj")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = test::readText(at("back/scene.yaml"));
    // The path is written relative to the text's folder, where compiling will look for it.
    EXPECT_NE(text.find("mesh: obj/externalMesh1.obj"), std::string::npos) << text;
    EXPECT_NE(text.find("tangents:"), std::string::npos) << "a mesh with tangents stays inline:\n" << text;
    EXPECT_FALSE(fs::exists(at("back/obj/externalMesh2.obj")));
    const std::string obj = test::readText(at("back/obj/externalMesh1.obj"));
    size_t faces = 0;
    // The newline in the pattern ties the match to the start of a line. Inside the loop `at` is a
    // position and hides the fixture's helper of that name.
    for (size_t at = obj.find("\nf "); at != std::string::npos; at = obj.find("\nf ", at + 1))
        ++faces;
    EXPECT_EQ(faces, 1368u) << "one f line per triangle";

    ASSERT_EQ(run(runCompileCommand, {at("back/scene.yaml"), "-o", at("again.bin")}).status, 0);
    // Equal bytes mean the mesh survived its trip through OBJ without any rounding or reordering.
    EXPECT_EQ(test::readText(at("again.bin")), test::readText(at("data.bin")));

    // The asset folder must be inside the text's folder, and needs -o.
    Result outside =
        run(runDecompileCommand, {at("data.bin"), "-o", at("back/scene.yaml"), "--assets", at("elsewhere")});
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.err.find("must lie inside the folder of"), std::string::npos) << outside.err;
    // Without -o there is no text folder the mesh paths could be relative to. The compile command
    // does not take --assets at all, so the next line expects the same status.
    EXPECT_EQ(run(runDecompileCommand, {at("data.bin"), "--assets", at("obj")}).status, 2);
    EXPECT_EQ(run(runCompileCommand, {at("meshes.yaml"), "--assets", at("obj")}).status, 2);
}
