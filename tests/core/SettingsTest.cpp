// settings.ini and voices.ini: round trip, defaults for an older file, clamps and forced
// keys, damaged files, the crash-safe replace, file permissions and the log.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "core/DeveloperMode.h"
#include "core/Pilot.h"
#include "core/Settings.h"
#include "display/Overlay.h"

namespace {

namespace fs = std::filesystem;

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
struct TextSetting {
    const char* key;
    char* global;
    size_t size;
};

// Every setting read back as written (the forced ones, themeId and flightStatsIsActive
// have their own tests).
std::vector<BoolSetting> boolSettings() {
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

std::vector<FloatSetting> floatSettings() {
    return {{"holdingPointRadius", &holdingPointRadius},
            {"offsetFirstReadback", &offsetFirstReadback},
            {"offsetFirstTurn", &offsetFirstTurn}};
}

std::vector<TextSetting> textSettings() {
    return {{"simbriefPilotID", simbriefPilotID, sizeof simbriefPilotID},
            {"geminiApiKey", geminiApiKey, sizeof geminiApiKey},
            {"llmModelPath", llmModelPath, sizeof llmModelPath},
            {"azureKey", azureKey, sizeof azureKey},
            {"azureRegion", azureRegion, sizeof azureRegion},
            {"IcaoFlightName", IcaoFlightName, sizeof IcaoFlightName},
            {"IcaoFlightNumber", IcaoFlightNumber, sizeof IcaoFlightNumber}};
}

// Every value the tests may change, so each test starts from the same state.
struct SavedState {
    std::vector<bool> bools;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> texts;
    std::string route, dep, arr;
    int themeIdValue;
    bool forced[4];
    bool dev, stats;
    OSD_Overlay info, debug;
    char voice[32];
    std::vector<voceRandom> voices;
    bool custom;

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
    void restore() const {
        size_t i = 0;
        for (auto& s : boolSettings()) *s.global = bools[i++];
        i = 0;
        for (auto& s : intSettings()) *s.global = ints[i++];
        i = 0;
        for (auto& s : floatSettings()) *s.global = floats[i++];
        i = 0;
        for (auto& s : textSettings()) {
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

void setText(char* global, size_t size, const char* value) {
    std::strncpy(global, value, size - 1);
    global[size - 1] = '\0';
}

class SettingsTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        saved_.save();
        root_ = xpsim::simRoot();
        folder_ = root_ + "Resources/plugins/Vorlane";
        fs::create_directories(folder_);
        mark_ = xpsim::logLines().size();
    }
    void TearDown() override {
        saved_.restore();
        FreshFlightTest::TearDown();
    }

    std::string settingsPath() const { return folder_ + "/settings.ini"; }
    void writeSettingsFile(const std::string& content, const char* name = "settings.ini") {
        testsupport::writeFile(folder_, name, content);
    }
    // Log lines written since SetUp.
    std::vector<std::string> newLogLines() const {
        const auto& all = xpsim::logLines();
        return std::vector<std::string>(all.begin() + static_cast<long>(mark_), all.end());
    }
    bool newLogHas(const std::string& text) const {
        for (const auto& l : newLogLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    std::string root_, folder_;
    size_t mark_ = 0;
    SavedState saved_;
};

TEST_F(SettingsTest, PathsAndLegacyChoice) {
    EXPECT_EQ(PluginFolderFilePath("settings.ini"), root_ + "Resources/plugins/Vorlane/settings.ini");
    // No file at all: the legacy name, even though it does not exist either.
    EXPECT_EQ(PluginFolderFileWithLegacy("settings.ini", "Settings.txt"), folder_ + "/Settings.txt");
    writeSettingsFile("x=1\n");
    EXPECT_EQ(PluginFolderFileWithLegacy("settings.ini", "Settings.txt"), settingsPath());
}

TEST_F(SettingsTest, RoundTripKeepsEverySetting) {
    // Values that differ from both the load and the missing defaults, inside every clamp.
    int n = 0;
    for (auto& s : boolSettings()) *s.global = !*s.global;
    const int ints[] = {1, 222, 4, 7, 45, 1, 321, 2, 17, 8, 9, 61, 640, 300, 400, 310, 410, 350, 70, 80};
    for (auto& s : intSettings()) *s.global = ints[n++];
    holdingPointRadius = 0.25f;
    offsetFirstReadback = 1.5f;
    offsetFirstTurn = 0.75f;
    n = 0;
    for (auto& s : textSettings()) setText(s.global, s.size, ("value-" + std::to_string(n++) + "-x").c_str());
    pilotObj.pianoDiVolo = "KSEA SUMMA J1 PDX";
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    themeId = 3;
    flightInfoOSD.savedLeft = 120;
    flightInfoOSD.savedTop = 700;
    flightInfoOSD.hasSavedPosition = 1;

    SavedState written;
    written.save();
    writeSettings();

    // Scramble every global, then read the file back.
    for (auto& s : boolSettings()) *s.global = !*s.global;
    for (auto& s : intSettings()) *s.global = -5;
    for (auto& s : floatSettings()) *s.global = 99.0f;
    for (auto& s : textSettings()) setText(s.global, s.size, "scrambled");
    pilotObj.pianoDiVolo = pilotObj.depICAO = pilotObj.arrICAO = "scrambled";
    themeId = 0;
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
    EXPECT_EQ(osdFlightInfoLeft, 120);

    const std::string file = testsupport::readFile(settingsPath());
    EXPECT_EQ(file.rfind("; Vorlane Settings\n\n[General]\npluginAutostart=", 0), 0u) << file;
}

TEST_F(SettingsTest, OlderFileGetsTheMissingDefaults) {
    // Load values everywhere, so every changed global below comes from a missing default.
    writeSettingsFile("[General]\npluginAutostart=true\n", "Settings.txt");
    readSettings();

    EXPECT_TRUE(pluginAutostart);
    EXPECT_EQ(radioLogAutoHideTimeout, 10);
    EXPECT_TRUE(checkSquawkCode);
    EXPECT_EQ(llmBackend, 1);
    EXPECT_EQ(switchCenterDefaultDistance, 100);
    EXPECT_FALSE(exportGeoJSON);
    EXPECT_FALSE(headingIndicatorActive);
    EXPECT_FALSE(radioLogAutoHide);
    EXPECT_FALSE(programFMSApproxILS);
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
    writeSettings();
    EXPECT_TRUE(fs::exists(settingsPath()));
    EXPECT_EQ(testsupport::readFile(folder_ + "/Settings.txt"), "[General]\npluginAutostart=true\n");
}

TEST_F(SettingsTest, NoFileKeepsEverySettingAndFirstWriteHoldsLoadValues) {
    radioLogAutoHideTimeout = 30;
    readSettings();
    EXPECT_EQ(radioLogAutoHideTimeout, 30);
    writeSettings();
    const std::string file = testsupport::readFile(settingsPath());
    EXPECT_NE(file.find("\nradioLogAutoHideTimeout=30\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nholdingPointRadius=0.1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\noffsetFirstReadback=0.9\n"), std::string::npos) << file;
}

struct ReadCase {
    const char* fileText;
    std::function<void()> before;
    std::function<void()> check;
};

TEST_F(SettingsTest, ClampsAndForcedKeys) {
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
        c.before();
        readSettings();
        c.check();
    }

    // Forced keys are always written "false".
    autoFlyOnStart = randomFlightOnStart = nativeTtsRadioStatic = true;
    writeSettings();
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
    writeSettings();
    const std::string file = testsupport::readFile(settingsPath());
    // A negative left is a valid remembered position for the runway windows (written
    // whenever saved) but is not written for the readback window, and is ignored for the
    // dialog window; a frequencies top of 10 or less is not written.
    EXPECT_NE(file.find("\nmuiChooseRunwayPosLeft=-50\nmuiChooseRunwayPosTop=60\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nmuiOptionsPosLeft=300\nmuiOptionsPosTop=800\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("muiReadbackPosLeft"), std::string::npos) << file;
    EXPECT_EQ(file.find("muiDialogPosLeft"), std::string::npos) << file;
    EXPECT_EQ(file.find("frequenciesPositionLeft"), std::string::npos) << file;
}

TEST_F(SettingsTest, GarbageValuesGiveDefaultsAndSpareTheOtherKeys) {
    writeSettingsFile(
        "[General]\nregionAsia=true\nholdingPointRadius=nan\nuiMonitorIndex=12x\n"
        "[Radio Log]\nradioLogMaxLines=abc\n"
        "[Altitude]\nqnh=maybe\n"
        "[Misc]\nswitchCenterDefaultDistance=99999999999\n"
        "[Radio]\nazureKey=k-garbage-test-0001\nazureRegion=westeurope\n");
    qnh = true;
    readSettings();

    EXPECT_TRUE(regionAsia);
    EXPECT_FLOAT_EQ(holdingPointRadius, 0.1f);
    EXPECT_EQ(uiMonitorIndex, -1);
    EXPECT_EQ(radioLogMaxLines, 4);
    EXPECT_FALSE(qnh);
    EXPECT_EQ(switchCenterDefaultDistance, 100);
    EXPECT_STREQ(azureKey, "k-garbage-test-0001");
    for (const char* key :
         {"holdingPointRadius", "uiMonitorIndex", "radioLogMaxLines", "qnh", "switchCenterDefaultDistance"})
        EXPECT_TRUE(newLogHas(std::string(key) + " has an unreadable value")) << key;

    // The good keys survive the next write; the bad ones are written with their defaults.
    writeSettings();
    const std::string file = testsupport::readFile(settingsPath());
    EXPECT_NE(file.find("\nregionAsia=true\n"), std::string::npos);
    EXPECT_NE(file.find("\nazureKey=k-garbage-test-0001\nazureRegion=westeurope\n"), std::string::npos);
    EXPECT_NE(file.find("\nradioLogMaxLines=4\n"), std::string::npos);

    // Binary garbage and a file cut off in the middle of a line read without harm.
    std::string binary("[Radio]\nazureRegion=northeurope\n");
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131 + 7) & 0xff));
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
    EXPECT_EQ(radioLogMaxLines, 3);
    EXPECT_TRUE(newLogHas("exists but cannot be read"));
    fs::remove_all(settingsPath());

    if (geteuid() == 0) return;  // root reads any file
    writeSettingsFile("[Radio Log]\nradioLogMaxLines=7\n");
    ::chmod(settingsPath().c_str(), 0);
    mark_ = xpsim::logLines().size();
    readSettings();
    ::chmod(settingsPath().c_str(), 0600);
    EXPECT_EQ(radioLogMaxLines, 3);
    EXPECT_TRUE(newLogHas("exists but cannot be read"));
}

TEST_F(SettingsTest, ReplaceIsAtomicAndOwnerOnly) {
    const mode_t oldMask = ::umask(0);
    writeSettingsFile("; old\n[Radio]\nazureKey=old-key\n");
    ::chmod(settingsPath().c_str(), 0644);
    setText(azureKey, sizeof azureKey, "new-key");

    // A temporary file left by a crash between write and rename does not disturb reading,
    // and the next write replaces it.
    writeSettingsFile("[Radio]\nazureKey=half-writ", "settings.ini.tmp");
    readSettings();
    EXPECT_STREQ(azureKey, "old-key");
    setText(azureKey, sizeof azureKey, "new-key");
    writeSettings();
    EXPECT_FALSE(fs::exists(settingsPath() + ".tmp"));
    EXPECT_NE(testsupport::readFile(settingsPath()).find("\nazureKey=new-key\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat(settingsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(oldMask);

    // When the temporary file cannot be made (as on a full disk), the old file stays whole.
    const std::string before = testsupport::readFile(settingsPath());
    fs::create_directories(settingsPath() + ".tmp/blocked");
    setText(azureKey, sizeof azureKey, "newer-key");
    writeSettings();
    EXPECT_EQ(testsupport::readFile(settingsPath()), before);
    EXPECT_TRUE(newLogHas("settings.ini not written"));
    fs::remove_all(settingsPath() + ".tmp");

    // When the rename fails, no temporary file is left behind.
    fs::remove(settingsPath());
    fs::create_directories(settingsPath() + "/occupied");
    writeSettings();
    EXPECT_FALSE(fs::exists(settingsPath() + ".tmp"));
    fs::remove_all(settingsPath());
}

TEST_F(SettingsTest, KeysNeverReachTheLog) {
    developerDEBUG = true;
    userDebug = true;
    setText(azureKey, sizeof azureKey, "AZKEY-5f1e2d3c");
    setText(geminiApiKey, sizeof geminiApiKey, "GMKEY-9a8b7c6d");
    writeSettings();
    readSettings();
    // A damaged key value is reported by name only.
    writeSettingsFile("[Radio]\nazureKey=AZKEY-5f1e2d3c\n[LLM]\ngeminiApiKey=GMKEY-9a8b7c6d\nbackend=GMKEY-bad\n");
    readSettings();
    userDebug = true;
    readVoices();
    EXPECT_TRUE(newLogHas("WRITING settings.ini file"));  // the log was really written
    for (const std::string& line : newLogLines()) {
        EXPECT_EQ(line.find("AZKEY"), std::string::npos) << line;
        EXPECT_EQ(line.find("GMKEY"), std::string::npos) << line;
    }
}

TEST_F(SettingsTest, VoicesFollowTheSpeechEngine) {
    const std::string voices =
        "[Azure User Voice]\nen-US-GuyNeural\n[Azure Random Voices]\nen-GB-RyanNeural\nen-US-JennyNeural\n"
        "en-AU-WilliamNeural\n[WinTTS User Voice]\n[WinTTS Random Voices]\n";
    testsupport::writeFile(folder_, "voices.ini", voices);

    azureTtsOn = true;
    userVoice[0] = '\0';
    vociRandom.clear();
    readVoices();
    EXPECT_TRUE(azureTtsOn);
    EXPECT_TRUE(vociCustom);
    EXPECT_STREQ(userVoice, "en-US-GuyNeural");
    ASSERT_EQ(vociRandom.size(), 3u);
    EXPECT_STREQ(vociRandom[0].name, "en-GB-RyanNeural");
    EXPECT_FALSE(vociRandom[0].used);
    EXPECT_STREQ(vociRandom[2].name, "en-AU-WilliamNeural");

    // The simulator's speech has no voices configured here: Azure stays off.
    azureTtsOn = false;
    userVoice[0] = '\0';
    vociRandom.clear();
    readVoices();
    EXPECT_TRUE(vociRandom.empty());
    EXPECT_FALSE(vociCustom);
    EXPECT_FALSE(azureTtsOn);

    // No voices file at all switches Azure speech off; an older Voices.txt is still read.
    fs::remove(folder_ + "/voices.ini");
    azureTtsOn = true;
    readVoices();
    EXPECT_FALSE(azureTtsOn);
    EXPECT_FALSE(vociCustom);
    testsupport::writeFile(folder_, "Voices.txt", "[Azure Random Voices]\nen-IE-ConnorNeural\n");
    azureTtsOn = true;
    readVoices();
    EXPECT_TRUE(azureTtsOn);
    ASSERT_EQ(vociRandom.size(), 1u);
    EXPECT_STREQ(vociRandom[0].name, "en-IE-ConnorNeural");
}

}  // namespace
