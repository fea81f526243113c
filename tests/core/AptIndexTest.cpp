// The airport index: offsets of header rows in real and edge-case apt.dat files, the
// 1302 icao_code aliases, which write wins, bad files, and the start-up load over a sim
// root (global file by version, custom packs, the navdata versions).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "TestSupport.h"
#include "airport/AptDatIndex.h"
#include "airport/IlsTable.h"
#include "base/DeveloperMode.h"
#include "base/HostVersions.h"
#include "base/LineReader.h"

namespace file_AptIndexTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using VK::AptDatIndex::Entry;
using Offsets = std::map<std::string, long>;

// The root is a macro set at build time, and the result is handed unchanged both to the indexer
// and to offsetsOf, which compares entry paths as plain text.
const std::string kSampleGlobalAptDat =
    std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
const std::string kExcerpt = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/aptindex/apt-excerpt.dat";

// Ident -> offset; every entry must name `path`.
Offsets offsetsOf(const std::map<std::string, Entry>& index, const std::string& path) {
    // Dropping the paths leaves a plain ident-to-offset map, which can be compared with == against
    // the output of indexWithLineReader. A wrong path is reported without stopping the loop.
    Offsets out;
    for (const auto& [ident, entry] : index) {
        EXPECT_EQ(entry.path, path) << ident;
        out[ident] = entry.offset;
    }
    return out;
}

// Starts from an empty map, so the result comes from this one file. IndexSingle prints while it
// works, and that text is captured here and dropped. Google Test allows one stdout capture at a
// time, so do not call this while another is open.
std::map<std::string, Entry> indexFile(const std::string& path) {
    std::map<std::string, Entry> index;
    testing::internal::CaptureStdout();
    VK::AptDatIndex::IndexSingle(path, index);
    testing::internal::GetCapturedStdout();
    return index;
}

// Selects the 16-byte row scan (or the widest one) while it lives.
struct BaselineScan {
    // The choice is a setting inside AptDatIndex, not a property of this object, so it affects
    // indexing calls made elsewhere while the object lives.
    explicit BaselineScan(bool baseline) { VK::AptDatIndex::UseBaselineScan(baseline); }
    // Goes back to the widest scan, not to whatever was chosen before, so two of these should not
    // be nested.
    ~BaselineScan() { VK::AptDatIndex::UseBaselineScan(false); }
    // A copy would reset the scan when it is destroyed, while the first object is still in use;
    // hence no copying.
    BaselineScan(const BaselineScan&) = delete;
    BaselineScan& operator=(const BaselineScan&) = delete;
};

// The line the offset points at, without its line end.
std::string lineAt(const std::string& content, long offset) {
    // For a last row without a line end the search gives npos; the length is then far too large
    // and substr stops at the end of the content. An offset beyond the content makes substr throw.
    const std::size_t end = content.find_first_of("\r\n", static_cast<std::size_t>(offset));
    return content.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
}

