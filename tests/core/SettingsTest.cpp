// settings.ini and voices.ini: round trip, defaults for an older file, clamps and forced
// keys, damaged files, the crash-safe replace, file permissions and the log.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/SettingsWriter.h"
#include "display/Overlay.h"
#include "ui/Theme.h"
#include "windows/OptionsWindow.h"
#include "windows/WindowPositions.h"

namespace file_SettingsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// What the settings writer asked of the C library, and the failures to hand it.
struct FolderSync {
    // Device and inode together identify a folder whatever path leads to it, so a flush made
    // through a descriptor can be matched to a name later.
    dev_t device;
    ino_t inode;
    // Empty when no watchFile was set. Read by path, so it shows which file the name stood for at
    // that moment.
    std::string watchedContent;  // the watched file's content at the time of the flush

    // Resolves the path at the time of the call, following symbolic links. A folder that does not
    // exist gives false, not an error.
    bool sameAs(const std::string& folder) const {
        struct stat st;
        return ::stat(folder.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }
};

// Shared by the two replaced C functions below and the tests. The hooks read the error fields
// without taking recording(), so a test sets them before it starts the save they are meant for.
struct FileCalls {
    // Stays in force until it is set back to 0 or resetFileCalls() runs, so a retry by the caller
    // fails too.
    int mkostempError = 0;  // non-zero: the next temporary files fail with this errno
    // Flushing a folder is not affected. A flush that fails this way leaves no entry in fileSyncs.
    int fileSyncError = 0;  // non-zero: flushing a regular file fails with this errno
    std::string watchFile;
    // In call order, as is fileSyncs, so a test can tell which flush came first.
    std::vector<FolderSync> folderSyncs;
    std::vector<std::string> fileSyncs;  // what each flushed regular file held
};

// Never destroyed: a writer thread may still flush while the program exits.
FileCalls& fileCalls() {
    // Only the pointer is static. The object behind it has no destructor call at exit, and the
    // first caller creates it, whichever thread that is.
    static FileCalls* const calls = new FileCalls;
    return *calls;
}

// The plugin's writers flush on threads of their own (the settings writer, the disk
// worker), at times at once: records are added, and the record cleared, under this lock.
std::mutex& recording() {
    // Allocated and left alone for the same reason as fileCalls(): a late flush must still find a
    // live mutex to lock.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

// Assigning a new object drops the requested failures, the watched path and both records in one
// step, so nothing of an earlier case is left to count.
void resetFileCalls() {
    const std::lock_guard<std::mutex> lock(recording());
    fileCalls() = FileCalls();
}

// A gate that holds the flush of a regular file (the settings writer's thread) until the
// test opens it; the test can wait until a flush is held there.
struct FlushGate {
    std::mutex mutex;
    std::condition_variable changed;
    // Open at the start, so flushes run through unless a test closes the gate.
    bool closed = false;
    // Threads waiting at the gate now; waitUntilHeld() looks for a value above 0.
    int held = 0;

    // With the gate open this returns at once. With it closed the thread counts itself in, wakes a
    // test sitting in waitUntilHeld(), and sleeps until set(false). The wait releases the mutex,
    // which is what lets the test look at held and open the gate.
    void passThrough() {
        std::unique_lock<std::mutex> lock(mutex);
        if (!closed) return;
        ++held;
        changed.notify_all();
        // The condition is checked again on each wake-up, because the same variable also signals
        // the arrival of another held thread, and a wait may wake without a signal.
        changed.wait(lock, [this] { return !closed; });
        --held;
    }
    // Gives false after two minutes, so a writer that never flushes ends in a failed assertion and
    // not in a test run that hangs.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(2), [this] { return held > 0; });
    }
    // Closing affects flushes that arrive later; opening also wakes those already held. Both run
    // under the mutex, so a thread cannot check the old state and then miss the signal.
    void set(bool close) {
        std::lock_guard<std::mutex> lock(mutex);
        closed = close;
        changed.notify_all();
    }
};

// One gate for the whole process: fsync below passes through the same object that the tests open
// and close.
FlushGate& flushGate() {
    static FlushGate gate;
    return gate;
}

}  // namespace

// The test program's own mkostemp and fsync take the place of the C library's for the
// code linked into it: they record the calls, fail on request and otherwise pass the call
// on to the C library.
extern "C" int mkostemp(char* name, int flags) {
    // Fails as the C library would, with -1 and errno set, so the caller takes its ordinary error
    // path and can put the system's text for the errno in its message.
    if (fileCalls().mkostempError != 0) {
        errno = fileCalls().mkostempError;
        return -1;
    }
    using Real = int (*)(char*, int);
    // RTLD_NEXT asks for the next definition after this one in the search order, which is the
    // library's. Calling mkostemp by name here would call this function again without end. The
    // static keeps the result of the first lookup.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "mkostemp"));
    return real(name, flags);
}

// Sorts by what the descriptor refers to. A folder is recorded and then flushed; a regular file
// first passes the gate, then may fail on request, then has its content recorded and is flushed.
// Other kinds go straight to the C library.
extern "C" int fsync(int fd) {
    struct stat st;
    // A descriptor that cannot be examined is not recorded; the real fsync then reports the error
    // to the caller.
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            // Held while the watched file is read, so the folder and the content seen with it go
            // into the record as one entry.
            const std::lock_guard<std::mutex> lock(recording());
            const std::string& watched = fileCalls().watchFile;
            // The watched file is read before the real flush, and through its name. If the rename
            // has already happened, the new content is found here; if not, the old one.
            fileCalls().folderSyncs.push_back(
                {st.st_dev, st.st_ino, watched.empty() ? std::string() : testsupport::readFile(watched)});
        } else if (S_ISREG(st.st_mode)) {
            // Passed before recording() is taken. A thread held at the gate with that lock would
            // stop other writers from recording and a test from calling resetFileCalls().
            flushGate().passThrough();
            // Checked after the gate, so an error set while the flush is held still applies to it.
            // Nothing is recorded, since the flush did not succeed.
            if (fileCalls().fileSyncError != 0) {
                errno = fileCalls().fileSyncError;
                return -1;
            }
            std::string held;
            char buffer[4096];
            // Reads to the end in blocks of 4096 bytes. A file of 5000 bytes gives 4096 at offset
            // 0, then 904 at 4096, then 0 at 5000, which ends the loop; a read error ends it as
            // well.
            for (off_t at = 0;;) {
                // pread takes its own offset and leaves the descriptor's position alone, so the
                // writer does not notice that its file was read.
                const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
                if (n <= 0) break;
                held.append(buffer, static_cast<size_t>(n));
                at += n;
            }
            // Taken only now, so reading a large file does not keep other threads from recording.
            const std::lock_guard<std::mutex> lock(recording());
            fileCalls().fileSyncs.push_back(held);
        }
    }
    using Real = int (*)(int);
    // Looked up as in mkostemp above, and for the same reason: the plain name would lead back
    // here.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

namespace fs = std::filesystem;

// Ties a label to a live global. The key serves only to name the setting in a failure message and
// need not be the name in the file: llmBackend, for one, is stored as "backend" under [LLM].
struct BoolSetting {
    const char* key;
    bool* global;
};
struct IntSetting {
    const char* key;
    int* global;
};
struct FloatSetting {
    const char* key;
    float* global;
};
// The size counts the terminating NUL. It has to travel with the pointer, because a char* no
// longer tells how long the array is.
struct TextSetting {
    const char* key;
    char* global;
    size_t size;
};

// Every setting read back as written (the forced ones, themeId and flightStatsIsActive
// have their own tests).
std::vector<BoolSetting> boolSettings() {
    // The order carries meaning: SavedState and the round-trip test pair these entries with stored
    // values by position. The list is built anew on each call but holds pointers, so it reaches
    // the current values.
    return {{"pluginAutostart", &pluginAutostart},
            {"autoFlyAutoSkipEnabled", &autoFlyAutoSkipEnabled},
            {"regionEurope", &regionEurope},
            {"regionNorthAmerica", &regionNorthAmerica},
            {"regionSouthAmerica", &regionSouthAmerica},
            {"regionAfrica", &regionAfrica},
            {"regionAsia", &regionAsia},
            {"regionOceania", &regionOceania},
            {"exportGeoJSON", &exportGeoJSON},
            {"userDebug", &userDebug},
            {"animationEnabled", &animationEnabled},
            {"onScreenWarnings", &onScreenWarnings},
            {"headingIndicatorActive", &headingIndicatorActive},
            {"manualRunwaySelection", &manualRunwaySelection},
            {"manualParkingSelection", &manualParkingSelection},
            {"skipSIDSTAR", &skipSIDSTAR},
            {"previewSIDSTAR", &previewSIDSTAR},
            {"radioLogEnabled", &radioLogEnabled},
            {"radioLogAutoHide", &radioLogAutoHide},
            {"radioLogFirstHideSeen", &radioLogFirstHideSeen},
            {"radioLogShowAnchor", &radioLogShowAnchor},
            {"simTimeStampMessages", &simTimeStampMessages},
            {"isSpeechActivated", &isSpeechActivated},
            {"allowNonStandardPhraseology", &allowNonStandardPhraseology},
            {"azureTtsOn", &azureTtsOn},
            {"disableVoiceOnReadBack", &disableVoiceOnReadBack},
            {"releaseRadioBetweenDialogs", &releaseRadioBetweenDialogs},
            {"pointInsteadDecimal", &pointInsteadDecimal},
            {"checkSquawkCode", &checkSquawkCode},
            {"enableFmcProgramming", &enableFmcProgramming},
            {"programFMSApproxILS", &programFMSApproxILS},
            {"reduceVectorCalls", &reduceVectorCalls},
            {"preciseHeading", &preciseHeading},
            {"calculateWCA", &calculateWCA},
            {"skipApprox", &skipApprox},
            {"qnh", &qnh},
            {"altimeterDecimal", &altimeterDecimal},
            {"lowAltitudeSpeedWarning", &lowAltitudeSpeedWarning},
            {"checkGroundElevation", &checkGroundElevation},
            {"respectRestrictions", &respectRestrictions},
            {"welcomeMessage_v3", &welcomeMessage_v3},
            {"firstReadback", &firstReadback},
            {"vfrFlight", &pilotObj.vfrFlight},
            {"liveTrafficEnabled", &liveTrafficEnabled}};
}

