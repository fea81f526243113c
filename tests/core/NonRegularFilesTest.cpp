// What the plugin reads from its own folder and the simulator's, with something other than
// a regular file in a file's place: a FIFO nobody writes to, or a link to /dev/zero (which
// never ends). Each reader gives up at once with a log line; none waits for a writer or
// reads for ever (either would hang the simulator, so a fault here shows as a time-out).
// And a file the plugin writes is made anew where a link stands, never written through it.
#include "HostFixture.h"

#include "airport/AptDatIndex.h"
#include "airport/CenterFrequencies.h"
#include "airport/IlsTable.h"
#include "base/AutoFlyLog.h"
#include "base/FileUtils.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "flightplan/AirwayGraph.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace file_NonRegularFilesTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

enum class Unreadable { Fifo, LinkToDevZero, Oversized };

class NonRegularFilesTest : public HostTest {
protected:
    // Puts the unreadable thing at path (its folders made first).
    static void place(const std::string& path, Unreadable kind) {
        ASSERT_EQ(std::system(("mkdir -p '" + path.substr(0, path.find_last_of('/')) + "'").c_str()), 0);
        ::unlink(path.c_str());
        switch (kind) {
            case Unreadable::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
                break;
            case Unreadable::LinkToDevZero:
                ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
                break;
            case Unreadable::Oversized:
                ASSERT_EQ(::truncate((testsupport::writeFile(path.substr(0, path.find_last_of('/')),
                                                             path.substr(path.find_last_of('/') + 1), "x")
                                          .c_str()),
                                     5LL << 30),  // past every cap; sparse, so nothing is written
                          0);
                break;
        }
    }
};

TEST_F(NonRegularFilesTest, EveryReaderRefusesAFifoOrAnEndlessFileAtOnce) {
    const std::string navdata = PluginFolderFilePath("navdata/");
    struct Case {
        const char* name;
        std::string path;
        Unreadable kind;
        std::function<void(const std::string&)> read;
    };
    pilot flight;
    std::map<std::string, VK::AptDatIndex::Entry> index;
    const std::vector<Case> cases = {
        {"settings.ini to /dev/zero", PluginFolderFilePath("settings.ini"), Unreadable::LinkToDevZero,
         [](const std::string&) { readSettings(); }},
        {"settings.ini a FIFO", PluginFolderFilePath("settings.ini"), Unreadable::Fifo,
         [](const std::string&) { readSettings(); }},
        {"voices.ini to /dev/zero", PluginFolderFilePath("voices.ini"), Unreadable::LinkToDevZero,
         [](const std::string&) { readVoices(); }},
        {"voices.ini a FIFO", PluginFolderFilePath("voices.ini"), Unreadable::Fifo,
         [](const std::string&) { readVoices(); }},
        {"acc.dat to /dev/zero", PluginFolderFilePath("acc.dat"), Unreadable::LinkToDevZero,
         [&flight](const std::string&) {
             double khz = 0;
             char name[64] = "";
             EXPECT_FALSE(Radio_LookupCenterFrequency("KSEA", &flight, khz, name, sizeof name));
         }},
        {"ICAOCodes.dat a FIFO", PluginFolderFilePath("ICAOCodes.dat"), Unreadable::Fifo,
         [](const std::string&) {
             char code[] = "BAW";
             Utils_nomeLinea(code);
         }},
        {"ICAOCodes.dat to /dev/zero", PluginFolderFilePath("ICAOCodes.dat"), Unreadable::LinkToDevZero,
         [](const std::string&) {
             char code[] = "BAW";
             Utils_nomeLinea(code);
         }},
        {"ICAOCodes.dat past its cap", PluginFolderFilePath("ICAOCodes.dat"), Unreadable::Oversized,
         [](const std::string&) {
             char code[] = "BAW";
             Utils_nomeLinea(code);
         }},
        {"earth_nav.dat a FIFO, its cycle", navdata + "earth_nav.dat", Unreadable::Fifo,
         [](const std::string& path) { EXPECT_EQ(ottieniVersioneAiracFile(path), ""); }},
        {"earth_nav.dat a FIFO, its ILS", navdata + "earth_nav.dat", Unreadable::Fifo,
         [](const std::string& path) { parseSingleNavDat(path); }},
        {"earth_awy.dat a FIFO", navdata + "earth_awy.dat", Unreadable::Fifo,
         [&navdata](const std::string&) { LoadAirwayGraphFrom(navdata); }},
        {"a pack's apt.dat a FIFO", PluginFolderFilePath("pack/apt.dat"), Unreadable::Fifo,
         [&index](const std::string& path) { VK::AptDatIndex::IndexSingle(path, index); }},
        {"a pack's apt.dat past its cap", PluginFolderFilePath("pack/apt.dat"), Unreadable::Oversized,
         [&index](const std::string& path) { VK::AptDatIndex::IndexSingle(path, index); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.path, c.kind);
        c.read(c.path);
        ::unlink(c.path.c_str());
    }
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(logHas("exists but cannot be read: not a regular file"));
}

TEST_F(NonRegularFilesTest, OpenRegularFileTellsWhatStandsThere) {
    const std::string dir = testsupport::makeTempDir("regular");
    const std::string file = testsupport::writeFile(dir, "file", "12345");
    place(dir + "/fifo", Unreadable::Fifo);
    ASSERT_EQ(::symlink(file.c_str(), (dir + "/link").c_str()), 0);
    const struct {
        std::string path;
        long long cap;
        bool opened;
        const char* why;
    } cases[] = {
        {file, 5, true, ""},
        {dir + "/link", 5, true, ""},  // a link to a regular file is read
        {file, 4, false, "larger than 4 bytes"},
        {dir + "/fifo", 5, false, "not a regular file"},
        {dir, 5, false, "not a regular file"},
        {"/dev/zero", 5, false, "not a regular file"},
        {dir + "/missing", 5, false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        std::FILE* f = OpenRegularFile(c.path, c.cap, &why);
        EXPECT_EQ(f != nullptr, c.opened);
        if (f) std::fclose(f);
        if (!c.opened) {
            EXPECT_EQ(why, c.why);
        }
    }
}

// The files the plugin writes beside its own: a link planted at the name is replaced by a
// file, and the file the link pointed at keeps its bytes.
TEST_F(NonRegularFilesTest, WrittenFilesNeverFollowALink) {
    const std::string dir = testsupport::makeTempDir("written");
    const std::string victim = testsupport::writeFile(testsupport::makeTempDir("victim"), "victim", "mine\n");
    const std::string path = dir + "/autofly.log";
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    AutoFly_SetLogFile(dir.c_str(), "autofly.log");
    AutoFly_SetLogFile(nullptr, nullptr);
    EXPECT_EQ(testsupport::readFile(victim), "mine\n");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    std::FILE* f = AppendFileNoFollow(path);
    EXPECT_EQ(f, nullptr) << "an append through a link";
    if (f) std::fclose(f);
    EXPECT_EQ(testsupport::readFile(victim), "mine\n");
}

}  // namespace

}  // namespace file_NonRegularFilesTest