// The same index built the plain way: T_fgetc with a 2,048-byte buffer, ftell for the
// offsets, fields split with strtok.
Offsets indexWithLineReader(const std::string& path) {
    Offsets out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    // This byte is consumed and not put back, so the first pass of the loop reads the rest of line
    // one. After "I\n" that rest has no fields and is skipped. An empty file gives EOF here and
    // returns an empty index.
    const int first = std::fgetc(f);
    if (first != 'I' && first != 'A') {
        std::fclose(f);
        return out;
    }
    char line[2048];
    bool haveAirport = false;
    long last = 0;
    for (;;) {
        // Must be taken before the read, which moves the position. Since it is the row's first
        // character, blanks in front of the code are included: "  \t1 0 0 0 KAAA" is found at its
        // first space.
        const long offset = std::ftell(f);
        if (T_fgetc(f, line) <= 0) break;
        std::vector<std::string> fields;
        // strtok overwrites the separators in the line buffer, which the next read reuses, so the
        // fields are copied into strings. Runs of blanks count as one separator, and CR and LF
        // never end up inside a field.
        for (char* t = std::strtok(line, " \t\r\n"); t; t = std::strtok(nullptr, " \t\r\n")) fields.emplace_back(t);
        if (fields.empty()) continue;
        // atoi takes leading zeros and signs, so "01" counts as 1 and "+16" as 16. Text that is
        // not a number gives 0 and matches no branch.
        const int code = std::atoi(fields[0].c_str());
        // The ident is the fifth field, so a header needs at least five. A short row such as "1 0
        // 0" changes nothing, and a following alias still refers to the last complete header.
        if ((code == 1 || code == 16 || code == 17) && fields.size() >= 5) {
            // Plain assignment lets the later write win, whether the earlier entry came from a
            // header or from an alias.
            out[fields[4]] = offset;
            last = offset;
            haveAirport = true;
        } else if (code == 1302 && fields.size() >= 3 && fields[1] == "icao_code" && haveAirport) {
            // An alias gets the offset of the header above it, not of its own row, and replaces
            // any entry of that name. Without the haveAirport test, an alias ahead of the first
            // header would be stored with offset 0.
            out[fields[2]] = last;
        }
    }
    std::fclose(f);
    return out;
}

// ---------------------------------------------------------------------------------------
// Real data

TEST(AptIndexRealData, SampleGlobalFileHeaderOffsets) {
    const std::string content = testsupport::readFile(kSampleGlobalAptDat);
    const Offsets got = offsetsOf(indexFile(kSampleGlobalAptDat), kSampleGlobalAptDat);

    ASSERT_EQ(got.size(), 6u);
    // The expected offset is found by a text search, independent of the indexer. The leading CR LF
    // ties the match to the start of a row, and the + 2 below steps over those two characters.
    const std::size_t ksea = content.find("\r\n1      433 1 0 KSEA Seattle Tacoma Intl\r\n");
    ASSERT_NE(ksea, std::string::npos);
    EXPECT_EQ(got.at("KSEA"), static_cast<long>(ksea + 2));
    EXPECT_EQ(lineAt(content, got.at("KBFI")), "1       20 1 0 KBFI Boeing Field King Co Intl");
    EXPECT_EQ(lineAt(content, got.at("KFAT")), "1      335 1 0 KFAT Fresno Air Terminal");
    EXPECT_EQ(lineAt(content, got.at("KPDX")), "1       30 1 0 KPDX PORTLAND INTL");
    EXPECT_EQ(lineAt(content, got.at("KRNT")), "1       32 1 0 KRNT Renton Muni");
    EXPECT_EQ(lineAt(content, got.at("WA54")), "17     716 0 1 WA54 [H] 1001 Fourth Avenue Plaza");
}

TEST(AptIndexRealData, ExcerptWithSeaplaneBasesAndHeliports) {
    const std::string content = testsupport::readFile(kExcerpt);
    const Offsets got = offsetsOf(indexFile(kExcerpt), kExcerpt);

    // The texts keep the file's column spacing, such as the two blanks after W37, because lineAt
    // returns the row as it stands.
    const std::map<std::string, std::string> expected = {
        {"0WA2", "1      254 0 1 0WA2 Curtis"},
        {"W37", "16     235 0 1 W37  [S] American Lake"},
        {"S60", "16      14 0 1 S60  [S] Kenmore Air Harbor Inc"},
        {"WA54", "17     716 0 1 WA54 [H] 1001 Fourth Avenue Plaza"},
        {"0WA3", "17     149 0 1 0WA3 [H] Air Columbia"},
    };
    // Equal counts, together with every expected ident being found below, mean the index holds no
    // other ident. A missing one makes at() throw, which fails the test.
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [ident, header] : expected) EXPECT_EQ(lineAt(content, got.at(ident)), header) << ident;
    EXPECT_EQ(got, indexWithLineReader(kExcerpt));
}

// ---------------------------------------------------------------------------------------
// Hand-made files