// RoundTripKeepsEverySetting assigns its array of 20 numbers to these 20 entries by position. A
// setting added here needs a number at the same place there, or the loop reads past the end of
// that array.
std::vector<IntSetting> intSettings() {
    return {{"uiMonitorIndex", &uiMonitorIndex},
            {"osdTextScalePercent", &osdTextScalePercent},
            {"hudOutlineMode", &hudOutlineMode},
            {"radioLogMaxLines", &radioLogMaxLines},
            {"radioLogAutoHideTimeout", &radioLogAutoHideTimeout},
            {"llmBackend", &llmBackend},
            {"llmMaxTokens", &llmMaxTokens},
            {"selectedModelIndex", &selectedModelIndex},
            {"maxHeadingError", &maxHeadingError},
            {"headingAnnounceDelay", &pilotObj.headingAnnounceDelay},
            {"headingAnnounceDelayAP", &pilotObj.headingAnnounceDelayAP},
            {"switchCenterDefaultDistance", &switchCenterDefaultDistance},
            {"informationsPosition", &informationsPosition},
            {"frequenciesPositionLeft", &frequenciesPositionLeft},
            {"frequenciesPositionTop", &frequenciesPositionTop},
            {"dialogPositionLeft", &dialogPositionLeft},
            {"dialogPositionTop", &dialogPositionTop},
            {"plannedFL", &pilotObj.plannedFL},
            {"transLevelFLDep", &transLevelFLDep},
            {"transLevelFLArr", &transLevelFLArr}};
}

// The round-trip test sets these three by name, so a fourth entry also needs its own assignment
// there.
std::vector<FloatSetting> floatSettings() {
    return {{"holdingPointRadius", &holdingPointRadius},
            {"offsetFirstReadback", &offsetFirstReadback},
            {"offsetFirstTurn", &offsetFirstTurn}};
}

// The sizeof expressions work because the globals are visible here as arrays, not as pointers.
std::vector<TextSetting> textSettings() {
    return {{"simbriefPilotID", simbriefPilotID, sizeof simbriefPilotID},
            {"geminiApiKey", geminiApiKey, sizeof geminiApiKey},
            {"llmModelPath", llmModelPath, sizeof llmModelPath},
            {"azureKey", azureKey, sizeof azureKey},
            {"azureRegion", azureRegion, sizeof azureRegion},
            {"IcaoFlightName", IcaoFlightName, sizeof IcaoFlightName},
            {"IcaoFlightNumber", IcaoFlightNumber, sizeof IcaoFlightNumber},
            {"flightStateScrambleKey", flightStateScrambleKey, sizeof flightStateScrambleKey},
            {"flightStateScrambleCounter", flightStateScrambleCounter, sizeof flightStateScrambleCounter}};
}

// Every value the tests may change, so each test starts from the same state.
struct SavedState {
    // This and the next three lists run parallel to boolSettings(), intSettings(), floatSettings()
    // and textSettings(): entry i belongs to setting i.
    std::vector<bool> bools;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> texts;
    std::string route, dep, arr;
    int themeIdValue;
    bool forced[4];
    bool dev, stats;
    // Copied with memcpy in both directions, which is valid only while OSD_Overlay is trivially
    // copyable. A std::string member, for example, would need real assignments.
    OSD_Overlay info, debug;
    // The copies use this array's size, so userVoice must have at least 32 bytes.
    char voice[32];
    std::vector<voceRandom> voices;
    bool custom;

    // Empties the lists first, so the same object can be saved into again without old entries
    // shifting the positions. The round-trip test also uses it to note the values it expects.
    void save() {
        bools.clear();
        ints.clear();
        floats.clear();
        texts.clear();
        for (auto& s : boolSettings()) bools.push_back(*s.global);
        for (auto& s : intSettings()) ints.push_back(*s.global);
        for (auto& s : floatSettings()) floats.push_back(*s.global);
        for (auto& s : textSettings()) texts.emplace_back(s.global);
        route = pilotObj.pianoDiVolo;
        dep = pilotObj.depICAO;
        arr = pilotObj.arrICAO;
        themeIdValue = themeId;
        forced[0] = randomFlightOnStart;
        forced[1] = autoFlyOnStart;
        forced[2] = nativeTtsRadioStatic;
        forced[3] = vociCustom;
        dev = developerDEBUG;
        stats = flightStatsIsActive;
        std::memcpy(&info, &flightInfoOSD, sizeof info);
        std::memcpy(&debug, &debugInfoOSD, sizeof debug);
        std::memcpy(voice, userVoice, sizeof voice);
        voices = vociRandom;
        custom = vociCustom;
    }
    // Needs an earlier save(): the lists are indexed without a check, and an object that was never
    // filled would be read out of bounds.
    void restore() const {
        size_t i = 0;
        for (auto& s : boolSettings()) *s.global = bools[i++];
        i = 0;
        for (auto& s : intSettings()) *s.global = ints[i++];
        i = 0;
        for (auto& s : floatSettings()) *s.global = floats[i++];
        i = 0;
        for (auto& s : textSettings()) {
            // Copies at most size - 1 characters and fills the rest with NUL bytes; the next line
            // ends the text even when it takes all the room.
            std::strncpy(s.global, texts[i++].c_str(), s.size - 1);
            s.global[s.size - 1] = '\0';
        }
        pilotObj.pianoDiVolo = route;
        pilotObj.depICAO = dep;
        pilotObj.arrICAO = arr;
        themeId = themeIdValue;
        randomFlightOnStart = forced[0];
        autoFlyOnStart = forced[1];
        nativeTtsRadioStatic = forced[2];
        developerDEBUG = dev;
        flightStatsIsActive = stats;
        std::memcpy(&flightInfoOSD, &info, sizeof info);
        std::memcpy(&debugInfoOSD, &debug, sizeof debug);
        std::memcpy(userVoice, voice, sizeof voice);
        vociRandom = voices;
        vociCustom = custom;
    }
};

// A save as the plugin makes it, then the wait for the writer to put it on disk.
void saveAndWait() {
    // Only hands the values over. The file is written on the writer's thread, so looking at the
    // disk before the wait could still show the old content.
    writeSettings();
    // The tests of failed writes also rely on this wait to bring the failure into the log;
    // SettingsWriter_Finish() by itself waits without logging.
    Settings_FinishWrites();
}

// Cuts a value that is too long to size - 1 characters and always ends it with a NUL, so it can be
// used on any of the fixed-size globals.
void setText(char* global, size_t size, const char* value) {
    std::strncpy(global, value, size - 1);
    global[size - 1] = '\0';
}

class SettingsTest : public FreshFlightTest {
protected:
    // The order matters: the values are saved before the reset changes them, and the log mark is
    // taken last, so lines logged during the set-up do not count as the test's own.
    void SetUp() override {
        FreshFlightTest::SetUp();
        saved_.save();
        // Every test starts from the values at load, whatever ran before it in this process.
        resetSettingsToFirstRun();
        // Tests that look for info lines switch this on themselves.
        developerDEBUG = false;
        resetFileCalls();
        // Without a remembered position the overlay keys stay out of the file, which the first-run
        // test depends on.
        flightInfoOSD.hasSavedPosition = 0;
        debugInfoOSD.hasSavedPosition = 0;
        root_ = xpsim::simRoot();
        folder_ = root_ + "Resources/plugins/Vorlane";
        fs::create_directories(folder_);
        mark_ = xpsim::logLines().size();
    }
    // Also cleans up after a test that an ASSERT ended early. The steps build on each other: open
    // the gate, wait for the writer, clear the records, then put the values back.
    void TearDown() override {
        // Must come before the wait. If a test stopped with the gate closed, the writer would
        // still be held in its flush and the next line would not return.
        flushGate().set(false);
        // A write still under way could otherwise land in the folder, or in the records, of the
        // next test.
        Settings_FinishWrites();
        resetFileCalls();
        saved_.restore();
        FreshFlightTest::TearDown();
    }

