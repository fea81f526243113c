// VK::Config: reading INI files into the table, typed look-ups and the writers.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Config.h"

namespace file_ConfigTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

namespace Cfg = VK::Config;

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testsupport::makeTempDir("config"); }

    // ParseFile takes a path, so the content goes through a real file in the test's own folder. It
    // is passed as a std::string with its length, which lets a test put NUL bytes in it.
    Cfg::Table parse(const std::string& content) {
        return Cfg::ParseFile(testsupport::writeFile(dir_, "test.ini", content));
    }

    // Tells a missing key (nullopt) from a key with an empty value (""), which a look-up with a
    // default of "" could not.
    static std::optional<std::string> value(const Cfg::Table& t, const std::string& section, const std::string& key) {
        const auto s = t.find(section);
        if (s == t.end()) return std::nullopt;
        const auto k = s->second.find(key);
        if (k == s->second.end()) return std::nullopt;
        return k->second;
    }

    std::string dir_;
};

// The end goes between lines in any case and after the last one only with finalEnd: lines a and b
// with "\n" and false give "a\nb".
std::string withLineEnd(const std::vector<std::string>& lines, const std::string& end, bool finalEnd) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalEnd) out += end;
    }
    return out;
}

TEST_F(ConfigTest, ParsesSectionsKeysCommentsAndListLines) {
    // A bare line in a section becomes a list entry named _v and the number of entries before it:
    // in Voices first=1 is entry 0, so Jenny is _v1 and Guy Neural _v2. A line splits at its first
    // '=', which leaves a=b=c whole, and the later of two equal keys wins. "[broken" opens no
    // section, so the key after it still belongs to Voices.
    const std::vector<std::string> file = {
        "top = 1",
        "orphan line",
        "# hash = comment",
        "; semi = comment",
        "\t[General]  trailing text",
        "userDebug = true",
        "  name =  a=b=c  ",
        "=no key",
        "[ Spaced ]",
        "k=v",
        "[Voices]",
        "first=1",
        "Jenny",
        "  Guy Neural  ",
        "[broken",
        "after=still Voices",
        "[Dup]",
        "k=1",
        "k=2",
        "empty=",
        "last=yes",
    };
    const std::optional<std::string> missing;
    struct Expect {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // Spaces around keys and values are trimmed but those inside a section's brackets are kept,
    // hence the pair of rows for " Spaced " and "Spaced".
    const std::vector<Expect> expected = {
        {"", "top", "1"},
        {"", "_v0", missing},  // bare lines before any header are dropped
        {"", "_v1", missing},
        {"", "# hash", missing},
        {"", "; semi", missing},
        {"General", "userDebug", "true"},
        {"General", "name", "a=b=c"},
        {"General", "", missing},
        {"General", "_v2", missing},  // "=no key" is not a list line either
        {" Spaced ", "k", "v"},
        {"Spaced", "k", missing},
        {"Voices", "first", "1"},
        {"Voices", "_v1", "Jenny"},
        {"Voices", "_v2", "Guy Neural"},
        {"Voices", "after", "still Voices"},
        {"Dup", "k", "2"},
        {"Dup", "empty", ""},
        {"Dup", "last", "yes"},
    };
    // All four forms must give the same table. A carriage return left on a value would turn yes
    // into another string, and without a final line end the last key, last=yes, must still be
    // read.
    const struct {
        const char* name;
        std::string content;
    } variants[] = {
        {"LF", withLineEnd(file, "\n", true)},
        {"CRLF", withLineEnd(file, "\r\n", true)},
        {"no final line feed", withLineEnd(file, "\n", false)},
        {"CRLF, no final line feed", withLineEnd(file, "\r\n", false)},
    };
    for (const auto& v : variants) {
        const Cfg::Table t = parse(v.content);
        EXPECT_EQ(t.size(), 5u) << v.name;  // "", General, " Spaced ", Voices, Dup
        EXPECT_EQ(t.count("[broken"), 0u) << v.name;
        for (const Expect& e : expected)
            EXPECT_EQ(value(t, e.section, e.key), e.value) << v.name << ": [" << e.section << "] " << e.key;
    }
}

TEST_F(ConfigTest, TypedLookups) {
    const Cfg::Table t = parse(
        "[S]\n"
        "int=  42  \n"
        "neg=-7\n"
        "plus=+5\n"
        "unit=12nm\n"
        "word=abc\n"
        "frac=3.9\n"
        "huge=99999999999\n"
        "empty=\n"
        "f=0.25\n"
        "fexp=1e3x\n"
        "fneg=-.5\n"
        "finf=inf\n"
        "yes=Yes\n"
        "off=OFF\n"
        "one=1\n"
        "zero=0\n"
        "maybe=maybe\n");

    struct IntCase {
        const char* key;
        int expected;
    };
    // Reading stops at the first character that does not fit, so 12nm gives 12 and 3.9 gives 3. A
    // word gives 0, not the default; the default is for empty and missing values and for
    // 99999999999, which is beyond a 32-bit int.
    for (const IntCase& c : std::vector<IntCase>{{"int", 42},
                                                 {"neg", -7},
                                                 {"plus", 5},
                                                 {"unit", 12},
                                                 {"word", 0},
                                                 {"frac", 3},
                                                 {"huge", -1},
                                                 {"empty", -1},
                                                 {"missing", -1}})
        EXPECT_EQ(Cfg::GetInt(t, "S", c.key, -1), c.expected) << c.key;
    EXPECT_EQ(Cfg::GetInt(t, "Other", "int", -1), -1);

    struct FloatCase {
        const char* key;
        float expected;
    };
    // As with integers, 1e3x keeps the part that can be read, 1000. inf counts as a word and gives
    // 0, neither infinity nor the default.
    for (const FloatCase& c : std::vector<FloatCase>{{"f", 0.25f},
                                                     {"fexp", 1000.0f},
                                                     {"fneg", -0.5f},
                                                     {"int", 42.0f},
                                                     {"word", 0.0f},
                                                     {"finf", 0.0f},
                                                     {"empty", 9.5f},
                                                     {"missing", 9.5f}})
        EXPECT_FLOAT_EQ(Cfg::GetFloat(t, "S", c.key, 9.5f), c.expected) << c.key;

    struct BoolCase {
        const char* key;
        std::optional<bool> expected;  // nullopt: the default, whichever it is
    };
    // Letter case does not matter. Unlike the numbers, an unknown word falls back to the default.
    for (const BoolCase& c : std::vector<BoolCase>{{"yes", true},
                                                   {"off", false},
                                                   {"one", true},
                                                   {"zero", false},
                                                   {"maybe", std::nullopt},
                                                   {"empty", std::nullopt},
                                                   {"missing", std::nullopt}}) {
        // Both defaults are tried: with one alone, a look-up that returned a fixed value for maybe
        // could still pass.
        for (bool def : {false, true})
            EXPECT_EQ(Cfg::GetBool(t, "S", c.key, def), c.expected.value_or(def)) << c.key << " default " << def;
    }

    // A key that is present but empty wins over the default here, while the number and bool
    // look-ups take the default. A null default comes back as an empty string, and a null section
    // counts as missing.
    EXPECT_EQ(Cfg::GetStr(t, "S", "empty", "dflt"), "");
    EXPECT_EQ(Cfg::GetStr(t, "S", "missing", "dflt"), "dflt");
    EXPECT_EQ(Cfg::GetStr(t, "S", "missing", nullptr), "");
    EXPECT_EQ(Cfg::GetStr(t, nullptr, "int", "dflt"), "dflt");
}

TEST_F(ConfigTest, OverLongAndGarbageLinesAreSkippedSafely) {
    const size_t max = Cfg::kMaxLineBytes;
    // "edge=" takes 5 bytes, so max - 5 more fill the line to the limit; "long=" below with max -
    // 4 makes max + 1.
    const std::string atLimit = "edge=" + std::string(max - 5, 'e');  // exactly the longest line kept
    // The garbage is built with its length, 10, because a plain literal would end at the first
    // NUL. Its '[' is not the first byte of the line, so no section opens and c still belongs to
    // S.
    const std::string content =
        "[S]\n"
        "a=1\n"
        "long=" +
        std::string(max - 4, 'x') +
        "\n"  // one byte over
        "b=2\n" +
        atLimit + "\n" + std::string("\xff\xfe\0\0[\0]=\0\n", 10) +  // bytes, NULs, '=' at odd places
        "\r\r\r\n"
        "c=3\n"
        "tail=" +
        std::string(3 * max, 'y');  // over-long last line, no line feed
    const Cfg::Table t = parse(content);
    EXPECT_EQ(Cfg::GetInt(t, "S", "a", 0), 1);
    // b follows the over-long line: only that line is dropped, and reading goes on at the next
    // line feed. c does the same for the garbage and the stray carriage returns.
    EXPECT_EQ(Cfg::GetInt(t, "S", "b", 0), 2);
    EXPECT_EQ(Cfg::GetInt(t, "S", "c", 0), 3);
    EXPECT_FALSE(value(t, "S", "long"));
    EXPECT_FALSE(value(t, "S", "tail"));
    EXPECT_EQ(value(t, "S", "edge"), atLimit.substr(5));
}

TEST_F(ConfigTest, UnreadableFilesGiveAnEmptyTable) {
    // A missing file, a folder and an empty path are all treated alike: no error reaches the
    // caller, and every look-up then gives its default.
    for (const std::string& path : {dir_ + "/does-not-exist.ini", dir_, std::string()}) {
        const Cfg::Table t = Cfg::ParseFile(path);
        EXPECT_TRUE(t.empty()) << path;
        EXPECT_EQ(Cfg::GetInt(t, "General", "uiMonitorIndex", -1), -1);
        EXPECT_TRUE(Cfg::GetBool(t, "General", "animationEnabled", true));
    }
}

TEST_F(ConfigTest, WritersProduceLinesTheReaderReadsBack) {
    std::ostringstream out;
    out << "; Vorlane Settings\n";
    Cfg::WriteSection(out, "General");
    Cfg::WriteKey(out, "count", 3);
    Cfg::WriteKey(out, "radius", 0.1f);
    Cfg::WriteKey(out, "tiny", 1.5e-7f);
    Cfg::WriteKey(out, "on", true);
    Cfg::WriteKey(out, "off", false);
    Cfg::WriteKey(out, "text", "a = b");
    Cfg::WriteKey(out, "str", std::string("Jenny"));
    const std::string text = out.str();
    // The exact text matters: a blank line goes before each section header, and floats are written
    // short, 0.1 rather than the longer digits of the stored value.
    EXPECT_EQ(text,
              "; Vorlane Settings\n"
              "\n[General]\n"
              "count=3\nradius=0.1\ntiny=1.5e-07\non=true\noff=false\ntext=a = b\nstr=Jenny\n");

    // Reads the written text back, so writer and reader are checked against each other: both
    // floats must survive the trip, and "a = b" keeps its own '=' because the first one ends the
    // key.
    const Cfg::Table t = parse(text);
    EXPECT_EQ(Cfg::GetInt(t, "General", "count", 0), 3);
    EXPECT_FLOAT_EQ(Cfg::GetFloat(t, "General", "radius", 0), 0.1f);
    EXPECT_FLOAT_EQ(Cfg::GetFloat(t, "General", "tiny", 0), 1.5e-7f);
    EXPECT_TRUE(Cfg::GetBool(t, "General", "on", false));
    EXPECT_FALSE(Cfg::GetBool(t, "General", "off", true));
    EXPECT_EQ(Cfg::GetStr(t, "General", "text", ""), "a = b");
    EXPECT_EQ(Cfg::GetStr(t, "General", "str", ""), "Jenny");

    std::ostringstream nullSection;
    // A null name puts the stream into its failed state after the "\n[" already written. A failed
    // stream takes no more output, so the key that follows leaves no trace and the caller can
    // detect the error with fail().
    Cfg::WriteSection(nullSection, nullptr);
    Cfg::WriteKey(nullSection, "after", 1);
    EXPECT_TRUE(nullSection.fail());
    EXPECT_EQ(nullSection.str(), "\n[");

    std::ostringstream nullKey;
    // A null key fails before anything is written, so not even "=true" appears.
    Cfg::WriteKey(nullKey, nullptr, true);
    Cfg::WriteKey(nullKey, "after", 1);
    EXPECT_TRUE(nullKey.fail());
    EXPECT_EQ(nullKey.str(), "");
}

}  // namespace

}  // namespace file_ConfigTest