struct EdgeCase {
    const char* name;
    std::string content;
    // ident -> a text whose first occurrence in the content is where the ident points
    std::vector<std::pair<std::string, std::string>> expected;
};

std::vector<EdgeCase> edgeCases() {
    // Well past the 2,047 characters a row can give the line reader. In the over-long header the
    // ident comes before this text, so it can still be read.
    const std::string longName(5000, 'x');
    // A marker must first occur at the row it stands for, since the test takes the first match. In
    // the long-ident case, ABCDEFGHIJ starts at row "1 1 0 0", but the alias after the fourth
    // header moves it to "1 4 0 0"; ABCDEFGHI goes from "1 3 0 0" to "1 6 0 0" through its second
    // header.
    return {
        {"CR LF ends and blank lines before a header",
         "I\r\n1000 Version\r\n\r\n\r\n1 10 0 0 KAAA Alpha\r\n100 row\r\n\r\n99\r\n",
         {{"KAAA", "1 10 0 0 KAAA"}}},
        {"CR-only line ends",
         "I\r1000 Version\r\r1 10 0 0 KAAA A\r\r16 0 0 0 KSSS S\r99\r",
         {{"KAAA", "1 10 0 0 KAAA"}, {"KSSS", "16 0 0 0 KSSS"}}},
        {"first byte A, last row without line end",
         "A\n1000 Version\n17 0 0 0 KHHH H\n1 5 0 0 KZZZ",
         {{"KHHH", "17 0 0 0"}, {"KZZZ", "1 5 0 0 KZZZ"}}},
        {"leading blanks: the offset is the row's first character",
         "I\n1000\n  \t1 0 0 0 KAAA A\n",
         {{"KAAA", "  \t1 0 0 0 KAAA"}}},
        {"the later header of one ident wins",
         "I\n1000\n1 1 0 0 KAAA first\n1 2 0 0 KAAA second\n",
         {{"KAAA", "1 2 0 0 KAAA"}}},
        {"an alias points at the latest header, across other rows",
         "I\n1000\n1 1 0 0 X01 One\n100 rwy\n1302 city Somewhere\n1302 icao_code KXYZ\n1 2 0 0 X02 Two\n",
         {{"X01", "1 1 0 0 X01"}, {"KXYZ", "1 1 0 0 X01"}, {"X02", "1 2 0 0 X02"}}},
        {"aliases before the first header, without value or with another key add nothing",
         "I\n1000\n1302 icao_code KEARLY\n1 1 0 0 X01 One\n1302 icao_code\n1302 iata_code SEA\n",
         {{"X01", "1 1 0 0 X01"}}},
        {"an alias replaces an earlier header ident; a later header replaces the alias",
         "I\n1000\n1 1 0 0 KAAA A\n1 2 0 0 X02 B\n1302 icao_code KAAA\n1 3 0 0 X03 C\n1302 icao_code KCCC\n"
         "1 4 0 0 KCCC D\n",
         {{"KAAA", "1 2 0 0 X02"}, {"X02", "1 2 0 0 X02"}, {"X03", "1 3 0 0 X03"}, {"KCCC", "1 4 0 0 KCCC"}}},
        {"rows with too few fields are skipped and keep the airport an alias points at",
         "I\n1000\n1 1 0 0 KAAA A\n1 0 0\n16\n1302\n1302 icao_code KBBB\n",
         {{"KAAA", "1 1 0 0 KAAA"}, {"KBBB", "1 1 0 0 KAAA"}}},
        {"idents longer than eight characters, alike in their first eight, stay apart",
         "I\n1000\n1 1 0 0 ABCDEFGHIJ one\n1 2 0 0 ABCDEFGH two\n1 3 0 0 ABCDEFGHI three\n"
         "1 4 0 0 ABCDEFGHIK four\n1302 icao_code ABCDEFGHIJ\n1 5 0 0 ABCDEFG five\n1 6 0 0 ABCDEFGHI six\n",
         {{"ABCDEFGHIJ", "1 4 0 0"},
          {"ABCDEFGH", "1 2 0 0"},
          {"ABCDEFGHI", "1 6 0 0"},
          {"ABCDEFGHIK", "1 4 0 0"},
          {"ABCDEFG", "1 5 0 0"}}},
        {"codes written with a leading zero or a sign",
         "I\n1000\n01 0 0 0 KZRO z\n+16 0 0 0 KSGN s\n",
         {{"KZRO", "01 0 0 0 KZRO"}, {"KSGN", "+16 0 0 0 KSGN"}}},
        {"fields reaching past a row's first 32 characters",
         "I\n1000\n1        2000      0 0   KSTRADDLE x\n1 0 0 0 K12345678901234567890123456789 y\n17" +
             std::string(40, ' ') + "0 0\n1\t0\t0\t0\tKTABS\n",
         {{"KSTRADDLE", "1        2000"}, {"K12345678901234567890123456789", "1 0 0 0 K1234"}, {"KTABS", "1\t0"}}},
        {"keys keep their letter case", "I\n1000\n1 1 0 0 kaaa lower\n", {{"kaaa", "1 1 0 0 kaaa"}}},
        {"over-long rows: an over-long header is indexed, the rows after it keep their offsets",
         "I\n1000\n1 1 0 0 KLNG " + longName + "\r\n1300 " + longName + "\n1 2 0 0 KAFT after\n",
         {{"KLNG", "1 1 0 0 KLNG"}, {"KAFT", "1 2 0 0 KAFT"}}},
        {"an ident beyond the first 2,047 characters of a row is not read",
         "I\n1000\n1" + std::string(3000, ' ') + "0 0 0 KFAR\n1 2 0 0 KNEAR x\n",
         {{"KNEAR", "1 2 0 0 KNEAR"}}},
    };
}

