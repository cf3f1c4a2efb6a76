#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ByteBuilder.h"
#include "Operators/Text/StoredText.h"
#include "Operators/Text/TextFromFile.h"
#include "Operators/Text/TextOperators.h"
#include "Operators/Text/TextSubLine.h"
#include "TestKit.h"
#include "core/ByteReader.h"

using namespace lantern;
using test::ByteBuilder;
namespace fs = std::filesystem;

namespace {

std::string text(StringOperator& op) {
    return op.getValue().str();
}

struct Texts {
    std::vector<std::unique_ptr<StringOperator>> ops;
    StringOperator& wire(Operator& target, const char* s) {
        ops.push_back(std::make_unique<StringOperator>(SimpleString(s)));
        target.addInput(ops.back().get());
        return *ops.back();
    }
};

} // namespace

TEST(TextAdd, JoinsTwoOrMoreInputs) {
    TextAdd add;
    Texts t;
    t.wire(add, "ab");
    EXPECT_EQ(text(add), "");
    StringOperator& cd = t.wire(add, "cd");
    t.wire(add, "e");
    add.invalidate();
    EXPECT_EQ(text(add), "abcde");
    cd.setValue(SimpleString("CD"));
    EXPECT_EQ(text(add), "abCDe");
}

// The two stored forms: Windows-1252 bytes, or UTF-8 after the mark.
#define MARK "\xEF\xBB\xBF"

TEST(StoredText, ReadsAndWritesBothForms) {
    struct Case {
        std::u32string characters;
        std::string stored;
    } cases[] = {
        {U"", ""},
        {U"plain", "plain"},
        {U"Caf\u00e9 5 \u20ac", "Caf\xe9 5 \x80"},                  // all in Windows-1252
        {U"\u0081\u008d\u009d", "\x81\x8d\x9d"},                    // its undefined bytes
        {U"\u65e5\u672c", MARK "\xe6\x97\xa5\xe6\x9c\xac"},         // Japanese
        {U"e\u0301", MARK "e\xcc\x81"},                             // a combining accent
        {U"\u20ac\U0001F3B5", MARK "\xe2\x82\xac\xf0\x9f\x8e\xb5"}, // an emoji makes all UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeStoredText(c.characters), c.stored);
        EXPECT_EQ(decodeStoredText(c.stored), c.characters);
    }
    // A mark before bytes that are no UTF-8: each bad byte is one U+FFFD.
    EXPECT_EQ(decodeStoredText(MARK "a\xe9"
                                    "b\xf0\x9f"),
              U"a\uFFFDb\uFFFD\uFFFD");
    EXPECT_EQ(decodeStoredText(MARK "\xc0\xaf\xed\xa0\x80"),
              std::u32string(5, U'\uFFFD')); // overlong, surrogate
    EXPECT_FALSE(isUtf8Text("\xEF\xBB"));
}

TEST(TextAdd, JoinsBothFormsByCharacters) {
    TextAdd add;
    Texts t;
    t.wire(add, "Caf\xe9 ");
    t.wire(add, MARK "\xe6\x97\xa5");
    EXPECT_EQ(text(add), MARK "Caf\xc3\xa9 \xe6\x97\xa5");
    // UTF-8 texts that Windows-1252 holds join into that form.
    TextAdd plain;
    t.wire(plain, "5 ");
    t.wire(plain, MARK "\xe2\x82\xac");
    EXPECT_EQ(text(plain), "5 \x80");
}

// A text added to itself level after level doubles each time: the join
// stops at its length limit with an empty text instead of growing until
// allocation fails.
TEST(TextAdd, DoublingJoinsStopAtTheLengthLimit) {
    StringOperator seed{SimpleString("ab")};
    std::vector<std::unique_ptr<TextAdd>> levels;
    Operator* previous = &seed;
    for (int i = 0; i < 26; ++i) {
        levels.push_back(std::make_unique<TextAdd>());
        levels.back()->addInput(previous);
        levels.back()->addInput(previous);
        previous = levels.back().get();
    }
    // Level k (from 0) holds 2^(k + 2) bytes: 16 MiB at level 22.
    EXPECT_EQ(levels[22]->getValue().view().size(), TextAdd::kMaxLength);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(text(*levels[23]), "");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("more than the limit"), std::string::npos);
    EXPECT_EQ(text(*levels[25]), "");
}

