// flightstate.dat: the scrambler against XTEA's published vectors and an earlier build's
// file, reading hand-edited files into slots, the same read done in steps of any size, which
// files decode, parsing a slot text, the value readers and clearing a slot, under the
// simulated host.
#include "FreshFlight.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "display/Overlay.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateJobs.h"

namespace file_FlightStateFileTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

namespace fs = std::filesystem;

class FlightStateFileTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        fs::create_directories(folder());
    }

    static std::string folder() { return fs::path(FlightState_FilePath()).parent_path().string(); }
    static void writeFile(const std::string& bytes) { testsupport::writeFile(folder(), kFlightStateFileName, bytes); }
    static std::string fileBytes() { return testsupport::readFile(FlightState_FilePath()); }
    static std::string flash() { return hudOSD.message; }
};

// The key given as the published vectors write it: 16 bytes, each word big-endian.
FlightStateKey keyOf(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t counter) {
    FlightStateKey key{};
    key.k[0] = k0;
    key.k[1] = k1;
    key.k[2] = k2;
    key.k[3] = k3;
    key.counter = counter;
    return key;
}

TEST(FlightStateScrambleTest, XteaGivesThePublishedVectors) {
    struct Vector {
        uint32_t key[4];
        uint32_t plain[2];
        uint32_t cipher[2];
    };
    const Vector vectors[] = {
        {{0, 0, 0, 0}, {0, 0}, {0xdee9d4d8, 0xf7131ed9}},
        {{0, 0, 0, 0}, {0x01020304, 0x05060708}, {0x065c1b89, 0x75c6a816}},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789A}, {0, 0}, {0x1ff9a026, 0x1ac64264}},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789A}, {0x01020304, 0x05060708}, {0x8c67155b, 0x2ef91ead}},
    };
    for (const Vector& v : vectors) {
        uint32_t block[2] = {v.plain[0], v.plain[1]};
        FlightState_XteaEncipher(block, v.key);
        EXPECT_EQ(block[0], v.cipher[0]);
        EXPECT_EQ(block[1], v.cipher[1]);
    }
}

// Block 0 of the keystream is the encipherment of (0, counter word), each word's least
// significant byte first: with a zero counter word that is the first published vector's
// ciphertext. Later blocks count up in the first word; a short last block uses only the
// first bytes of its keystream.
TEST(FlightStateScrambleTest, TheKeystreamIsTheCounterBlocksEnciphered) {
    const std::string zeros(8, '\0');
    EXPECT_EQ(FlightState_Scramble(zeros, keyOf(0, 0, 0, 0, 0)), std::string("\xd8\xd4\xe9\xde\xd9\x1e\x13\xf7", 8));
    EXPECT_EQ(FlightState_Scramble(zeros, keyOf(0x01234567, 0x12345678, 0x23456789, 0x3456789A, 0)),
              std::string("\x26\xa0\xf9\x1f\x64\x42\xc6\x1a", 8));

    // Three blocks and five bytes under a key with a counter word: each block from its own
    // counter block.
    const FlightStateKey key = keyOf(0x61626364, 0x65666768, 0x696a6b6c, 0x6d6e6f70, 0xC0FFEE01);
    const std::string text(29, '\0');
    const std::string stream = FlightState_Scramble(text, key);
    ASSERT_EQ(stream.size(), 29u);
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t block[2] = {i, 0xC0FFEE01};
        FlightState_XteaEncipher(block, key.k);
        for (std::size_t j = 0; j < 8 && i * 8 + j < text.size(); ++j) {
            const uint32_t word = j < 4 ? block[0] : block[1];
            EXPECT_EQ(static_cast<unsigned char>(stream[i * 8 + j]), static_cast<unsigned char>(word >> (8 * (j % 4))))
                << "block " << i << " byte " << j;
        }
    }

    const std::string plain = "[Meta]\nversion=1\nsummary=odd length";
    EXPECT_EQ(FlightState_Scramble(plain, key).size(), plain.size());
    EXPECT_NE(FlightState_Scramble(plain, key), plain);
    EXPECT_EQ(FlightState_Scramble(FlightState_Scramble(plain, key), key), plain);
    EXPECT_EQ(FlightState_Scramble("", key), "");
}