TEST(AptIndexEdgeCases, HandMadeFiles) {
    const std::string dir = testsupport::makeTempDir("aptidx-edge");
    int n = 0;
    for (const EdgeCase& c : edgeCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = testsupport::writeFile(dir, "apt" + std::to_string(n++) + ".dat", c.content);
        Offsets expected;
        for (const auto& [ident, marker] : c.expected) {
            // A mistyped marker has to stop the test here: npos turned into a long would otherwise
            // become an expected offset of its own.
            const std::size_t at = c.content.find(marker);
            ASSERT_NE(at, std::string::npos) << marker;
            expected[ident] = static_cast<long>(at);
        }
        for (const bool baseline : {false, true}) {
            SCOPED_TRACE(baseline ? "16-byte scan" : "widest scan");
            // Needs a name: an unnamed temporary would be destroyed at the end of this statement
            // and put the widest scan back before the file is indexed.
            const BaselineScan scan(baseline);
            EXPECT_EQ(offsetsOf(indexFile(path), path), expected);
        }
        // The plain reader is held to the same hand-written offsets, which is what lets the
        // large-file test use it as the reference.
        EXPECT_EQ(indexWithLineReader(path), expected);
    }
}

// Several megabytes of rows of every length around the 2,047-character bound and around
// the read blocks, with mixed line ends: the same index as the plain line-by-line reading.
TEST(AptIndexEdgeCases, LargeFileMatchesLineReader) {
    // The fixed seed makes a failure repeatable with one standard library. The results of
    // uniform_int_distribution may differ between libraries, so the expected index is worked out
    // from the file and not written down.
    std::mt19937 rng(20240404);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* ends[] = {"\n", "\r\n", "\r", "\r\n\r\n", "\n\n\n"};
    std::string content = "I\r\n1000 Version - generated\r\n";
    // One running number serves the K, S and H idents, so no two headers share a name and the
    // index grows with each of them.
    int airports = 0;
    while (content.size() < 6u * 1024 * 1024) {
        // Of ten equal chances, three give land airports, one a seaplane base or heliport, one an
        // alias, one a short header and four other rows.
        const int kind = pick(0, 9);
        std::string row;
        if (kind <= 2) {
            row = "1 " + std::to_string(pick(0, 9000)) + " 0 0 K" + std::to_string(airports++) + " Field";
        } else if (kind == 3) {
            row = (pick(0, 1) ? "16 0 0 0 S" : "17 0 0 0 H") + std::to_string(airports++);
        } else if (kind == 4) {
            // Just 501 alias names exist, so they come up again and again and test that the latest
            // one wins. The letter A keeps them apart from the header idents.
            row = "1302 icao_code A" + std::to_string(pick(0, 500));
        } else if (kind == 5) {
            row = "1 0 0";  // too few fields
        } else {
            // Codes from 100 to 1300 can be neither a header code nor 1302, so these rows must
            // leave the index alone.
            row = std::to_string(pick(100, 1300)) + " 47.1 -122.3";
        }
        // Pad some rows to lengths around the bound.
        if (pick(0, 40) == 0) row += " " + std::string(static_cast<std::size_t>(pick(2030, 2060)) - row.size(), 'p');
        // With its joining blank, a padded row has 2,031 to 2,061 characters before the line end,
        // on both sides of the bound. The padding follows the ident, and a padded "1 0 0" has four
        // fields, still one too few.
        content += row + ends[pick(0, 4)];
    }
    content += "99\n";
    const std::string path = testsupport::writeFile(testsupport::makeTempDir("aptidx-large"), "apt.dat", content);

    const Offsets expected = indexWithLineReader(path);
    // Guards against an empty success: two indexes that both missed nearly everything would also
    // compare equal.
    EXPECT_GT(expected.size(), 30000u);
    for (const bool baseline : {false, true}) {
        SCOPED_TRACE(baseline ? "16-byte scan" : "widest scan");
        const BaselineScan scan(baseline);
        EXPECT_EQ(offsetsOf(indexFile(path), path), expected);
    }
}