TEST(TextFromFloat, FormatsItsInput) {
    struct Case {
        const char* format;
        float value;
        const char* expected;
    } cases[] = {
        {"%.1f", 2.5f, "2.5"},    {"x = %08.3f!", -1.25f, "x = -001.250!"},
        {"%.0f%%", 50.0f, "50%"}, {"%e", 1000.0f, "1.000000e+03"},
        {"%G", 0.5f, "0.5"},      {"%lf", 0.25f, "0.250000"},
    };
    for (const auto& c : cases) {
        TextFromFloat op;
        op.format.setValue(SimpleString(c.format));
        FloatOperator v(c.value);
        op.addInput(&v);
        EXPECT_EQ(text(op), c.expected) << c.format;
    }
}

TEST(TextFromFloat, WithoutOneFloatInputTheValueIsEmptyAndStaysDirty) {
    TextFromFloat op;
    EXPECT_EQ(text(op), "");
    EXPECT_TRUE(op.isDirty());
}

TEST(TextFromFloat, RefusedFormatsLeaveTheValue) {
    TextFromFloat op;
    op.format.setValue(SimpleString("%.2f"));
    FloatOperator v(1.0f);
    op.addInput(&v);
    EXPECT_EQ(text(op), "1.00");
    for (const char* bad :
         {"%s", "%n", "%d", "%f %f", "%*f", "%.*f", "%1$f", "%Lf", "no conversion", "%f%", "%"}) {
        op.format.setValue(SimpleString(bad));
        EXPECT_EQ(text(op), "1.00") << bad;
    }
}

TEST(TextFromFloat, FormatCheck) {
    for (const char* good : {"%f", "%%%f%%", "%-+ #0f", "%12.4e", "%.g", "[%a]", "%A", "%lg", "%9999.9999f"})
        EXPECT_TRUE(isSingleFloatFormat(good)) << good;
    for (const char* bad : {"", "%%", "%f%g", "%x", "%p", "%hf", "%'f", "%5", "%c",
                            // printf would pad or allocate this much
                            "%10000f", "%.10000f", "%2147483647f", "%.999999999999999999f"})
        EXPECT_FALSE(isSingleFloatFormat(bad)) << bad;
}

TEST(TextFromFloat, LongOutputIsCutAt999Characters) {
    TextFromFloat op;
    op.format.setValue(SimpleString("%1500f"));
    FloatOperator v(1.0f);
    op.addInput(&v);
    std::string s = text(op);
    EXPECT_EQ(s.size(), 999u);
    EXPECT_EQ(s.substr(s.size() - 3), "   ");
}

namespace {

std::string subLine(const char* input, const char* expression, int32_t mode, int32_t index) {
    TextSubLine op;
    op.expression.setValue(SimpleString(expression));
    op.mode.setValue(mode);
    op.index.setValue(index);
    StringOperator source{SimpleString(input)};
    op.addInput(&source);
    return text(op);
}

} // namespace