    std::string settingsPath() const { return folder_ + "/settings.ini"; }
    // The name may contain a subfolder, as in "settings.ini.tmp/inside".
    void writeSettingsFile(const std::string& content, const char* name = "settings.ini") {
        testsupport::writeFile(folder_, name, content);
    }
    // The names in the plugin folder.
    std::set<std::string> folderEntries() const {
        // A set, because directory iteration has no defined order and the tests compare the whole
        // result. Subfolders appear by name, but their content is not listed.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
        return names;
    }
    // Log lines written since SetUp.
    std::vector<std::string> newLogLines() const {
        // Counts on the log only growing. Tests move mark_ forward when lines from an earlier step
        // must not satisfy a later check.
        const auto& all = xpsim::logLines();
        return std::vector<std::string>(all.begin() + static_cast<long>(mark_), all.end());
    }
    // Matches any part of a line, so a check need not know the prefix the log puts before the
    // message.
    bool newLogHas(const std::string& text) const {
        for (const auto& l : newLogLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    std::string root_, folder_;
    // The number of log lines that existed at the last mark, and so the index of the first new
    // one.
    size_t mark_ = 0;
    SavedState saved_;
};

TEST_F(SettingsTest, PathsAndLegacyChoice) {
    // simRoot() must end in a slash, since the rest of the path is appended directly.
    EXPECT_EQ(PluginFolderFilePath("settings.ini"), root_ + "Resources/plugins/Vorlane/settings.ini");
    // No file at all: the legacy name, even though it does not exist either.
    EXPECT_EQ(PluginFolderFileWithLegacy("settings.ini", "Settings.txt"), folder_ + "/Settings.txt");
    // With a file under the new name the choice flips, although the second name passed in is the
    // same.
    writeSettingsFile("x=1\n");
    EXPECT_EQ(PluginFolderFileWithLegacy("settings.ini", "Settings.txt"), settingsPath());
}

// The store stands alone: without the hooks the plugin's start-up connects, the values of
// its own are read and written, and what belongs to the subsystems above is left alone.
TEST_F(SettingsTest, WithoutItsHooksTheStoreKeepsOnlyItsOwnValues) {
    // A default-constructed set of hooks replaces the connected ones, so nothing outside the store
    // answers during this test.
    Settings_SetHooks(SettingsHooks());
    // One value the store handles itself, the theme number, and two that need a hook to take
    // effect: a local model backend and a window position.
    writeSettingsFile(
        "[Theme]\nthemeId=2\n[LLM]\nbackend=2\n[Positions]\nmuiOptionsPosLeft=300\nmuiOptionsPosTop=700\n");
    readSettings();
    EXPECT_EQ(themeId, 2);
    // The number was read, but applying its colours is the work of a hook, so the accent does not
    // follow.
    EXPECT_FLOAT_EQ(themeAccent[1], 0.85f) << "the radio's colours stay yellow";
    EXPECT_EQ(llmBackend, 0) << "no local model without the check that it can run";
    EXPECT_EQ(muiOptionsWin.useSaved, 0);

    saveAndWait();
    const std::string file = testsupport::readFile(settingsPath());
    EXPECT_NE(file.find("themeId=2\n"), std::string::npos) << file;
    // The section header is written with nothing under it: a window position that was not taken
    // over on reading is not written back either.
    EXPECT_NE(file.find("\n[Positions]\n\n[Flight Plan]\n"), std::string::npos) << file;
    // The reset, too, has to work with no hooks connected.
    resetSettingsToFirstRun();
    EXPECT_EQ(themeId, 0);
}

TEST_F(SettingsTest, RoundTripKeepsEverySetting) {
    // Values that differ from both the load and the missing defaults, inside every clamp.
    int n = 0;
    for (auto& s : boolSettings()) *s.global = !*s.global;
    // Assigned by position in intSettings(). The sixth, the backend, is 1 because 2 needs a local
    // model and 3 is out of range. The second, 222, lies within 50..300 and the fourth, 7 lines,
    // within 1..8, so no clamp alters what is read back.
    const int ints[] = {1, 222, 4, 7, 45, 1, 321, 2, 17, 8, 9, 61, 640, 300, 400, 310, 410, 350, 70, 80};
    for (auto& s : intSettings()) *s.global = ints[n++];
    // These three fractions are exact in binary, so any difference after the read comes from the
    // store and not from rounding. The radius also has to stay within 0.01..1.
    holdingPointRadius = 0.25f;
    offsetFirstReadback = 1.5f;
    offsetFirstTurn = 0.75f;
    n = 0;
    // The running number makes each text different ("value-0-x", "value-1-x"), so two keys
    // exchanged in the writer or the reader would show.
    for (auto& s : textSettings()) setText(s.global, s.size, ("value-" + std::to_string(n++) + "-x").c_str());
    pilotObj.pianoDiVolo = "KSEA SUMMA J1 PDX";
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    themeId = 3;
    flightInfoOSD.savedLeft = 120;
    flightInfoOSD.savedTop = 700;
    // The coordinates are written only when this flag is set.
    flightInfoOSD.hasSavedPosition = 1;

    SavedState written;
    // Used for comparison only and never restored; the fixture's own saved_ puts the old values
    // back.
    written.save();
    saveAndWait();

    // Scramble every global, then read the file back.
    for (auto& s : boolSettings()) *s.global = !*s.global;
    // No setting was written with -5, so a key the read skips is found out below.
    for (auto& s : intSettings()) *s.global = -5;
    for (auto& s : floatSettings()) *s.global = 99.0f;
    for (auto& s : textSettings()) setText(s.global, s.size, "scrambled");
    pilotObj.pianoDiVolo = pilotObj.depICAO = pilotObj.arrICAO = "scrambled";
    themeId = 0;
    // Cleared so that the flag checked after the read must come from the file.
    flightInfoOSD.hasSavedPosition = 0;
    flightInfoOSD.savedLeft = flightInfoOSD.savedTop = 0;

    readSettings();

    size_t i = 0;
    for (auto& s : boolSettings()) EXPECT_EQ(*s.global, written.bools[i++]) << s.key;
    i = 0;
    for (auto& s : intSettings()) EXPECT_EQ(*s.global, written.ints[i++]) << s.key;
    i = 0;
    for (auto& s : floatSettings()) EXPECT_FLOAT_EQ(*s.global, written.floats[i++]) << s.key;
    i = 0;
    for (auto& s : textSettings()) EXPECT_STREQ(s.global, written.texts[i++].c_str()) << s.key;
    EXPECT_EQ(pilotObj.pianoDiVolo, "KSEA SUMMA J1 PDX");
    EXPECT_EQ(pilotObj.depICAO, "KSEA");
    EXPECT_EQ(pilotObj.arrICAO, "KPDX");
    EXPECT_EQ(themeId, 3);
    EXPECT_EQ(flightInfoOSD.hasSavedPosition, 1);
    EXPECT_EQ(flightInfoOSD.savedLeft, 120);
    EXPECT_EQ(flightInfoOSD.savedTop, 700);
    // Reading also carries the remembered left edge over to osdFlightInfoLeft.
    EXPECT_EQ(osdFlightInfoLeft, 120);

    const std::string file = testsupport::readFile(settingsPath());
    // rfind with position 0 can match only at the start, so this checks how the file begins
    // without searching the rest.
    EXPECT_EQ(file.rfind("; Vorlane Settings\n\n[General]\npluginAutostart=", 0), 0u) << file;
}

// There are two sets of defaults: a first run with no file keeps the load values, while a key
// missing from an existing file gets a default of its own. The hide timeout is 30 in the first
// case and 10 in the second, the centre distance 15 and 100.
TEST_F(SettingsTest, OlderFileGetsTheMissingDefaults) {
    // Load values everywhere, so every changed global below comes from a missing default.
    writeSettingsFile("[General]\npluginAutostart=true\n", "Settings.txt");
    readSettings();

    EXPECT_TRUE(pluginAutostart);
    EXPECT_EQ(radioLogAutoHideTimeout, 10);
    EXPECT_TRUE(checkSquawkCode);
    // A first run starts with backend 0; an existing file without the key gives 1.
    EXPECT_EQ(llmBackend, 1);
    EXPECT_EQ(switchCenterDefaultDistance, 100);
    EXPECT_FALSE(exportGeoJSON);
    EXPECT_FALSE(headingIndicatorActive);
    EXPECT_FALSE(radioLogAutoHide);
    EXPECT_FALSE(programFMSApproxILS);
    // Both delays become 5 here, while a first run has 0 and 12.
    EXPECT_EQ(pilotObj.headingAnnounceDelay, 5);
    EXPECT_EQ(pilotObj.headingAnnounceDelayAP, 5);
    EXPECT_FALSE(preciseHeading);
    EXPECT_FALSE(qnh);
    EXPECT_TRUE(lowAltitudeSpeedWarning);
    EXPECT_FALSE(welcomeMessage_v3);
    EXPECT_FALSE(firstReadback);
    EXPECT_FLOAT_EQ(offsetFirstReadback, 0.0f);
    EXPECT_FLOAT_EQ(offsetFirstTurn, 0.0f);
    EXPECT_EQ(informationsPosition, 0);
    EXPECT_STREQ(llmModelPath, "llm/Phi-3.5-mini-instruct-Q4_K_M.gguf");
    // Unchanged where the missing default equals the load value.
    EXPECT_EQ(radioLogMaxLines, 4);
    EXPECT_FLOAT_EQ(holdingPointRadius, 0.1f);
    EXPECT_EQ(transLevelFLDep, 50);

    // The next write goes to the new name; the legacy file stays as it was.
    saveAndWait();
    EXPECT_TRUE(fs::exists(settingsPath()));
    // Compared as a whole, so a rewrite of the legacy file with equal settings would fail too.
    EXPECT_EQ(testsupport::readFile(folder_ + "/Settings.txt"), "[General]\npluginAutostart=true\n");
}

TEST_F(SettingsTest, NoFileKeepsEverySettingAndFirstWriteHoldsLoadValues) {
    // The value tells the two sets of defaults apart: had the missing file been treated as a file
    // without keys, the timeout would come back as 10.
    radioLogAutoHideTimeout = 30;
    readSettings();
    EXPECT_EQ(radioLogAutoHideTimeout, 30);
    saveAndWait();
    const std::string file = testsupport::readFile(settingsPath());
    EXPECT_NE(file.find("\nradioLogAutoHideTimeout=30\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nholdingPointRadius=0.1\n"), std::string::npos) << file;
    // 0.9 is the load value; the default for a key missing from an existing file would be 0.
    EXPECT_NE(file.find("\noffsetFirstReadback=0.9\n"), std::string::npos) << file;
}

// The keys of settings.ini in file order as the file format defines them, with the value
// a first run writes; null for the keys written only under a condition.
struct FormatKey {
    const char* section;
    const char* key;
    // An empty string and null differ: "" stands for a line that ends after the equals sign, null
    // for no line at all.
    const char* firstRun;
};

// The one description of the file that two tests share. The first run is compared with the values,
// the full file with the names; both depend on the order, so a new key goes in at the place where
// the writer puts it.
const std::vector<FormatKey>& formatKeys() {
    static const std::vector<FormatKey> keys = {
        {"General", "pluginAutostart", "true"},
        {"General", "randomFlightOnStart", "false"},
        {"General", "autoFlyOnStart", "false"},
        {"General", "autoFlyAutoSkipEnabled", "true"},
        {"General", "regionEurope", "true"},
        {"General", "regionNorthAmerica", "false"},
        {"General", "regionSouthAmerica", "false"},
        {"General", "regionAfrica", "false"},
        {"General", "regionAsia", "false"},
        {"General", "regionOceania", "false"},
        {"General", "exportGeoJSON", "true"},
        {"General", "userDebug", "false"},
        {"General", "animationEnabled", "true"},
        {"General", "holdingPointRadius", "0.1"},
        {"General", "uiMonitorIndex", "-1"},
        {"On-screen Display", "onScreenWarnings", "true"},
        {"On-screen Display", "headingIndicatorActive", "true"},
        {"On-screen Display", "osdTextScalePercent", "100"},
        {"On-screen Display", "hudOutlineMode", "2"},
        {"Theme", "themeId", "0"},
        {"SimBrief", "simbriefPilotID", nullptr},
        {"Runway & SID/STAR Selection", "manualRunwaySelection", "true"},
        {"Runway & SID/STAR Selection", "manualParkingSelection", "false"},
        {"Runway & SID/STAR Selection", "skipSIDSTAR", "false"},
        {"Runway & SID/STAR Selection", "previewSIDSTAR", "true"},
        {"Radio Log", "radioLogEnabled", "true"},
        {"Radio Log", "radioLogMaxLines", "4"},
        {"Radio Log", "radioLogAutoHide", "true"},
        {"Radio Log", "radioLogAutoHideTimeout", "30"},
        {"Radio Log", "radioLogFirstHideSeen", "false"},
        {"Radio Log", "radioLogShowAnchor", "true"},
        {"Radio Log", "simTimeStampMessages", "false"},
        {"LLM", "backend", "0"},
        {"LLM", "geminiApiKey", ""},
        {"LLM", "maxTokens", "150"},
        {"LLM", "selectedModel", "0"},
        {"LLM", "modelPath", "llm/Phi-3.5-mini-instruct-Q4_K_M.gguf"},
        {"Radio", "isSpeechActivated", "true"},
        {"Radio", "allowNonStandardPhraseology", "false"},
        {"Radio", "azureTtsOn", "false"},
        {"Radio", "nativeTtsRadioStatic", "false"},
        {"Radio", "disableVoiceOnReadBack", "false"},
        {"Radio", "releaseRadioBetweenDialogs", "false"},
        {"Radio", "pointInsteadDecimal", "false"},
        {"Radio", "checkSquawkCode", "false"},
        {"Radio", "azureKey", ""},
        {"Radio", "azureRegion", ""},
        {"FMS Programming", "enableFmcProgramming", "true"},
        {"FMS Programming", "programFMSApproxILS", "true"},
        {"Vectoring", "maxHeadingError", "10"},
        {"Vectoring", "headingAnnounceDelay", "0"},
        {"Vectoring", "headingAnnounceDelayAP", "12"},
        {"Vectoring", "reduceVectorCalls", "false"},
        {"Vectoring", "preciseHeading", "true"},
        {"Vectoring", "calculateWCA", "true"},
        {"Vectoring", "skipApprox", "false"},
        {"Altitude", "qnh", "true"},
        {"Altitude", "altimeterDecimal", "false"},
        {"Altitude", "lowAltitudeSpeedWarning", "false"},
        {"Altitude", "checkGroundElevation", "true"},
        {"Altitude", "respectRestrictions", "true"},
        {"Misc", "welcomeMessage_v3", "true"},
        {"Misc", "firstReadback", "true"},
        {"Misc", "offsetFirstReadback", "0.9"},
        {"Misc", "offsetFirstTurn", "0.5"},
        {"Misc", "switchCenterDefaultDistance", "15"},
        {"Misc", "flightStatsIsActive", "false"},
        {"Misc", "vfrFlight", "false"},
        {"Misc", "informationsPosition", "800"},
        {"Misc", "latestVersion", "0"},  // the version the user asked not to be told of again
        {"Flight Snapshots", "scrambleKey", "vorlane.snapshot"},
        {"Flight Snapshots", "scrambleCounter", "46534C56"},
        {"Positions", "osdFlightInfoLeft", nullptr},
        {"Positions", "osdFlightInfoTop", nullptr},
        {"Positions", "osdDebugInfoLeft", nullptr},
        {"Positions", "osdDebugInfoTop", nullptr},
        {"Positions", "frequenciesPositionLeft", nullptr},
        {"Positions", "frequenciesPositionTop", nullptr},
        {"Positions", "dialogPositionLeft", nullptr},
        {"Positions", "dialogPositionTop", nullptr},
        {"Positions", "muiFreqPosLeft", nullptr},
        {"Positions", "muiFreqPosTop", nullptr},
        {"Positions", "muiDialogPosLeft", nullptr},
        {"Positions", "muiDialogPosTop", nullptr},
        {"Positions", "muiFlightPlanPosLeft", nullptr},
        {"Positions", "muiFlightPlanPosTop", nullptr},
        {"Positions", "muiOptionsPosLeft", nullptr},
        {"Positions", "muiOptionsPosTop", nullptr},
        {"Positions", "muiAboutPosLeft", nullptr},
        {"Positions", "muiAboutPosTop", nullptr},
        {"Positions", "muiReadbackPosLeft", nullptr},
        {"Positions", "muiReadbackPosTop", nullptr},
        {"Positions", "muiChooseRunwayPosLeft", nullptr},
        {"Positions", "muiChooseRunwayPosTop", nullptr},
        {"Positions", "muiDepRwyPosLeft", nullptr},
        {"Positions", "muiDepRwyPosTop", nullptr},
        {"Positions", "muiArrRwyPosLeft", nullptr},
        {"Positions", "muiArrRwyPosTop", nullptr},
        // navDisplayPosLeft and navDisplayPosTop follow here once the nav display keeps a
        // position; until then it never reports one.
        {"Flight Plan", "FL", "0"},
        {"Flight Plan", "ICAOFlightName", ""},
        {"Flight Plan", "ICAOFlightNumber", ""},
        {"Flight Plan", "TransLevelFLDep", "50"},
        {"Flight Plan", "TransLevelFLArr", "50"},
        {"Flight Plan", "route", nullptr},
        {"Flight Plan", "dep", nullptr},
        {"Flight Plan", "arr", nullptr},
        {"Live Traffic", "enabled", "true"},
    };
    return keys;
}

// "[section] key" for every key line of a written file, in file order.
std::vector<std::string> keyLines(const std::string& file) {
    std::vector<std::string> out;
    std::istringstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        // A line without an equals sign is kept whole, so a stray line shows up as an unexpected
        // key.
        out.push_back(section + " " + line.substr(0, line.find('=')));
    }
    return out;
}

TEST_F(SettingsTest, FirstRunWritesEveryKeyOfTheFormatWithItsLoadValue) {
    std::string expected = "; Vorlane Settings\n";
    // Differs from every section name, so the first key opens its section like any other.
    const char* section = "";
    for (const FormatKey& k : formatKeys()) {
        // The header is added before the key's value is looked at. That is why [SimBrief] and
        // [Positions] are expected even though none of their keys is written on a first run.
        if (std::strcmp(section, k.section) != 0) expected += std::string("\n[") + k.section + "]\n";
        section = k.section;
        if (k.firstRun) expected += std::string(k.key) + "=" + k.firstRun + "\n";
    }
    saveAndWait();
    // Compares the complete text, so an extra blank line or a key in another place fails as well.
    EXPECT_EQ(testsupport::readFile(settingsPath()), expected);

    // The settings kept in the flight object are back at a new flight object's values.
    const auto fresh = std::make_unique<pilot>();
    // With the file comparison above, this ties the format table to the class:
    // headingAnnounceDelayAP has to be 12 in both.
    EXPECT_EQ(pilotObj.headingAnnounceDelay, fresh->headingAnnounceDelay);
    EXPECT_EQ(pilotObj.headingAnnounceDelayAP, fresh->headingAnnounceDelayAP);
    EXPECT_EQ(pilotObj.vfrFlight, fresh->vfrFlight);
    EXPECT_EQ(pilotObj.plannedFL, fresh->plannedFL);
    EXPECT_EQ(pilotObj.pianoDiVolo, fresh->pianoDiVolo);
}

TEST_F(SettingsTest, EveryConditionalKeyIsWrittenInFormatOrder) {
    // Every remembered window position, read from a file, then every other condition met.
    std::string positions = "[Positions]\n";
    // Nine windows with two coordinates each make up 18 lines. Both numbers are positive, since
    // some windows do not keep a negative left.
    for (const char* w :
         {"Freq", "Dialog", "FlightPlan", "Options", "About", "Readback", "ChooseRunway", "DepRwy", "ArrRwy"})
        positions += std::string("mui") + w + "PosLeft=200\nmui" + w + "PosTop=300\n";
    writeSettingsFile(positions);
    readSettings();
    developerDEBUG = true;
    for (OSD_Overlay* o : {&flightInfoOSD, &debugInfoOSD}) {
        o->savedLeft = 120;
        o->savedTop = 700;
        o->hasSavedPosition = 1;
    }
    // The top of 50 lies above 10, the limit at or below which the frequencies position is not
    // written.
    frequenciesPositionLeft = dialogPositionLeft = 40;
    frequenciesPositionTop = dialogPositionTop = 50;
    setText(simbriefPilotID, sizeof simbriefPilotID, "123456");
    pilotObj.pianoDiVolo = "KSEA SUMMA J1 PDX";
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    saveAndWait();

    std::vector<std::string> expected;
    for (const FormatKey& k : formatKeys()) expected.push_back(std::string("[") + k.section + "] " + k.key);
    EXPECT_EQ(keyLines(testsupport::readFile(settingsPath())), expected);
}

// Each case sets one key and leaves the other missing, so both globals are checked every time: one
// for the value read, one for its default.
TEST_F(SettingsTest, NumbersAreReadFromTheirLeadingDigits) {
    struct Case {
        const char* line;  // in [General]
        int monitor;       // uiMonitorIndex, -1 when missing or unreadable
        float radius;      // holdingPointRadius, 0.1 when missing or unreadable
        bool reported;     // an unreadable value is logged with its key
    };
    // Reading stops at the first character that does not fit: "30.0" gives the integer 30 and "-3
    // px" gives -3. A lone "-" has no digits, 99999999999 exceeds a 32-bit int and 1e999 exceeds a
    // double, so these count as unreadable. So do inf and nan, although they are spellings of
    // floating-point values.
    const Case cases[] = {
        {"uiMonitorIndex=30.0", 30, 0.1f, false},       {"uiMonitorIndex=25nm", 25, 0.1f, false},
        {"uiMonitorIndex=+2", 2, 0.1f, false},          {"uiMonitorIndex=-3 px", -3, 0.1f, false},
        {"uiMonitorIndex=nm25", -1, 0.1f, true},        {"uiMonitorIndex=-", -1, 0.1f, true},
        {"uiMonitorIndex=99999999999", -1, 0.1f, true}, {"holdingPointRadius=0.25nm", -1, 0.25f, false},
        {"holdingPointRadius=.5", -1, 0.5f, false},     {"holdingPointRadius=1", -1, 1.0f, false},
        {"holdingPointRadius=inf", -1, 0.1f, true},     {"holdingPointRadius=nan", -1, 0.1f, true},
        {"holdingPointRadius=1e999", -1, 0.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeSettingsFile(std::string("[General]\n") + c.line + "\n");
        // Moved for each case, or the report from an earlier one would satisfy or spoil this
        // check.
        mark_ = xpsim::logLines().size();
        // 7 is neither a default nor an expected result, so a global the read left alone is
        // noticed.
        uiMonitorIndex = 7;
        holdingPointRadius = 7.0f;
        readSettings();
        EXPECT_EQ(uiMonitorIndex, c.monitor);
        EXPECT_FLOAT_EQ(holdingPointRadius, c.radius);
        // Checked in both directions: a readable value must not be reported either.
        EXPECT_EQ(newLogHas("has an unreadable value"), c.reported);
    }
}

// A holding-point radius no aircraft can reach, or one wider than an airport (which hands
// the aircraft to tower at the gate), reads as the default with a log line.
TEST_F(SettingsTest, TheHoldingPointRadiusIsKeptWithinReach) {
    // Both limits belong to the range: 0.01 and 1 are kept, while 0.005 and 2 fall back to 0.1.
    const struct {
        const char* value;
        float radius;
    } cases[] = {
        {"0.01", 0.01f}, {"1", 1.0f}, {"1e38", 0.1f}, {"2", 0.1f}, {"-0.5", 0.1f}, {"0", 0.1f}, {"0.005", 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        writeSettingsFile(std::string("[General]\nholdingPointRadius=") + c.value + "\n");
        mark_ = xpsim::logLines().size();
        holdingPointRadius = 7.0f;
        readSettings();
        EXPECT_FLOAT_EQ(holdingPointRadius, c.radius);
        // A log line is due exactly when the value was replaced. "1" stays 1 and must be silent;
        // "2" becomes 0.1 and must be reported.
        EXPECT_EQ(newLogHas("[General] holdingPointRadius") && newLogHas("is outside 0.01..1 nm; 0.1 is used"),
                  c.radius != std::stof(c.value));
    }
}

TEST_F(SettingsTest, TextsReadBackAsWrittenOnTheNextSave) {
    struct Case {
        // A std::string, because some of the texts contain NUL bytes. Those are built with an
        // explicit length (25 for the azureKey case); without it the text would end at the NUL.
        std::string fileText;
        std::function<void()> before;
        const char* writtenLine;  // a line of both saves
    };
    // In the first case the name has room for 16 characters: 15 letters and the blank. The blank
    // is dropped at the first read. Were it kept, it would be written at the end of the line and
    // lost at the next read, and the two saves would differ.
    const std::vector<Case> cases = {
        // A cut that ends in a blank, a tab or a carriage return drops them.
        {"[Flight Plan]\nICAOFlightName=ABCDEFGHIJKLMNO PQR\n", [] {}, "\nICAOFlightName=ABCDEFGHIJKLMNO\n"},
        {"[Flight Plan]\nICAOFlightNumber=ABCDEFGHIJKLMN\t\tPQR\n", [] {}, "\nICAOFlightNumber=ABCDEFGHIJKLMN\n"},
        {"[Radio]\nazureRegion=abcdefghijklmnopqrstuvwxyz0123\rX\n", [] {},
         "\nazureRegion=abcdefghijklmnopqrstuvwxyz0123\n"},
        // A value starting with a NUL byte reads as empty: the setting keeps its value.
        {std::string("[Radio]\nazureKey=\0hidden\n", 25), [] { setText(azureKey, sizeof azureKey, "kept-key"); },
         "\nazureKey=kept-key\n"},
        {std::string("[SimBrief]\nsimbriefPilotID=\0\n", 29),
         [] { setText(simbriefPilotID, sizeof simbriefPilotID, "654321"); }, "\nsimbriefPilotID=654321\n"},
        {std::string("[LLM]\nmodelPath=\0x.gguf\n", 24), [] {}, "\nmodelPath=llm/Phi-3.5-mini-instruct-Q4_K_M.gguf\n"},
        {std::string("[Flight Plan]\nroute=\0KSEA\n", 26), [] { pilotObj.pianoDiVolo = "KEEP ME"; },
         "\nroute=KEEP ME\n"},
        // Later in the value, the text before the NUL byte is kept.
        {std::string("[Radio]\nazureRegion=west\0europe\n", 32), [] {}, "\nazureRegion=west\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writtenLine);
        // The cases share the globals, so each has to start without the texts the one before it
        // left behind. It comes before c.before(), which would otherwise be undone.
        resetSettingsToFirstRun();
        writeSettingsFile(c.fileText);
        c.before();
        readSettings();
        saveAndWait();
        const std::string first = testsupport::readFile(settingsPath());
        readSettings();
        saveAndWait();
        // Saving, reading and saving again must change nothing, which is stricter than finding the
        // expected line.
        EXPECT_EQ(testsupport::readFile(settingsPath()), first);
        EXPECT_NE(first.find(c.writtenLine), std::string::npos) << first;
    }
    // The mark was not moved in the loop, so the line may come from any of the cases.
    EXPECT_TRUE(newLogHas("azureKey holds a NUL byte"));
}

TEST_F(SettingsTest, MissingKeysAreNamedInOneLine) {
    developerDEBUG = true;  // an info line
    writeSettingsFile("[General]\npluginAutostart=true\n[Radio]\nazureKey=k\nazureRegion=r\n");
    readSettings();
    std::vector<std::string> lines;
    for (const std::string& l : newLogLines())
        if (l.find("Settings file lacks") != std::string::npos) lines.push_back(l);
    // An ASSERT, since the next line takes the first element.
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // Present keys are not named; a section missing as a whole is named alone.
    for (const char* named :
         {"[General] randomFlightOnStart, autoFlyOnStart", "uiMonitorIndex; [On-screen Display]; [Theme];",
          "[Radio] isSpeechActivated,", "checkSquawkCode; [FMS Programming]", "[Live Traffic]"})
        EXPECT_NE(line.find(named), std::string::npos) << named << "\n" << line;
    // The first two keys are present. simbriefPilotID, route and the positions are absent but
    // written only under a condition, so a file without them is complete.
    for (const char* absent : {"pluginAutostart", "azureKey", "simbriefPilotID", "route", "Positions", "updateCheck"})
        EXPECT_EQ(line.find(absent), std::string::npos) << absent << "\n" << line;

    // A file the plugin wrote lacks nothing.
    saveAndWait();
    // Leaves the line from the first read out of the next check.
    mark_ = xpsim::logLines().size();
    readSettings();
    EXPECT_FALSE(newLogHas("Settings file lacks"));
}

// The steps are functions because each case prepares and examines a different global.
struct ReadCase {
    const char* fileText;
    std::function<void()> before;
    std::function<void()> check;
};

TEST_F(SettingsTest, ClampsAndForcedKeys) {
    // A value out of range is handled in one of three ways. Some move to the nearest limit: a text
    // scale of 20 becomes 50, 400 becomes 300. Some take a default: outline mode 7 becomes 2. The
    // theme keeps what it had: 9 leaves the 2 set before. Empty texts also keep the old value,
    // except modelPath, which gets its default.
    const std::vector<ReadCase> cases = {
        {"[On-screen Display]\nosdTextScalePercent=20\n", [] {}, [] { EXPECT_EQ(osdTextScalePercent, 50); }},
        {"[On-screen Display]\nosdTextScalePercent=400\n", [] {}, [] { EXPECT_EQ(osdTextScalePercent, 300); }},
        {"[Radio Log]\nradioLogMaxLines=0\n", [] {}, [] { EXPECT_EQ(radioLogMaxLines, 1); }},
        {"[Radio Log]\nradioLogMaxLines=12\n", [] {}, [] { EXPECT_EQ(radioLogMaxLines, 8); }},
        {"[On-screen Display]\nhudOutlineMode=7\n", [] {}, [] { EXPECT_EQ(hudOutlineMode, 2); }},
        {"[On-screen Display]\nhudOutlineMode=-1\n", [] {}, [] { EXPECT_EQ(hudOutlineMode, 2); }},
        {"[On-screen Display]\nhudOutlineMode=4\n", [] {}, [] { EXPECT_EQ(hudOutlineMode, 4); }},
        {"[Theme]\nthemeId=9\n", [] { themeId = 2; }, [] { EXPECT_EQ(themeId, 2); }},
        {"[Theme]\nthemeId=1\n", [] { themeId = 2; }, [] { EXPECT_EQ(themeId, 1); }},
        {"[LLM]\nbackend=3\n", [] {}, [] { EXPECT_EQ(llmBackend, 0); }},
        {"[LLM]\nbackend=-1\n", [] {}, [] { EXPECT_EQ(llmBackend, 0); }},
        {"[LLM]\nbackend=2\n", [] {}, [] { EXPECT_EQ(llmBackend, 0); }},  // no local backend
        {"[LLM]\nmodelPath=\n", [] { setText(llmModelPath, sizeof llmModelPath, "other.gguf"); },
         [] { EXPECT_STREQ(llmModelPath, "llm/Phi-3.5-mini-instruct-Q4_K_M.gguf"); }},
        {"[General]\nautoFlyOnStart=true\n", [] {}, [] { EXPECT_FALSE(autoFlyOnStart); }},
        {"[General]\nrandomFlightOnStart=true\n", [] {}, [] { EXPECT_FALSE(randomFlightOnStart); }},
        {"[Radio]\nnativeTtsRadioStatic=true\n", [] {}, [] { EXPECT_FALSE(nativeTtsRadioStatic); }},
        {"[Misc]\nflightStatsIsActive=true\n", [] { flightStatsIsActive = true; },
         [] { EXPECT_FALSE(flightStatsIsActive); }},
        {"[SimBrief]\nsimbriefPilotID=\n", [] { setText(simbriefPilotID, sizeof simbriefPilotID, "123456"); },
         [] { EXPECT_STREQ(simbriefPilotID, "123456"); }},
        {"[Flight Plan]\nICAOFlightName=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", [] {},
         [] { EXPECT_STREQ(IcaoFlightName, "ABCDEFGHIJKLMNOP"); }},
        {"[Flight Plan]\nroute=\n", [] { pilotObj.pianoDiVolo = "KEEP ME"; },
         [] { EXPECT_EQ(pilotObj.pianoDiVolo, "KEEP ME"); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.fileText);
        writeSettingsFile(std::string("[General]\npluginAutostart=true\n") + c.fileText);
        // Runs after the file is written and just before the read, so the read is the only step
        // that can change what it sets.
        c.before();
        readSettings();
        c.check();
    }

    // Forced keys are always written "false".
    autoFlyOnStart = randomFlightOnStart = nativeTtsRadioStatic = true;
    saveAndWait();
    const std::string file = testsupport::readFile(settingsPath());
    for (const char* line :
         {"\nautoFlyOnStart=false\n", "\nrandomFlightOnStart=false\n", "\nnativeTtsRadioStatic=false\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
}

TEST_F(SettingsTest, RememberedWindowPositions) {
    writeSettingsFile(
        "[Positions]\nmuiReadbackPosLeft=-200\nmuiReadbackPosTop=100\nmuiDialogPosLeft=-200\nmuiDialogPosTop=50\n"
        "muiChooseRunwayPosLeft=-50\nmuiChooseRunwayPosTop=60\nmuiOptionsPosLeft=300\nmuiOptionsPosTop=800\n"
        "frequenciesPositionLeft=40\nfrequenciesPositionTop=5\n");
    readSettings();
    // Saving what was just read shows which positions were accepted and which of those are worth
    // writing.
    saveAndWait();
    const std::string file = testsupport::readFile(settingsPath());
    // A negative left is a valid remembered position for the runway windows (written
    // whenever saved) but is not written for the readback window, and is ignored for the
    // dialog window; a frequencies top of 10 or less is not written.
    EXPECT_NE(file.find("\nmuiChooseRunwayPosLeft=-50\nmuiChooseRunwayPosTop=60\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nmuiOptionsPosLeft=300\nmuiOptionsPosTop=800\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("muiReadbackPosLeft"), std::string::npos) << file;
    EXPECT_EQ(file.find("muiDialogPosLeft"), std::string::npos) << file;
    // The left of 40 would be acceptable by itself; the top of 5 keeps the left out as well.
    EXPECT_EQ(file.find("frequenciesPositionLeft"), std::string::npos) << file;
}

TEST_F(SettingsTest, GarbageValuesGiveDefaultsAndSpareTheOtherKeys) {
    writeSettingsFile(
        "[General]\nregionAsia=true\nholdingPointRadius=nan\nuiMonitorIndex=x12\n"
        "[Radio Log]\nradioLogMaxLines=abc\n"
        "[Altitude]\nqnh=maybe\n"
        "[Misc]\nswitchCenterDefaultDistance=99999999999\n"
        "[Radio]\nazureKey=k-garbage-test-0001\nazureRegion=westeurope\n");
    // Makes the false expected below meaningful: it has to come from the default for an unreadable
    // value, as the first-run value is true.
    qnh = true;
    readSettings();

    EXPECT_TRUE(regionAsia);
    EXPECT_FLOAT_EQ(holdingPointRadius, 0.1f);
    EXPECT_EQ(uiMonitorIndex, -1);
    EXPECT_EQ(radioLogMaxLines, 4);
    EXPECT_FALSE(qnh);
    // The number does not fit a 32-bit int and gives 100, the default for a missing key, not a
    // value cut to size.
    EXPECT_EQ(switchCenterDefaultDistance, 100);
    EXPECT_STREQ(azureKey, "k-garbage-test-0001");
    for (const char* key :
         {"holdingPointRadius", "uiMonitorIndex", "radioLogMaxLines", "qnh", "switchCenterDefaultDistance"})
        EXPECT_TRUE(newLogHas(std::string(key) + " has an unreadable value")) << key;

    // The good keys survive the next write; the bad ones are written with their defaults.
    saveAndWait();
    const std::string file = testsupport::readFile(settingsPath());
    EXPECT_NE(file.find("\nregionAsia=true\n"), std::string::npos);
    EXPECT_NE(file.find("\nazureKey=k-garbage-test-0001\nazureRegion=westeurope\n"), std::string::npos);
    EXPECT_NE(file.find("\nradioLogMaxLines=4\n"), std::string::npos);

    // Binary garbage and a file cut off in the middle of a line read without harm.
    std::string binary("[Radio]\nazureRegion=northeurope\n");
    // 131 is odd, so 256 steps in a row yield each byte value once; 4096 bytes are 16 such rounds.
    // Line ends, brackets, equals signs and NUL bytes are therefore all among them.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    // The leading line end closes the garbage, so the next section starts on a line of its own.
    // The last key is cut short and has no value, which leaves maxHeadingError at its default of
    // 10.
    binary += "\n[Radio Log]\nradioLogMaxLines=6\n[Vectoring]\nmaxHeadingErr";
    writeSettingsFile(binary);
    readSettings();
    EXPECT_STREQ(azureRegion, "northeurope");
    EXPECT_EQ(radioLogMaxLines, 6);
    EXPECT_EQ(maxHeadingError, 10);
}

TEST_F(SettingsTest, UnreadableFileIsReportedAndChangesNothing) {
    // Something that is not a readable file under the settings name.
    fs::create_directories(settingsPath());
    radioLogMaxLines = 3;
    readSettings();
    // 3 is not the default for a missing key, which is 4, so this also shows that the file was not
    // treated as an empty one.
    EXPECT_EQ(radioLogMaxLines, 3);
    EXPECT_TRUE(newLogHas("exists but cannot be read"));
    fs::remove_all(settingsPath());

    // Taking away the permissions would have no effect for root, and the second half could not
    // fail as it should.
    if (geteuid() == 0) return;  // root reads any file
    writeSettingsFile("[Radio Log]\nradioLogMaxLines=7\n");
    ::chmod(settingsPath().c_str(), 0);
    // The folder case logged the same text, so its line has to be left out here.
    mark_ = xpsim::logLines().size();
    readSettings();
    ::chmod(settingsPath().c_str(), 0600);
    EXPECT_EQ(radioLogMaxLines, 3);
    EXPECT_TRUE(newLogHas("exists but cannot be read"));
}

TEST_F(SettingsTest, ReplaceIsAtomicAndOwnerOnly) {
    // With no mask, the 0600 checked below must come from the writer itself. The mask belongs to
    // the whole process, so it is put back before the first ASSERT can end the test.
    const mode_t oldMask = ::umask(0);
    writeSettingsFile("; old\n[Radio]\nazureKey=old-key\n");
    ::chmod(settingsPath().c_str(), 0644);

    // Whatever an earlier crash left under the old temporary name, a file or a folder,
    // disturbs neither reading nor writing and is left as it is.
    writeSettingsFile("[Radio]\nazureKey=half-writ", "settings.ini.tmp/inside");
    readSettings();
    EXPECT_STREQ(azureKey, "old-key");
    setText(azureKey, sizeof azureKey, "new-key");
    // From here on each folder flush also notes what settings.ini holds at that moment.
    fileCalls().watchFile = settingsPath();
    saveAndWait();
    ::umask(oldMask);
    EXPECT_NE(testsupport::readFile(settingsPath()).find("\nazureKey=new-key\n"), std::string::npos);
    // Two names and no more: the new file, and the folder left under the old temporary name. The
    // writer's own temporary file must be gone.
    EXPECT_EQ(folderEntries(), (std::set<std::string>{"settings.ini", "settings.ini.tmp"}));
    struct stat st;
    ASSERT_EQ(::stat(settingsPath().c_str(), &st), 0);
    // The old file had 0644, so the new one does not take over the mode of the file it replaces.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The folder is flushed after the rename, when it already names the new file.
    ASSERT_EQ(fileCalls().folderSyncs.size(), 1u);
    EXPECT_TRUE(fileCalls().folderSyncs[0].sameAs(folder_));
    // Finding the new key in the content seen during the folder flush proves the order: rename
    // first, then flush.
    EXPECT_NE(fileCalls().folderSyncs[0].watchedContent.find("\nazureKey=new-key\n"), std::string::npos);
}

TEST_F(SettingsTest, AFailedStepLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The three cases follow the order of the steps in a save: make the temporary file, flush it,
    // rename it over the old one.
    const std::vector<Case> cases = {
        {"temporary file cannot be made (full disk)", [] { fileCalls().mkostempError = ENOSPC; }},
        {"temporary file cannot be flushed", [] { fileCalls().fileSyncError = EIO; }},
        {"rename fails",
         [this] {
             // A file cannot be renamed over a folder, so making settings.ini a folder, with
             // something inside, stops the save at its last step.
             fs::remove(settingsPath());
             fs::create_directories(settingsPath() + "/occupied");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all and not remove, since the rename case leaves a folder with content under this
        // name.
        fs::remove_all(settingsPath());
        writeSettingsFile("; old\n[Radio]\nazureKey=old-key\n");
        // Read before c.arrange(), which in the rename case takes the file away.
        const std::string before = testsupport::readFile(settingsPath());
        c.arrange();
        mark_ = xpsim::logLines().size();
        setText(azureKey, sizeof azureKey, "newer-key");
        saveAndWait();
        // Lifts the failure before the next case prepares its files.
        resetFileCalls();
        EXPECT_TRUE(newLogHas("settings.ini not written"));
        EXPECT_EQ(folderEntries(), std::set<std::string>{"settings.ini"}) << "no temporary file is left behind";
        // In the rename case a folder stands here and there is no old content to compare.
        if (fs::is_regular_file(settingsPath())) {
            EXPECT_EQ(testsupport::readFile(settingsPath()), before);
        }
    }
    fs::remove_all(settingsPath());
}

// The save does not wait for the disk: with the writer held in its flush, further saves
// return at once; only the newest of those waiting is written, and it ends on disk.
TEST_F(SettingsTest, SavesDoNotWaitForTheDiskAndTheNewestEndsOnDisk) {
    writeSettingsFile("; old\n[Radio Log]\nradioLogMaxLines=1\n");
    // Closed before the first save, so the writer is certain to stop in the flush of that one.
    flushGate().set(true);
    radioLogMaxLines = 2;
    writeSettings();
    // Without this wait, the saves in the loop could replace the first one before the writer had
    // picked it up, and the count of two flushes below would not hold.
    ASSERT_TRUE(flushGate().waitUntilHeld()) << "the writer never flushed the first save";
    // Six saves while one is held. Each takes the place of the one waiting before it, so 3 to 7
    // are never written and 8 remains.
    for (int lines = 3; lines <= 8; ++lines) {
        radioLogMaxLines = lines;
        writeSettings();  // returns while the writer is held: the simulator's thread goes on
    }
    EXPECT_EQ(radioLogMaxLines, 8) << "the values in memory are the truth meanwhile";
    flushGate().set(false);
    Settings_FinishWrites();

    const std::string file = testsupport::readFile(settingsPath());
    EXPECT_NE(file.find("\nradioLogMaxLines=8\n"), std::string::npos) << file;
    // An ASSERT, as both entries are used below.
    ASSERT_EQ(fileCalls().fileSyncs.size(), 2u) << "the first save, then only the newest of those that waited";
    EXPECT_NE(fileCalls().fileSyncs[0].find("\nradioLogMaxLines=2\n"), std::string::npos);
    // The record was taken from the temporary file at its flush, the text in file from the final
    // name; equal content means nothing was added after the flush.
    EXPECT_EQ(fileCalls().fileSyncs[1], file) << "the file was flushed whole before it replaced the old one";
    EXPECT_EQ(folderEntries(), std::set<std::string>{"settings.ini"}) << "no temporary file is left behind";
    EXPECT_FALSE(newLogHas("not written"));
}

// Many saves in a row, each read back at once: the reader sees the newest values, and
// the file ends with the last.
TEST_F(SettingsTest, ReadingRightAfterASaveSeesTheNewValues) {
    for (int i = 0; i < 40; ++i) {
        const std::string region = "region-" + std::to_string(i);
        setText(azureRegion, sizeof azureRegion, region.c_str());
        // Runs through 1 to 8 and starts again: i = 7 gives 8, i = 8 gives 1. Staying within the
        // clamp lets the value come back unchanged.
        radioLogMaxLines = 1 + i % 8;
        writeSettings();
        // Overwritten in memory, this and the next value, so the match below can come only from
        // the read. The 0 is outside the allowed range and cannot be an expected result.
        setText(azureRegion, sizeof azureRegion, "changed-in-memory");
        radioLogMaxLines = 0;
        // There is deliberately no wait before this call: reading has to give the newest save even
        // if the writer has not finished with it.
        readSettings();
        ASSERT_STREQ(azureRegion, region.c_str()) << "save " << i;
        ASSERT_EQ(radioLogMaxLines, 1 + i % 8) << "save " << i;
    }
    Settings_FinishWrites();
    EXPECT_NE(testsupport::readFile(settingsPath()).find("\nazureRegion=region-39\n"), std::string::npos);
}

// A folder the writer cannot write to: one clear line, the values in memory are kept, and
// the next save once the folder is writable again puts them on disk.
TEST_F(SettingsTest, AReadOnlyFolderIsLoggedAndLosesNoValue) {
    writeSettingsFile("; old\n[Radio]\nazureRegion=old-region\n");
    // The failure comes from the replaced mkostemp and not from folder permissions, which would
    // not stop a test running as root.
    fileCalls().mkostempError = EROFS;
    setText(azureRegion, sizeof azureRegion, "kept-region");
    writeSettings();
    Settings_FinishWrites();
    EXPECT_TRUE(
        newLogHas("settings.ini not written (create temporary file: Read-only file system); the previous "
                  "file is unchanged"));
    EXPECT_STREQ(azureRegion, "kept-region");
    // The whole text is compared, so the old file was neither rewritten nor cut short.
    EXPECT_EQ(testsupport::readFile(settingsPath()), "; old\n[Radio]\nazureRegion=old-region\n");

    // The folder counts as writable again. No value is set anew before the next save, so what it
    // writes is what memory kept.
    fileCalls().mkostempError = 0;
    writeSettings();
    Settings_FinishWrites();
    EXPECT_NE(testsupport::readFile(settingsPath()).find("\nazureRegion=kept-region\n"), std::string::npos);
}

// A failure met by the writer reaches the log without any further save, through the
// once-a-second report.
TEST_F(SettingsTest, AFailedWriteIsReportedByThePeriodicCheck) {
    fileCalls().fileSyncError = EIO;
    writeSettings();
    // Settings_FinishWrites() would log the failure itself and leave nothing for the periodic
    // check to report.
    SettingsWriter_Finish();  // the writer is done; nothing has been logged yet
    EXPECT_FALSE(newLogHas("settings.ini not written"));
    // Called directly in place of the simulator's timer, so the test need not wait a second.
    TeleportWatchFlightLoop(1.0f, 1.0f, 1, nullptr);
    EXPECT_TRUE(newLogHas("settings.ini not written (flush: Input/output error)"));
    // A second round with no new save must find the failure already reported.
    TeleportWatchFlightLoop(1.0f, 1.0f, 2, nullptr);
    size_t lines = 0;
    // The comparison counts as 1 for a matching line and 0 otherwise, so the sum is the number of
    // reports.
    for (const std::string& l : newLogLines()) lines += l.find("settings.ini not written") != std::string::npos;
    EXPECT_EQ(lines, 1u) << "each failure is logged once";
}

TEST_F(SettingsTest, SymbolicLinkIsWrittenThrough) {
    struct Case {
        const char* name;
        std::string link;    // what settings.ini points to
        std::string target;  // the file written, relative to the plugin folder
    };
    const std::string store = root_ + "store";
    // A relative link is resolved from the folder it lies in. Three steps up from
    // Resources/plugins/Vorlane lead to the simulator's root, where the store folder is.
    const std::vector<Case> cases = {
        {"relative link", "../../../store/real.ini", "../../../store/real.ini"},
        {"absolute link", store + "/real.ini", "../../../store/real.ini"},
        {"link to a link", "chain.ini", "../../../store/real.ini"},
        {"link to a file still to be made", "../../../store/new.ini", "../../../store/new.ini"},
    };
    fs::create_directories(store);
    // Made once for all the cases, which is why chain.ini is among the expected folder entries
    // each time.
    fs::create_symlink("../../../store/real.ini", folder_ + "/chain.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(store, "real.ini", "; old\n");
        // Takes away what an earlier case may have made, so in the last case the save has to
        // create the target itself.
        fs::remove(store + "/new.ini");
        // Removes the link, not the file it points to.
        fs::remove(settingsPath());
        fs::create_symlink(c.link, settingsPath());
        // The case's name marks which save reached the target. The longest has 31 characters and
        // must fit azureRegion for the search below to find it whole.
        setText(azureRegion, sizeof azureRegion, c.name);
        saveAndWait();

        // Renaming the new file over the link's own name would put a regular file here and leave
        // the target as it was.
        ASSERT_TRUE(fs::is_symlink(settingsPath()));
        EXPECT_EQ(fs::read_symlink(settingsPath()).string(), c.link);
        const std::string target = folder_ + "/" + c.target;
        EXPECT_NE(testsupport::readFile(target).find(std::string("\nazureRegion=") + c.name + "\n"), std::string::npos);
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(folderEntries(), (std::set<std::string>{"settings.ini", "chain.ini"}));
        std::set<std::string> stored;
        for (const auto& e : fs::directory_iterator(store)) stored.insert(e.path().filename().string());
        // The two counts add up to the size of the set only if it holds no other name.
        EXPECT_EQ(stored.count("real.ini") + stored.count("new.ini"), stored.size()) << "no temporary file left";
        // An ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(fileCalls().folderSyncs.empty());
        // The folder to flush is the one where the rename took place: the target's, not the one
        // holding the link.
        EXPECT_TRUE(fileCalls().folderSyncs.back().sameAs(store));
        resetFileCalls();
    }
}

TEST_F(SettingsTest, KeysNeverReachTheLog) {
    // Both debug switches are on so that the log is as talkative as these can make it.
    developerDEBUG = true;
    userDebug = true;
    setText(azureKey, sizeof azureKey, "AZKEY-5f1e2d3c");
    setText(geminiApiKey, sizeof geminiApiKey, "GMKEY-9a8b7c6d");
    saveAndWait();
    readSettings();
    // A damaged key value is reported by name only.
    writeSettingsFile("[Radio]\nazureKey=AZKEY-5f1e2d3c\n[LLM]\ngeminiApiKey=GMKEY-9a8b7c6d\nbackend=GMKEY-bad\n");
    readSettings();
    // The file just read has no userDebug key, so the switch may not have survived the read.
    userDebug = true;
    readVoices();
    // Guards the loop below, which would also pass with an empty log.
    EXPECT_TRUE(newLogHas("WRITING settings.ini file"));  // the log was really written
    for (const std::string& line : newLogLines()) {
        // Searches for the start of the key, so a value logged only in part is caught as well.
        EXPECT_EQ(line.find("AZKEY"), std::string::npos) << line;
        EXPECT_EQ(line.find("GMKEY"), std::string::npos) << line;
    }
}

// A list of a million voices keeps the first 256 and says so once; a voices file that
// cannot be read is named in the log, not passed over in silence.
TEST_F(SettingsTest, VoiceListIsCappedAndAnUnreadableVoicesFileIsLogged) {
    std::string voices = "[Azure Random Voices]\n";
    // One entry per line: 1000000 less the 256 that are kept gives the 999744 named in the log
    // line expected below.
    for (int i = 0; i < 1000000; ++i) voices += "en-US-Voice" + std::to_string(i) + "Neural\n";
    testsupport::writeFile(folder_, "voices.ini", voices);
    azureTtsOn = true;
    vociRandom.clear();
    mark_ = xpsim::logLines().size();
    readVoices();
    // An ASSERT, since the first entry is used next.
    ASSERT_EQ(vociRandom.size(), 256u);
    EXPECT_STREQ(vociRandom[0].name, "en-US-Voice0Neural");
    // Too many entries are cut but do not count as a bad list, so the speech engine stays as
    // chosen.
    EXPECT_TRUE(azureTtsOn);
    int lines = 0;
    for (const std::string& l : newLogLines())
        lines += l.find("voices.ini: 999744 entries past the first 256 of a section left out") != std::string::npos;
    EXPECT_EQ(lines, 1);

    fs::remove(folder_ + "/voices.ini");
    // A folder under the file's name exists but cannot be read as a file, the same means as in the
    // test of settings.ini.
    fs::create_directories(folder_ + "/voices.ini");
    vociRandom.clear();
    mark_ = xpsim::logLines().size();
    readVoices();
    EXPECT_TRUE(vociRandom.empty());
    EXPECT_TRUE(newLogHas("Voices file '" + folder_ + "/voices.ini' exists but cannot be read"));
    fs::remove_all(folder_ + "/voices.ini");
}

TEST_F(SettingsTest, VoicesFollowTheSpeechEngine) {
    // Only the Azure sections have entries; the WinTTS ones are there but empty. The same file
    // therefore gives a full result or none, depending on azureTtsOn.
    const std::string voices =
        "[Azure User Voice]\nen-US-GuyNeural\n[Azure Random Voices]\nen-GB-RyanNeural\nen-US-JennyNeural\n"
        "en-AU-WilliamNeural\n[WinTTS User Voice]\n[WinTTS Random Voices]\n";
    testsupport::writeFile(folder_, "voices.ini", voices);

    azureTtsOn = true;
    // Emptied, so the name checked below must come from the file.
    userVoice[0] = '\0';
    vociRandom.clear();
    readVoices();
    EXPECT_TRUE(azureTtsOn);
    EXPECT_TRUE(vociCustom);
    EXPECT_STREQ(userVoice, "en-US-GuyNeural");
    ASSERT_EQ(vociRandom.size(), 3u);
    EXPECT_STREQ(vociRandom[0].name, "en-GB-RyanNeural");
    // A voice just read is not marked as used.
    EXPECT_FALSE(vociRandom[0].used);
    EXPECT_STREQ(vociRandom[2].name, "en-AU-WilliamNeural");

    // The simulator's speech has no voices configured here: Azure stays off.
    azureTtsOn = false;
    userVoice[0] = '\0';
    vociRandom.clear();
    readVoices();
    // The Azure voices are still in the file, but with the other engine chosen they must not be
    // taken.
    EXPECT_TRUE(vociRandom.empty());
    EXPECT_FALSE(vociCustom);
    EXPECT_FALSE(azureTtsOn);

    // No voices file at all switches Azure speech off; an older Voices.txt is still read.
    fs::remove(folder_ + "/voices.ini");
    azureTtsOn = true;
    readVoices();
    EXPECT_FALSE(azureTtsOn);
    EXPECT_FALSE(vociCustom);
    // This file has no user voice section. Random voices by themselves are enough to keep Azure
    // speech on.
    testsupport::writeFile(folder_, "Voices.txt", "[Azure Random Voices]\nen-IE-ConnorNeural\n");
    azureTtsOn = true;
    readVoices();
    EXPECT_TRUE(azureTtsOn);
    ASSERT_EQ(vociRandom.size(), 1u);
    EXPECT_STREQ(vociRandom[0].name, "en-IE-ConnorNeural");
}

}  // namespace

}  // namespace file_SettingsTest