// ---------------------------------------------------------------------------------------
// Files that are not apt.dat, and the log lines

class AptIndexFaults : public HostTest {};

TEST_F(AptIndexFaults, FileNotStartingWithIOrAAddsNothing) {
    const std::string dir = testsupport::makeTempDir("aptidx-bad");
    // A wrong letter, an empty file, and a line end ahead of an otherwise usable header: the very
    // first byte decides, and blank lines before it are not skipped.
    for (const std::string& content :
         {std::string("X\n1 0 0 0 KAAA A\n"), std::string(), std::string("\n1 0 0 0 KAAA\n")}) {
        const std::string path = testsupport::writeFile(dir, "bad.dat", content);
        // An entry from another file is put in first, to show that a rejected file neither clears
        // nor changes what the index already holds.
        std::map<std::string, Entry> index{{"KOLD", Entry{"/old/apt.dat", 42}}};
        testing::internal::CaptureStdout();
        VK::AptDatIndex::IndexSingle(path, index);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(index.size(), 1u);
        EXPECT_EQ(index["KOLD"].offset, 42);
        EXPECT_TRUE(logHas("invalid start"));
        EXPECT_TRUE(logHas("AptDatIndex::IndexSingle invalid apt.dat in " + path));
    }
}

TEST_F(AptIndexFaults, MissingFileIsReportedOnStandardOutput) {
    // The temporary folder exists but "Earth nav data" inside it does not, so opening the file
    // fails with "No such file or directory".
    const std::string path = testsupport::makeTempDir("aptidx-missing") + "/Earth nav data/apt.dat";
    std::map<std::string, Entry> index;
    testing::internal::CaptureStdout();
    VK::AptDatIndex::IndexSingle(path, index);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(index.empty());
    EXPECT_NE(out.find("parsing " + path + "\n"), std::string::npos) << out;
    // The 2 directly after the text is the errno value ENOENT; the message puts no blank between
    // them.
    EXPECT_NE(out.find("Error opening " + path + ", No such file or directory2\n"), std::string::npos) << out;
}