TEST(TextSubLine, SplitsAndMatchesWithWrap) {
    struct Case {
        const char* input;
        const char* expression;
        int32_t mode, index;
        const char* expected;
    } cases[] = {
        {"one\ntwo\nthree", "\n", 1, 0, "one"},
        {"one\ntwo\nthree", "\n", 1, 1, "two"},
        {"one\ntwo\nthree", "\n", 1, 2, "three"},
        {"one\ntwo\nthree", "\n", 1, 4, "two"}, // 4 mod 3
        {"a,,b", ",", 1, 1, ""},                // touching matches leave an empty part
        {"a,,b", ",", 1, 2, "b"},
        {"ab12cd345", "\\d+", 0, 1, "345"},
        {"ab12cd345", "\\d+", 0, 2, "12"}, // 2 mod 2
        {"ab12cd345", "\\d+", 0, -1, ""},  // a negative index collects nothing
        {"abc", "\\d+", 0, 0, ""},         // no match, no piece
        {"abc", "\\d+", 1, 3, "abc"},      // no match: the whole text is the one part
        {"x", "(", 1, 0, "failed to split"},
        {"x", "[a", 0, 0, "failed to split"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(subLine(c.input, c.expression, c.mode, c.index), c.expected)
            << c.input << " / " << c.expression << " mode " << c.mode << " index " << c.index;
}

TEST(TextSubLine, Utf8TextsMatchByCharacters) {
    struct Case {
        const char* input;
        const char* expression;
        int32_t mode, index;
        const char* expected;
    } cases[] = {
        // "日本語" split at "本": the parts are characters, not bytes.
        {MARK "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", MARK "\xe6\x9c\xac", 1, 1, MARK "\xe8\xaa\x9e"},
        // One '.' is one character of a UTF-8 text: the third of "日本語".
        {MARK "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", ".", 0, 2, MARK "\xe8\xaa\x9e"},
        // A UTF-8 expression on a Windows-1252 text; the piece stays Windows-1252.
        {"caf\xe9|th\xe9", MARK "\\|", 1, 1, "th\xe9"},
        {"a\xe9z", MARK "\xc3\xa9", 0, 0, "\xe9"},
        // Windows-1252 alone: bytes, as always.
        {"a\xe9z", "\xe9", 1, 1, "z"},
        {MARK "x", MARK "(", 1, 0, "failed to split"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(subLine(c.input, c.expression, c.mode, c.index), c.expected)
            << c.expression << " mode " << c.mode << " index " << c.index;
}

// Expressions from hostile files: deep nesting, long subjects and
// catastrophic backtracking end with an empty piece (or a compile error)
// instead of a stack overflow or a hang.
TEST(TextSubLine, HostileExpressionsAreBounded) {
    std::string abShort, abLong;
    for (int i = 0; i < 1000; ++i)
        abShort += i % 2 ? 'b' : 'a';
    for (int i = 0; i < 50000; ++i)
        abLong += i % 2 ? 'b' : 'a';
    const std::string nested = std::string(1000, '(') + "a" + std::string(1000, ')');
    struct Case {
        std::string input, expression;
        int32_t mode;
        std::string expected;
    } cases[] = {
        // Each step of a repeat is one recursion in a recursive matcher;
        // here the backtracking memory runs out instead, for long texts.
        {abShort, "(a|b)*", 0, abShort},
        {abLong, "(a|b)*", 0, ""},
        {std::string(500000, 'x'), "(.)\\1*", 0, ""},
        {std::string(5000, 'x'), "(.)\\1*", 0, std::string(5000, 'x')},
        // Nesting past the parser's limit: empty, not "failed to split".
        {"a", nested, 0, ""},
        {"a", std::string(20000, '(') + "a" + std::string(20000, ')'), 0, ""},
        // Exponential backtracking: the matcher gives up.
        {std::string(40, 'a') + "!", "(a+)+$", 0, ""},
        {std::string(30, 'a') + "!", "(a|aa)+$", 0, ""},
        {std::string(30, 'a') + "b", "(a*)*b", 0, std::string(30, 'a') + "b"},
        // A comment after a possessive repeat, then an ordinary character:
        // the regex library's parser would never return.
        {"aab", "a*+(?#)b", 0, ""},
        {"aab", "a++ (?#x)(?#y)b", 0, ""},
        {"aab", "a{1,2}+(?#)b", 0, ""},
        // The same pieces where that parser stops: after a comment a group
        // or the end, an escaped quantifier, the characters in a class.
        {"aab", "a*+(?#)(b)", 0, "aab"},
        {"aab", "a*+(?#)", 0, "aa"},
        {"a+b", "a\\++(?#)b", 0, "a+b"},
        {"+b", "[*+](?#)b", 0, "+b"},
        // Over the length limits.
        {"a", std::string(TextSubLine::kMaxExpressionLength + 1, 'a'), 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(subLine(c.input.c_str(), c.expression.c_str(), c.mode, 0), c.expected)
            << c.expression.substr(0, 20) << " on " << c.input.size() << " characters";
}

TEST(TextSubLine, TextOverTheLimitGivesAnEmptyPiece) {
    TextSubLine op;
    op.expression.setValue(SimpleString("a"));
    op.mode.setValue(0);
    StringOperator source{SimpleString(std::string(TextSubLine::kMaxSubjectLength + 1, 'a'))};
    op.addInput(&source);
    EXPECT_EQ(text(op), "");
    // A text at the limit splits completely within the work budget.
    std::string lines;
    for (int i = 0; lines.size() + 12 <= TextSubLine::kMaxSubjectLength; ++i)
        lines += std::to_string(i % 100000) + " \n";
    source.setValue(SimpleString(lines));
    op.expression.setValue(SimpleString("\\s*\n"));
    op.mode.setValue(1);
    op.index.setValue(150000);
    EXPECT_EQ(text(op), "50000");
}

TEST(TextSubLine, NeedsExactlyOneTextInput) {
    TextSubLine op;
    EXPECT_EQ(text(op), "");
    FloatOperator notText;
    op.addInput(&notText);
    op.invalidate();
    EXPECT_EQ(text(op), "");
}

namespace {

// A scratch folder holding a data folder and a secret file beside it.
class TextFromFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = test::scratchFolder("text");
        data_ = root_ / "data";
        fs::create_directories(data_ / "sub");
        write(data_ / "hello.txt", std::string("hi\r\nthere"));
        write(data_ / "sub" / "zero.txt", std::string("before\0after", 12));
        write(root_ / "secret.txt", "do not show");
        previous_ = textBaseDirectory();
        setTextBaseDirectory(data_);
    }
    void TearDown() override {
        setTextBaseDirectory(previous_);
        fs::remove_all(root_);
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The value for a name, and whether a warning was printed.
    std::string read(const char* name, bool* warned) {
        TextFromFile op;
        op.fileName.setValue(SimpleString(name));
        ::testing::internal::CaptureStderr();
        std::string value = text(op);
        std::string err = ::testing::internal::GetCapturedStderr();
        *warned = !err.empty();
        return value;
    }

    fs::path root_, data_, previous_;
};

} // namespace

TEST_F(TextFromFileTest, ReadsFilesInsideTheDataFolder) {
    bool warned;
    EXPECT_EQ(read("hello.txt", &warned), "hi\r\nthere");
    EXPECT_FALSE(warned);
    EXPECT_EQ(read("sub/zero.txt", &warned), "before"); // ends at the zero byte
    EXPECT_EQ(read("sub\\zero.txt", &warned), "before");
    EXPECT_EQ(read("./sub/../hello.txt", &warned), ""); // ".." anywhere is refused
    EXPECT_TRUE(warned);
}

TEST_F(TextFromFileTest, FileNamesInEitherFormOpenTheUtf8Name) {
    write(data_ / "caf\xc3\xa9.txt", MARK "\xe6\x97\xa5");
    bool warned;
    EXPECT_EQ(read("caf\xe9.txt", &warned), MARK "\xe6\x97\xa5"); // the name in Windows-1252
    EXPECT_EQ(read(MARK "caf\xc3\xa9.txt", &warned), MARK "\xe6\x97\xa5");
    EXPECT_FALSE(warned);
}

TEST_F(TextFromFileTest, MissingFilesAreSilentlyEmpty) {
    bool warned;
    for (const char* name : {"absent.txt", "", "sub"}) {
        EXPECT_EQ(read(name, &warned), "") << name;
        EXPECT_FALSE(warned) << name;
    }
}

TEST_F(TextFromFileTest, RefusesPathsLeadingOut) {
    fs::create_symlink(root_ / "secret.txt", data_ / "link.txt");
    fs::create_directory_symlink(root_, data_ / "up");
    fs::create_symlink(data_ / "hello.txt", data_ / "inside.txt");
    const std::string absolute = (root_ / "secret.txt").string();
    bool warned;
    for (const char* name : {"../secret.txt", "sub/../../secret.txt", "..\\secret.txt", absolute.c_str(),
                             "link.txt", "up/secret.txt"}) {
        EXPECT_EQ(read(name, &warned), "") << name;
        EXPECT_TRUE(warned) << name;
    }
    EXPECT_EQ(read("inside.txt", &warned), "hi\r\nthere"); // a link that stays inside is fine
    EXPECT_FALSE(warned);
}

// Hidden files and folders, links into them, files over the size limit
// and FIFOs (which would block the load) are not read.
TEST_F(TextFromFileTest, RefusesHiddenHugeAndSpecialFiles) {
    fs::create_directories(data_ / ".ssh");
    write(data_ / ".ssh" / "id", "key");
    write(data_ / ".env", "token");
    fs::create_symlink(data_ / ".env", data_ / "visible.txt");
    {
        std::ofstream huge(data_ / "huge.txt", std::ios::binary);
        huge.seekp(std::streamoff(kMaxTextFileBytes)); // sparse: one byte past the limit
        huge.put('x');
    }
    ASSERT_EQ(::mkfifo((data_ / "pipe").c_str(), 0600), 0);
    bool warned;
    for (const char* name : {".ssh/id", ".env", "sub/../.env", "visible.txt", "huge.txt"}) {
        EXPECT_EQ(read(name, &warned), "") << name;
        EXPECT_TRUE(warned) << name;
    }
    EXPECT_EQ(read("pipe", &warned), "");                   // returns at once instead of waiting for a writer
    EXPECT_EQ(read("./hello.txt", &warned), "hi\r\nthere"); // "." itself is no hidden name
    EXPECT_FALSE(warned);
}

TEST(TextOperator, RecordHoldsOnlyTheParameters) {
    ByteBuilder b;
    b.u8(0).str("%.3f").u8(0).str("ignored");
    ByteReader r(b.span());
    TextFromFloat op;
    op.readParameters(r);
    EXPECT_EQ(r.offset(), 6u);
    EXPECT_EQ(op.format.getValue().str(), "%.3f");
    EXPECT_EQ(op.getValue().str(), ""); // the operator's own value is not in the record
}