// A file an earlier build wrote with the built-in key (made outside this code) loads with
// the settings at their defaults, and also when the settings' values are malformed; a
// file under another key reads as no slots.
TEST_F(FlightStateFileTest, AFileOfTheBuiltInKeyLoads) {
    const std::string earlier =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/flightstate/default-key.dat");
    ASSERT_EQ(earlier.compare(0, 9, "FLSTOBF2\n"), 0);
    writeFile(earlier);

    FlightStateSlots slots = FlightState_ReadSlots();
    ASSERT_EQ(slots.size(), 1u);
    const FlightStateIni ini = FlightState_ParseIni(slots[2]);
    EXPECT_EQ(FlightState_GetString(ini, "Meta", "customName"), "Written by an earlier build");
    EXPECT_EQ(FlightState_GetString(ini, "RadioLog", "count"), "0") << "the short last block unscrambles too";

    std::snprintf(flightStateScrambleKey, sizeof flightStateScrambleKey, "%s", "short");
    const std::size_t mark = xpsim::logLines().size();
    EXPECT_EQ(FlightState_ReadSlots().size(), 1u) << "a malformed key falls back to the built-in one";
    bool reported = false;
    for (std::size_t i = mark; i < xpsim::logLines().size(); ++i)
        reported |= xpsim::logLines()[i].find("scrambleKey must be 16 printable characters") != std::string::npos;
    EXPECT_TRUE(reported);

    std::snprintf(flightStateScrambleKey, sizeof flightStateScrambleKey, "%s", "another.key.16ch");
    EXPECT_TRUE(FlightState_ReadSlots().empty()) << "a file under another key unscrambles to no markers";
}