TEST_F(AptIndexFaults, ShortRowsGiveOneThrottledDeveloperLine) {
    std::string content = "I\n1000\n1 0 0 0 KAAA A\n";
    // Gives 100 short rows of two kinds, headers without an ident and aliases without a value, so
    // a message per row would show up clearly in the count.
    for (int i = 0; i < 50; ++i) content += "1 0 0\n1302 icao_code\n";
    const std::string path = testsupport::writeFile(testsupport::makeTempDir("aptidx-short"), "apt.dat", content);
    const bool saved = developerDEBUG;
    developerDEBUG = true;
    const auto index = indexFile(path);
    // Put back before the checks, so the flag does not stay on for later tests whatever they find.
    developerDEBUG = saved;

    EXPECT_EQ(index.size(), 1u);
    int lines = 0;
    for (const std::string& l : xpsim::logLines())
        if (l.find("fields skipped in " + path) != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

// ---------------------------------------------------------------------------------------
// Start-up load

class AptIndexStartup : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The index, the ILS table and the version strings are globals that outlive a test, so
        // what an earlier test loaded has to go first.
        IcaoMap.clear();
        ILSMap.clear();
        earthNavDatVersion.clear();
        earthFixDatVersion.clear();
        savedVersion_ = fDV_XPlaneVersion;
    }
    void TearDown() override {
        fDV_XPlaneVersion = savedVersion_;
        HostTest::TearDown();
    }

    std::string load(int version) {
        // Must be set before the load, which picks the global apt.dat by this version.
        fDV_XPlaneVersion = version;
        testing::internal::CaptureStdout();
        Utils_readAllAptDat();
        return testing::internal::GetCapturedStdout();
    }

    int savedVersion_ = 0;
};

TEST_F(AptIndexStartup, SampleSimByVersion) {
    const struct {
        int version;
        const char* globalFile;
    } cases[] = {
        {12000, "Global Scenery/Global Airports/Earth nav data/apt.dat"},
        {11550, "Resources/default scenery/default apt dat/Earth nav data/apt.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Integer division gives the major version: 12000 becomes 12 and 11550 becomes 11.
        startSampleSim(c.version / 1000);
        // SetUp clears once per test, but this loop loads twice. Entries left from the first pass
        // could hide a file the second one failed to read.
        IcaoMap.clear();
        ILSMap.clear();
        const std::string root = xpsim::simRoot();
        load(c.version);

        const std::string global = root + c.globalFile;
        const std::string pack = root + "Custom Scenery/KBFI Sample Pack/Earth nav data/apt.dat";
        // Checked before the lookups below, because operator[] adds an empty entry for a missing
        // ident and would change the count.
        ASSERT_EQ(IcaoMap.size(), 6u);  // KBFI, KFAT, KPDX, KRNT, KSEA and the heliport WA54
        EXPECT_EQ(IcaoMap["KSEA"].path, global);
        EXPECT_EQ(lineAt(testsupport::readFile(global), IcaoMap["KSEA"].offset),
                  "1      433 1 0 KSEA Seattle Tacoma Intl");
        EXPECT_EQ(IcaoMap["KPDX"].path, global);
        // The custom pack overrides the global file.
        EXPECT_EQ(IcaoMap["KBFI"].path, pack);
        // The offset has to belong to the file named in the same entry, so the row is read from
        // the pack and not from the global file.
        EXPECT_EQ(lineAt(testsupport::readFile(pack), IcaoMap["KBFI"].offset),
                  "1       20 1 0 KBFI Boeing Field King Co Intl");

        EXPECT_EQ(earthNavDatVersion, "201310");
        EXPECT_EQ(earthFixDatVersion, "201310");
        // The table was emptied just before the load, so these six entries show that the same call
        // also reads the ILS data.
        EXPECT_EQ(ILSMap["KSEA"].ils.size(), 6u);
        EXPECT_TRUE(logHas(root + "Custom Scenery"));
    }
}

// More pack names than one 64,000-byte listing holds, a file among the packs, a pack
// without apt.dat, a non-ASCII pack name, and two packs with the same airport.
TEST_F(AptIndexStartup, CustomSceneryPacks) {
    const std::string root = testsupport::makeTempDir("aptidx-root");
    const std::string custom = root + "/Custom Scenery/";
    auto aptDat = [](const std::string& ident) { return "I\n1000 Version\n\n1 0 0 0 " + ident + " Field\n99\n"; };
    // KGLB stands after the 99 row that aptDat ends with, and is still expected in the index:
    // reading goes on to the end of the file.
    testsupport::writeFile(root, "Global Scenery/Global Airports/Earth nav data/apt.dat",
                           aptDat("KAAA") + "1 0 0 0 KGLB G\n");
    // A folder name has 4 + 230 = 234 characters, or 235 with its terminator; 300 of them take
    // 70,500 bytes, more than one listing can hold.
    const int packs = 300;
    for (int i = 0; i < packs; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", i);
        testsupport::writeFile(custom + name + std::string(230, '_'), "Earth nav data/apt.dat", aptDat(name));
    }
    testsupport::writeFile(custom, "readme.txt", "I\n1 0 0 0 KTXT not a pack\n");
    testsupport::fs::create_directories(custom + "Empty Pack/Earth nav data");
    testsupport::writeFile(custom + "Ünïcode Pack", "Earth nav data/apt.dat", aptDat("KUNI"));
    testsupport::writeFile(custom + "zz A", "Earth nav data/apt.dat", aptDat("KDUP"));
    // substr(2) drops the second text's "I" line, so the two join into one file with KDUP and
    // KAAA. KAAA is also in the global file, which makes this pack the one that must override it.
    testsupport::writeFile(custom + "zz B", "Earth nav data/apt.dat", aptDat("KDUP") + aptDat("KAAA").substr(2));
    startHost(root);

    const std::string out = load(12000);

    // The four others are KAAA, KGLB, KUNI and KDUP; KAAA and KDUP occur in two files each but
    // take one entry.
    EXPECT_EQ(IcaoMap.size(), static_cast<std::size_t>(packs) + 4u);
    for (int i = 0; i < packs; i += 37) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", i);
        EXPECT_EQ(IcaoMap[name].path, custom + name + std::string(230, '_') + "/Earth nav data/apt.dat");
    }
    // The steps of 37 end at 296, so the highest-numbered pack is looked up separately.
    EXPECT_EQ(IcaoMap.count("P299"), 1u);
    EXPECT_EQ(IcaoMap["KUNI"].path, custom + "Ünïcode Pack/Earth nav data/apt.dat");
    // Without scenery_packs.ini the listing's order decides, and the host promises none.
    EXPECT_TRUE(IcaoMap["KDUP"].path == custom + "zz A/Earth nav data/apt.dat" ||
                IcaoMap["KDUP"].path == custom + "zz B/Earth nav data/apt.dat")
        << IcaoMap["KDUP"].path;
    EXPECT_EQ(IcaoMap["KAAA"].path, custom + "zz B/Earth nav data/apt.dat");
    EXPECT_EQ(IcaoMap["KGLB"].path, root + "/Global Scenery/Global Airports/Earth nav data/apt.dat");
    // count() looks without inserting, unlike operator[], so it can show that an ident is absent.
    EXPECT_EQ(IcaoMap.count("KTXT"), 0u);
    // The line end matters: the messages about opening this entry contain "readme.txt/", so this
    // text matches just the bare name at the end of a line.
    EXPECT_NE(out.find("readme.txt\n"), std::string::npos);
    // The file among the packs and the pack without apt.dat each give the open failure.
    EXPECT_NE(out.find("Error opening " + custom + "readme.txt/Earth nav data/apt.dat, Not a directory20\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Error opening " + custom + "Empty Pack/Earth nav data/apt.dat, No such file or directory2\n"),
              std::string::npos)
        << out;

    // No navdata folder: no versions, no ILS table.
    EXPECT_EQ(earthNavDatVersion, "");
    EXPECT_EQ(earthFixDatVersion, "");
    EXPECT_TRUE(ILSMap.empty());
}