// Hand-edited files, read into slots.
TEST_F(FlightStateFileTest, HandEditedFilesReadAsTheirMarkersSay) {
    struct Case {
        const char* name;
        std::string file;  // empty: no file at all
        FlightStateSlots slots;
    };
    const std::vector<Case> cases = {
        {"no file", "", {}},
        {"under 9 bytes", "FLSTOBF2", {}},
        {"no header: plain text", "; note\n===SLOT_2===\n[Meta]\nversion=1\n", {{2, "[Meta]\nversion=1\n"}}},
        {"duplicate markers: the later wins", "===SLOT_1===\na=1\n===SLOT_1===\nb=2\n", {{1, "b=2\n"}}},
        {"slot 12 carried along", "===SLOT_12===\nx=1\n===SLOT_0===\ny=2\n", {{0, "y=2\n"}, {12, "x=1\n"}}},
        {"marker after marker", "===SLOT_3===\n===SLOT_4===\nx=1\n", {{3, ""}, {4, "x=1\n"}}},
        {"marker without ===", "===SLOT_4\nx=1\n", {{4, "x=1\n"}}},
        {"signed numbers", "===SLOT_-1===\nlost=1\n===SLOT_+5===\nkept=1\n", {{5, "kept=1\n"}}},
        {"a number past int is no marker", "===SLOT_1===\n===SLOT_99999999999===\n", {{1, "===SLOT_99999999999===\n"}}},
        {"carriage returns stay in the lines", "===SLOT_1===\r\nx=1\r\n", {{1, "x=1\r\n"}}},
        {"last line without line feed", "===SLOT_6===\nx=1", {{6, "x=1\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(FlightState_FilePath());
        if (!c.file.empty()) writeFile(c.file);
        EXPECT_EQ(FlightState_ReadSlots(), c.slots);
    }
}

// What a rewrite makes of a hand-edited file: one block a number, empty slots dropped,
// slot 12 written back, scrambled behind the header; read back the same.
TEST_F(FlightStateFileTest, ARewriteKeepsWhatWasReadAndScramblesIt) {
    writeFile("===SLOT_1===\na=1\n===SLOT_1===\nb=2\n===SLOT_3===\n===SLOT_12===\nx=1\n");
    ASSERT_TRUE(FlightState_WriteSlots(FlightState_ReadSlots()));
    const std::string bytes = fileBytes();
    ASSERT_EQ(bytes.compare(0, 9, "FLSTOBF2\n"), 0);
    const std::string text = FlightState_Scramble(bytes.substr(9));
    EXPECT_EQ(text.rfind("; FlightState checkpoints \xE2\x80\x94 generated ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find('\n') + 1), "===SLOT_1===\nb=2\n===SLOT_12===\nx=1\n");
    EXPECT_EQ(FlightState_ReadSlots(), (FlightStateSlots{{1, "b=2\n"}, {12, "x=1\n"}}));
    EXPECT_FALSE(fs::exists(folder() + "/" + kFlightStateDebugFileName)) << "the plain copy is for developers";

    developerDEBUG = true;
    ASSERT_TRUE(FlightState_WriteSlots(FlightState_ReadSlots()));
    const std::string plain = testsupport::readFile(folder() + "/" + kFlightStateDebugFileName);
    EXPECT_EQ(plain.substr(plain.find('\n') + 1), "===SLOT_1===\nb=2\n===SLOT_12===\nx=1\n");
}

// What a file that cannot be read gives: no slots, at once, without touching it.
TEST_F(FlightStateFileTest, AnUnreadableFileReadsAsNoSlotsAndIsLeftAlone) {
    // A named pipe nobody writes to: opening it would wait for ever.
    ASSERT_EQ(::mkfifo(FlightState_FilePath().c_str(), 0600), 0);
    FlightStateFileState state;
    EXPECT_TRUE(FlightState_ReadSlotsChecked(state).empty());
    EXPECT_EQ(state, FlightStateFileState::Unreadable);
    EXPECT_FALSE(FlightState_SlotExists(0));
    fs::remove(FlightState_FilePath());

    fs::create_directories(FlightState_FilePath() + "/inside");
    EXPECT_TRUE(FlightState_ReadSlotsChecked(state).empty());
    EXPECT_EQ(state, FlightStateFileState::Unreadable);
    FlightState_ClearSlot(0);
    EXPECT_TRUE(fs::is_directory(FlightState_FilePath() + "/inside"));
}

// A file read in steps of any size gives what one read of it gives: the header told from
// its first bytes however they arrive, the keystream at each byte's place, lines and
// markers split across steps, a last line without its line feed.
TEST_F(FlightStateFileTest, AReadInStepsOfAnySizeGivesTheWholeRead) {
    const FlightStateSlots written = {
        {0, "[Meta]\ncustomName=First\nsummary=KSEA \xE2\x86\x92 KPDX\n"},
        {3, "[Position]\nlat=47.5\n[Meta]\nsummary=Third\n"},
        {12, "x=" + std::string(70000, 'y') + "\n"},
    };
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"scrambled", [&] { ASSERT_TRUE(FlightState_WriteSlots(written)); }},
        {"plain, no last line feed",
         [] { writeFile("===SLOT_1===\n[Meta]\nsummary=Plain\n===SLOT_2===\nkey=" + std::string(70000, 'v')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const FlightStateSlots whole = FlightState_ReadSlots();
        ASSERT_FALSE(whole.empty());
        for (const std::size_t stepBytes : {std::size_t{1}, std::size_t{5}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE(stepBytes);
            FlightStateReader all(FlightStateReader::Keep::All), rows(FlightStateReader::Keep::Rows);
            FlightStateReader one(FlightStateReader::Keep::Slot, whole.begin()->first);
            int steps = 0;
            for (FlightStateReader* r : {&all, &rows, &one}) {
                for (;;) {
                    std::size_t budget = stepBytes;
                    if (r->step(budget)) break;
                    ++steps;
                }
            }
            EXPECT_GT(steps, 3) << "the work was spread";
            EXPECT_EQ(all.slots(), whole);
            EXPECT_TRUE(all.decoded());
            EXPECT_EQ(rows.rows().size(), whole.size());
            EXPECT_EQ(rows.rows(), all.rows());
            EXPECT_TRUE(one.slotFound());
            EXPECT_EQ(one.slotIni(), FlightState_ParseIni(whole.begin()->second));
        }
    }
    // The rows hold what the window shows and no more.
    ASSERT_TRUE(FlightState_WriteSlots(written));
    FlightStateReader rows(FlightStateReader::Keep::Rows);
    std::size_t budget = kFlightStateBytesPerFrame;
    while (!rows.step(budget)) budget = kFlightStateBytesPerFrame;
    EXPECT_EQ(rows.rows().at(0), (FlightStateRow{"First", "KSEA \xE2\x86\x92 KPDX"}));
    EXPECT_EQ(rows.rows().at(3), (FlightStateRow{"", "Third"}));
    EXPECT_EQ(rows.rows().at(12), FlightStateRow());
}

// Which files decode as snapshot files: those this key wrote, hand-made plain text with
// markers, an empty one; not one under another key, nor one with a damaged header, nor
// text without a marker (a save must not replace them unseen).
TEST_F(FlightStateFileTest, FilesThatDoNotDecodeAreToldApart) {
    ASSERT_TRUE(FlightState_WriteSlots({{2, "[Meta]\nsummary=two\n"}}));
    const std::string ours = fileBytes();
    std::string flipped = ours;
    flipped[3] = static_cast<char>(flipped[3] ^ 0x01);
    const char* otherKey = "another.key.16ch";
    struct Case {
        const char* name;
        std::string bytes;
        const char* key;  // the scramble key in use
        bool decoded;
        std::size_t slots;
    };
    const std::vector<Case> cases = {
        {"this key's", ours, nullptr, true, 1},
        {"under another key", ours, otherKey, false, 0},
        {"one bit flipped in the header", flipped, nullptr, false, 0},
        {"plain text with a marker", "===SLOT_1===\na=1\n", nullptr, true, 1},
        {"plain text without a marker", "notes about my flights\n", nullptr, false, 0},
        {"the header alone", "FLSTOBF2\n", nullptr, true, 0},
        {"empty", "", nullptr, true, 0},
    };
    const std::string builtIn = flightStateScrambleKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        std::snprintf(flightStateScrambleKey, sizeof flightStateScrambleKey, "%s", c.key ? c.key : builtIn.c_str());
        FlightStateReader reader(FlightStateReader::Keep::All);
        std::size_t budget = static_cast<std::size_t>(-1);
        ASSERT_TRUE(reader.step(budget));
        EXPECT_EQ(reader.state(), FlightStateFileState::Read);
        EXPECT_EQ(reader.decoded(), c.decoded);
        EXPECT_EQ(reader.slots().size(), c.slots);
    }
}

TEST(FlightStateParseTest, SlotTextsParseAsTheRulesSay) {
    const FlightStateIni ini = FlightState_ParseIni(
        "; comment\n"
        "# another\n"
        "early = before any section\n"
        "\n"
        "[Meta]\n"
        "  plannedFL   =   350  \r\n"
        "route=A=B = C\n"
        "flag=TRUE\n"
        "=no key\n"
        "no equals sign\n"
        "dup=1\n"
        "dup=2\n"
        "[Broken\n"
        "stillMeta=yes\n"
        "[ Meta ]\n"
        "spaced=1\n"
        "[Empty]\n");
    EXPECT_EQ(FlightState_GetString(ini, "", "early"), "before any section");
    EXPECT_EQ(FlightState_GetInt(ini, "Meta", "plannedFL"), 350);
    EXPECT_EQ(FlightState_GetString(ini, "Meta", "route"), "A=B = C");
    EXPECT_TRUE(FlightState_GetBool(ini, "Meta", "flag", true)) << "TRUE gives the caller's default";
    EXPECT_FALSE(FlightState_GetBool(ini, "Meta", "flag", false));
    EXPECT_EQ(FlightState_GetString(ini, "Meta", "dup"), "2");
    EXPECT_EQ(FlightState_GetString(ini, "Meta", "stillMeta"), "yes") << "a header without ] changes nothing";
    EXPECT_EQ(FlightState_GetString(ini, "Meta", "spaced"), "");
    EXPECT_EQ(FlightState_GetString(ini, " Meta ", "spaced"), "1");
    EXPECT_EQ(ini.count("Empty"), 0u) << "a header alone adds nothing";
    EXPECT_EQ(ini.at("Meta").size(), 5u) << "no empty key, no line without =";
    EXPECT_TRUE(FlightState_ParseIni("[Meta]\n; nothing\n").empty());
    EXPECT_EQ(FlightState_Trim(" \t\r\n x y \r\n"), "x y");
    EXPECT_EQ(FlightState_Trim(" \t\r\n"), "");
}

TEST(FlightStateParseTest, ValueReadersFallBackAsTheirRulesSay) {
    const FlightStateIni ini = FlightState_ParseIni(
        "[S]\nint=  42abc\nneg=-7\nword=abc\nhuge=99999999999\nf=1.5e2x\nnan=nan\ninf=1e300\n"
        "one=1\nzero=0\nyes=yes\ntext=  padded  \n");
    struct IntCase {
        const char* key;
        int fallback;
        int expected;
    };
    for (const IntCase& c : std::vector<IntCase>{
             {"int", 5, 42}, {"neg", 5, -7}, {"word", 5, 0}, {"huge", 5, 2147483647}, {"missing", 5, 5}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FlightState_GetInt(ini, "S", c.key, c.fallback), c.expected);
    }
    EXPECT_EQ(FlightState_GetInt(ini, "Other", "int", -1), -1);
    EXPECT_FLOAT_EQ(FlightState_GetFloat(ini, "S", "f", 9.0f), 150.0f);
    EXPECT_FLOAT_EQ(FlightState_GetFloat(ini, "S", "nan", 9.0f), 9.0f) << "no NaN reaches the flight";
    EXPECT_FLOAT_EQ(FlightState_GetFloat(ini, "S", "inf", 9.0f), 9.0f) << "past a float's range";
    EXPECT_FLOAT_EQ(FlightState_GetFloat(ini, "S", "missing", 9.0f), 9.0f);
    EXPECT_DOUBLE_EQ(FlightState_GetDouble(ini, "S", "inf"), 1e300);
    EXPECT_DOUBLE_EQ(FlightState_GetDouble(ini, "S", "nan"), 0.0);
    EXPECT_DOUBLE_EQ(FlightState_GetDouble(ini, "S", "missing"), 0.0);
    EXPECT_TRUE(FlightState_GetBool(ini, "S", "one", false));
    EXPECT_FALSE(FlightState_GetBool(ini, "S", "zero", true));
    EXPECT_TRUE(FlightState_GetBool(ini, "S", "yes", true));
    EXPECT_FALSE(FlightState_GetBool(ini, "S", "yes", false));
    EXPECT_EQ(FlightState_GetString(ini, "S", "text"), "padded");
}

// Clearing: a slot that is there goes (the others stay) with a message; one that is not
// leaves the file as it was, silently; numbers outside 0..9 do nothing.
TEST_F(FlightStateFileTest, ClearingRemovesOnlyASlotThatIsThere) {
    ASSERT_TRUE(FlightState_WriteSlots({{2, "a=1\n"}, {3, "b=2\n"}, {12, "c=3\n"}}));
    const std::string before = fileBytes();

    FlightState_ClearSlot(5);
    FlightState_ClearSlot(12);
    FlightState_ClearSlot(-1);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(flash(), "");

    FlightState_ClearSlot(3);
    EXPECT_EQ(FlightState_ReadSlots(), (FlightStateSlots{{2, "a=1\n"}, {12, "c=3\n"}}));
    EXPECT_EQ(flash(), "Vorlane:Slot 3 cleared");
    EXPECT_TRUE(FlightState_SlotExists(2));
    EXPECT_FALSE(FlightState_SlotExists(3));
    EXPECT_FALSE(FlightState_SlotExists(12)) << "never offered to the user";
}

}  // namespace

}  // namespace file_FlightStateFileTest