// The simulator's scenery priority, whatever order the folder is listed in: earlier lines
// of scenery_packs.ini win, disabled packs are not read, packs the file does not name yet
// rank above the others.
TEST_F(AptIndexStartup, SceneryPacksIniDecidesWhichPackWins) {
    const std::string root = testsupport::makeTempDir("aptidx-ini");
    const std::string custom = root + "/Custom Scenery/";
    auto aptDat = [](std::initializer_list<const char*> idents) {
        std::string text = "I\n1000 Version\n";
        for (const char* ident : idents) text += "1 0 0 0 " + std::string(ident) + " Field\n";
        return text + "99\n";
    };
    testsupport::writeFile(root, "Global Scenery/Global Airports/Earth nav data/apt.dat", aptDat({"KTWO", "KGLB"}));
    testsupport::writeFile(custom + "High", "Earth nav data/apt.dat", aptDat({"KDUP", "KTWO"}));
    testsupport::writeFile(custom + "Low Pack", "Earth nav data/apt.dat", aptDat({"KTWO", "KLOW"}));
    testsupport::writeFile(custom + "Off", "Earth nav data/apt.dat", aptDat({"KTWO", "KOFF"}));
    testsupport::writeFile(custom + "New", "Earth nav data/apt.dat", aptDat({"KDUP"}));
    // KTWO is in the global file and in High, Low Pack and Off, and High's line comes first. KDUP
    // is in High and New, and New has no line here, so it ranks above. Missing has a line but no
    // folder, and the /elsewhere line names a Low Pack outside this sim root.
    testsupport::writeFile(custom, "scenery_packs.ini",
                           "I\n1000 Version\nSCENERY\n\n"
                           "SCENERY_PACK Custom Scenery/High/\r\n"
                           "SCENERY_PACK_DISABLED Custom Scenery/Off/\n"
                           "SCENERY_PACK *GLOBAL_AIRPORTS*\n"
                           "SCENERY_PACK Custom Scenery/Missing/\n"
                           "SCENERY_PACK /elsewhere/Custom Scenery/Low Pack/\n"
                           "SCENERY_PACK Custom Scenery/Low Pack/\n");
    // Listings are shuffled, so one pass could give the right winners by luck; repeating the load
    // makes that less likely.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = root;
        o.shuffleListings = true;
        std::string error;
        ASSERT_TRUE(xpsim::start(o, &error)) << error;
        // The index is global, so without this a later pass could succeed on the winners of the
        // one before.
        IcaoMap.clear();
        load(12000);
        EXPECT_EQ(IcaoMap["KTWO"].path, custom + "High/Earth nav data/apt.dat");
        EXPECT_EQ(IcaoMap["KLOW"].path, custom + "Low Pack/Earth nav data/apt.dat");
        EXPECT_EQ(IcaoMap.count("KOFF"), 0u) << "a disabled pack is not shown";
        EXPECT_EQ(IcaoMap["KDUP"].path, custom + "New/Earth nav data/apt.dat");
        EXPECT_EQ(IcaoMap["KGLB"].path, root + "/Global Scenery/Global Airports/Earth nav data/apt.dat");
    }
}

TEST_F(AptIndexStartup, NoCustomSceneryFolder) {
    const std::string root = testsupport::makeTempDir("aptidx-bare");
    testsupport::writeFile(root, "Global Scenery/Global Airports/Earth nav data/apt.dat",
                           "I\n1000\n1 0 0 0 KONE One\n");
    startHost(root);
    load(12100);
    // Has to stop the test on failure, since the next line reads through begin(), which is not
    // allowed on an empty map.
    ASSERT_EQ(IcaoMap.size(), 1u);
    EXPECT_EQ(IcaoMap.begin()->first, "KONE");
}

}  // namespace

}  // namespace file_AptIndexTest
