#include "core/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "XPLMUtilities.h"
#include "autofly/AutoFlySwitches.h"
#include "core/Config.h"
#include "core/DeveloperMode.h"
#include "core/Log.h"
#include "core/Pilot.h"
#include "display/NavDisplay.h"
#include "display/Overlay.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/LlmService.h"
#include "radio/RadioWindows.h"
#include "radio/Theme.h"
#include "windows/InfoWindows.h"
#include "windows/OptionsWindow.h"

// ---- globals, at their first-run values --------------------------------------------

bool randomFlightGenerationEnabled = false;
bool gEnableNativeTtsRadioStaticFeature = false;

bool pluginAutostart = true;
bool randomFlightOnStart = false;
bool autoFlyOnStart = false;
bool autoFlyAutoSkipEnabled = true;
bool regionEurope = true;
bool regionNorthAmerica = false;
bool regionSouthAmerica = false;
bool regionAfrica = false;
bool regionAsia = false;
bool regionOceania = false;
bool exportGeoJSON = true;
bool userDebug = false;
bool animationEnabled = true;
float holdingPointRadius = 0.1f;
int uiMonitorIndex = -1;

bool onScreenWarnings = true;
bool headingIndicatorActive = true;
int osdTextScalePercent = 100;
int hudOutlineMode = 2;

int themeId = 0;

char simbriefPilotID[32] = "";

bool manualRunwaySelection = true;
bool manualParkingSelection = false;
bool skipSIDSTAR = false;
bool previewSIDSTAR = true;

bool radioLogEnabled = true;
int radioLogMaxLines = 4;
bool radioLogAutoHide = true;
int radioLogAutoHideTimeout = 30;
bool radioLogFirstHideSeen = false;
bool radioLogShowAnchor = true;
bool simTimeStampMessages = false;

int llmBackend = 0;
char geminiApiKey[128] = "";
int llmMaxTokens = 150;
int selectedModelIndex = 0;
char llmModelPath[256] = "llm/Phi-3.5-mini-instruct-Q4_K_M.gguf";

bool isSpeechActivated = true;
bool allowNonStandardPhraseology = false;
bool azureTtsOn = false;
bool nativeTtsRadioStatic = false;
bool disableVoiceOnReadBack = false;
bool releaseRadioBetweenDialogs = false;
bool pointInsteadDecimal = false;
bool checkSquawkCode = false;
char azureKey[256] = "";
char azureRegion[32] = "";

bool enableFmcProgramming = true;
bool programFMSApproxILS = true;

int maxHeadingError = 10;
bool reduceVectorCalls = false;
bool preciseHeading = true;
bool calculateWCA = true;
bool skipApprox = false;

bool qnh = true;
bool altimeterDecimal = false;
bool lowAltitudeSpeedWarning = false;
bool checkGroundElevation = true;
bool respectRestrictions = true;

bool welcomeMessage_v3 = true;
bool firstReadback = true;
float offsetFirstReadback = 0.9f;
float offsetFirstTurn = 0.5f;
int switchCenterDefaultDistance = 15;
bool flightStatsIsActive = false;
int informationsPosition = 800;
std::string announcedLatestVersion = "0";
bool updateCheck = true;

int osdFlightInfoLeft = 0, osdFlightInfoTop = 0;
int osdDebugInfoLeft = 0, osdDebugInfoTop = 0;
int frequenciesPositionLeft = 0, frequenciesPositionTop = 0;
int dialogPositionLeft = 0, dialogPositionTop = 0;

char IcaoFlightName[32] = "";
char IcaoFlightNumber[32] = "";
int transLevelFLDep = 50;
int transLevelFLArr = 50;

bool liveTrafficEnabled = true;

char userVoice[32] = "";
std::vector<voceRandom> vociRandom;
bool vociCustom = false;

namespace {

using VK::Config::Table;

constexpr const char* kReadTag = "readSettings";
constexpr const char* kWriteTag = "writeSettings";
constexpr const char* kVoicesTag = "readVoices";

constexpr const char* kGeneral = "General";
constexpr const char* kOsd = "On-screen Display";
constexpr const char* kTheme = "Theme";
constexpr const char* kSimBrief = "SimBrief";
constexpr const char* kRunways = "Runway & SID/STAR Selection";
constexpr const char* kRadioLog = "Radio Log";
constexpr const char* kLlm = "LLM";
constexpr const char* kRadio = "Radio";
constexpr const char* kFms = "FMS Programming";
constexpr const char* kVectoring = "Vectoring";
constexpr const char* kAltitude = "Altitude";
constexpr const char* kMisc = "Misc";
constexpr const char* kPositions = "Positions";
constexpr const char* kFlightPlan = "Flight Plan";
constexpr const char* kLiveTraffic = "Live Traffic";

// Left value of the windows whose negative positions are valid, meaning "not saved".
constexpr int kNoSavedLeft = -999999;

// ---- remembered positions of the toolkit windows -----------------------------------
//
// The settings file keeps the remembered position (savedLeft, savedTop, useSaved) of nine
// dialog windows. Each is reached through windowPositionSlot() only.

struct WindowPositionSlot {
    int* savedLeft;
    int* savedTop;
    int* useSaved;
};

enum class WindowReadRule { LeftAboveZero, AnyButNoSaved };
enum class WindowWriteRule { SavedAndLeftAboveZero, WhenSaved };

struct RememberedWindow {
    const char* leftKey;
    const char* topKey;
    WindowReadRule read;
    WindowWriteRule write;
};

// In file order.
constexpr RememberedWindow kRememberedWindows[] = {
    {"muiFreqPosLeft", "muiFreqPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiDialogPosLeft", "muiDialogPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiFlightPlanPosLeft", "muiFlightPlanPosTop", WindowReadRule::LeftAboveZero,
     WindowWriteRule::SavedAndLeftAboveZero},
    {"muiOptionsPosLeft", "muiOptionsPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiAboutPosLeft", "muiAboutPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiReadbackPosLeft", "muiReadbackPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiChooseRunwayPosLeft", "muiChooseRunwayPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::WhenSaved},
    {"muiDepRwyPosLeft", "muiDepRwyPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::WhenSaved},
    {"muiArrRwyPosLeft", "muiArrRwyPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::WhenSaved},
};
constexpr int kRememberedWindowCount = sizeof kRememberedWindows / sizeof kRememberedWindows[0];

// Windows in the order of kRememberedWindows.
MUI_Window* const kRememberedWindowRecords[kRememberedWindowCount] = {
    &muiFrequencySelectorWin, &muiDialogControlWin, &muiFileFlightPlanWin, &muiOptionsWin,   &muiAboutWin,
    &muiReadbackWin,          &muiChooseRunwayWin,  &muiDepRunwayWin,      &muiArrRunwayWin,
};

WindowPositionSlot windowPositionSlot(int index) {
    MUI_Window& w = *kRememberedWindowRecords[index];
    return {&w.savedLeft, &w.savedTop, &w.useSaved};
}

// ---- reading -------------------------------------------------------------------------

const std::string* findValue(const Table& table, const char* section, const char* key) {
    const auto s = table.find(section);
    if (s == table.end()) return nullptr;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return nullptr;
    return &k->second;
}

// The value is never logged: some keys hold the user's service keys.
void reportBadValue(const char* section, const char* key) {
    LogError(kReadTag, "[%s] %s has an unreadable value, the default is used", section, key);
}

bool isBoolWord(const std::string& value) {
    std::string lower(value);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const char* const kWords[] = {"true", "1", "yes", "on", "false", "0", "no", "off"};
    for (const char* w : kWords)
        if (lower == w) return true;
    return false;
}

bool readBool(const Table& t, const char* section, const char* key, bool missing) {
    const std::string* v = findValue(t, section, key);
    if (!v || v->empty()) return missing;
    if (!isBoolWord(*v)) {
        reportBadValue(section, key);
        return missing;
    }
    return VK::Config::GetBool(t, section, key, missing);
}

// A whole-value decimal integer (an optional sign, then digits only) within the int range;
// anything else gives the missing default with a log line.
int readInt(const Table& t, const char* section, const char* key, int missing) {
    const std::string* v = findValue(t, section, key);
    if (!v || v->empty()) return missing;
    const char* p = v->data();
    const char* end = p + v->size();
    if (*p == '+') ++p;
    int result = 0;
    const std::from_chars_result r = std::from_chars(p, end, result, 10);
    if (r.ec != std::errc() || r.ptr != end) {
        reportBadValue(section, key);
        return missing;
    }
    return result;
}

// A whole-value finite decimal number within the float range; anything else gives the
// missing default with a log line.
float readFloat(const Table& t, const char* section, const char* key, float missing) {
    const std::string* v = findValue(t, section, key);
    if (!v || v->empty()) return missing;
    const char* p = v->data();
    const char* end = p + v->size();
    if (*p == '+') ++p;
    const char* first = (p < end && *p == '-') ? p + 1 : p;
    double result = 0.0;
    const bool decimal = first < end && ((*first >= '0' && *first <= '9') || *first == '.');
    const std::from_chars_result r = decimal ? std::from_chars(p, end, result, std::chars_format::general)
                                             : std::from_chars_result{p, std::errc::invalid_argument};
    if (!decimal || r.ec != std::errc() || r.ptr != end || !std::isfinite(result) || std::fabs(result) > FLT_MAX) {
        reportBadValue(section, key);
        return missing;
    }
    return static_cast<float>(result);
}

// Copies a non-empty value into a fixed array, cut to maxChars and to the array's size
// less one, NUL-terminated. An empty or missing value leaves the array as it was.
void readText(const Table& t, const char* section, const char* key, char* out, std::size_t size,
              std::size_t maxChars = static_cast<std::size_t>(-1)) {
    const std::string* v = findValue(t, section, key);
    if (!v || v->empty()) return;
    std::size_t n = v->size();
    if (n > size - 1) n = size - 1;
    if (n > maxChars) n = maxChars;
    std::memcpy(out, v->data(), n);
    out[n] = '\0';
}

template <std::size_t N>
void readText(const Table& t, const char* section, const char* key, char (&out)[N]) {
    readText(t, section, key, out, N);
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool canOpenForReading(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

// ---- the settings that live in the flight object ------------------------------------

void readFlightObjectVectoring(const Table& t) {
    pilotObj.headingAnnounceDelay = readInt(t, kVectoring, "headingAnnounceDelay", 5);
    pilotObj.headingAnnounceDelayAP = readInt(t, kVectoring, "headingAnnounceDelayAP", 5);
}

void readFlightObjectMisc(const Table& t) { pilotObj.vfrFlight = readBool(t, kMisc, "vfrFlight", false); }

void readFlightObjectPlan(const Table& t) {
    pilotObj.plannedFL = readInt(t, kFlightPlan, "FL", 0);
    LogInfo(kReadTag, "READ FL=%d from [%s]", pilotObj.plannedFL, kFlightPlan);
}

void readFlightObjectRoute(const Table& t) {
    const std::string route = VK::Config::GetStr(t, kFlightPlan, "route", "");
    if (!route.empty()) {
        pilotObj.pianoDiVolo = route;
        LogInfo(kReadTag, "READ route='%s' from [%s] (overrides saved state)", route.c_str(), kFlightPlan);
    }
    const std::string dep = VK::Config::GetStr(t, kFlightPlan, "dep", "");
    if (!dep.empty()) pilotObj.depICAO = dep;
    const std::string arr = VK::Config::GetStr(t, kFlightPlan, "arr", "");
    if (!arr.empty()) pilotObj.arrICAO = arr;
}

// ---- writing -------------------------------------------------------------------------

// Writes data to path through "<path>.tmp" in the same folder, created with owner-only
// permissions, flushed to disk and renamed over path; a failure at any step leaves the
// old file untouched and removes the temporary file. errorOut: the failing step.
bool replaceFileAtomically(const std::string& path, const std::string& data, std::string& errorOut) {
    const std::string tmp = path + ".tmp";
    // A temporary file left by an earlier crash (whatever it is) goes first; O_EXCL then
    // guarantees the file written is the one created here.
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        errorOut = std::string("create temporary file: ") + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;  // whatever the umask
    if (!ok) errorOut = std::string("set permissions: ") + std::strerror(errno);
    const char* p = data.data();
    std::size_t left = data.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            errorOut = std::string("write: ") + std::strerror(errno);
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) {
        errorOut = std::string("flush: ") + std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        errorOut = std::string("close: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        errorOut = std::string("replace: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

void writeRememberedPositions(std::ostream& out) {
    using VK::Config::WriteKey;
    if (flightInfoOSD.hasSavedPosition) {
        WriteKey(out, "osdFlightInfoLeft", flightInfoOSD.savedLeft);
        WriteKey(out, "osdFlightInfoTop", flightInfoOSD.savedTop);
    }
    if (developerDEBUG && debugInfoOSD.hasSavedPosition) {
        WriteKey(out, "osdDebugInfoLeft", debugInfoOSD.savedLeft);
        WriteKey(out, "osdDebugInfoTop", debugInfoOSD.savedTop);
    }
    if (frequenciesPositionLeft > 0 && frequenciesPositionTop > 10) {
        WriteKey(out, "frequenciesPositionLeft", frequenciesPositionLeft);
        WriteKey(out, "frequenciesPositionTop", frequenciesPositionTop);
    }
    if (dialogPositionLeft > 0 && dialogPositionTop > 10) {
        WriteKey(out, "dialogPositionLeft", dialogPositionLeft);
        WriteKey(out, "dialogPositionTop", dialogPositionTop);
    }
    for (int i = 0; i < kRememberedWindowCount; ++i) {
        const RememberedWindow& w = kRememberedWindows[i];
        const WindowPositionSlot slot = windowPositionSlot(i);
        if (!*slot.useSaved) continue;
        if (w.write == WindowWriteRule::SavedAndLeftAboveZero && *slot.savedLeft <= 0) continue;
        WriteKey(out, w.leftKey, *slot.savedLeft);
        WriteKey(out, w.topKey, *slot.savedTop);
    }
    int navLeft = 0, navTop = 0;
    bool navSaved = false;
    NavDisplay_GetSavedPosition(navLeft, navTop, navSaved);
    if (navSaved && navLeft > 0) {
        WriteKey(out, "navDisplayPosLeft", navLeft);
        WriteKey(out, "navDisplayPosTop", navTop);
    }
}

void readRememberedPositions(const Table& t) {
    osdFlightInfoLeft = readInt(t, kPositions, "osdFlightInfoLeft", 0);
    osdFlightInfoTop = readInt(t, kPositions, "osdFlightInfoTop", 0);
    if (osdFlightInfoLeft > 0) {
        flightInfoOSD.savedLeft = osdFlightInfoLeft;
        flightInfoOSD.savedTop = osdFlightInfoTop;
        flightInfoOSD.hasSavedPosition = 1;
    }
    osdDebugInfoLeft = readInt(t, kPositions, "osdDebugInfoLeft", 0);
    osdDebugInfoTop = readInt(t, kPositions, "osdDebugInfoTop", 0);
    if (osdDebugInfoLeft > 0) {
        debugInfoOSD.savedLeft = osdDebugInfoLeft;
        debugInfoOSD.savedTop = osdDebugInfoTop;
        debugInfoOSD.hasSavedPosition = 1;
    }
    frequenciesPositionLeft = readInt(t, kPositions, "frequenciesPositionLeft", 0);
    frequenciesPositionTop = readInt(t, kPositions, "frequenciesPositionTop", 0);
    dialogPositionLeft = readInt(t, kPositions, "dialogPositionLeft", 0);
    dialogPositionTop = readInt(t, kPositions, "dialogPositionTop", 0);

    for (int i = 0; i < kRememberedWindowCount; ++i) {
        const RememberedWindow& w = kRememberedWindows[i];
        const bool anyLeft = w.read == WindowReadRule::AnyButNoSaved;
        const int left = readInt(t, kPositions, w.leftKey, anyLeft ? kNoSavedLeft : 0);
        const int top = readInt(t, kPositions, w.topKey, 0);
        if (anyLeft ? left != kNoSavedLeft : left > 0) {
            const WindowPositionSlot slot = windowPositionSlot(i);
            *slot.savedLeft = left;
            *slot.savedTop = top;
            *slot.useSaved = 1;
        }
    }

    for (const char* key : {"navDisplayPosLeft", "navDisplayPosTop"}) {
        const std::string v = VK::Config::GetStr(t, kPositions, key, "");
        if (!v.empty()) NavDisplay_LoadPosition(key, v.c_str());
    }
}

}  // namespace

std::string PluginFolderFilePath(const char* fileName) {
    char systemPath[2048] = "";
    XPLMGetSystemPath(systemPath);
    systemPath[sizeof systemPath - 1] = '\0';
    const char* sepText = XPLMGetDirectorySeparator();
    const std::string sep = sepText ? sepText : "/";
    std::string path(systemPath);
    path += "Resources";
    path += sep;
    path += "plugins";
    path += sep;
    path += "Vorlane";
    path += sep;
    path += fileName ? fileName : "";
    return path;
}

std::string PluginFolderFileWithLegacy(const char* fileName, const char* legacyName) {
    const std::string path = PluginFolderFilePath(fileName);
    if (canOpenForReading(path)) return path;
    return PluginFolderFilePath(legacyName);
}

void readSettings() {
    using namespace VK::Config;

    PrintDebug(kReadTag, "READING settings.ini file");
    const std::string path = PluginFolderFileWithLegacy(kSettingsFileName, kSettingsLegacyFileName);
    LogInfo(kReadTag, "Setting file path: '%s'", path.c_str());

    for (const char* name : {kSettingsFileName, kSettingsLegacyFileName}) {
        const std::string candidate = PluginFolderFilePath(name);
        if (fileExists(candidate) && (!isRegularFile(candidate) || !canOpenForReading(candidate)))
            LogError(kReadTag, "Settings file '%s' exists but cannot be read", candidate.c_str());
    }

    const Table t = ParseFile(path);
    if (t.empty()) {
        PrintInfo(kReadTag, "Settings file could not be found or is empty!");
        return;
    }

    // [General]
    pluginAutostart = readBool(t, kGeneral, "pluginAutostart", false);
    randomFlightOnStart = randomFlightGenerationEnabled ? readBool(t, kGeneral, "randomFlightOnStart", false) : false;
    {
        const bool fromFile = readBool(t, kGeneral, "autoFlyOnStart", false);
        if (autoFlyOnStartFeatureEnabled) {
            autoFlyOnStart = fromFile;
        } else {
            if (fromFile) PrintInfo(kReadTag, "autoFlyOnStart forced off by hidden startup AutoFly kill switch");
            autoFlyOnStart = false;
        }
    }
    autoFlyAutoSkipEnabled = readBool(t, kGeneral, "autoFlyAutoSkipEnabled", true);
    regionEurope = readBool(t, kGeneral, "regionEurope", true);
    regionNorthAmerica = readBool(t, kGeneral, "regionNorthAmerica", false);
    regionSouthAmerica = readBool(t, kGeneral, "regionSouthAmerica", false);
    regionAfrica = readBool(t, kGeneral, "regionAfrica", false);
    regionAsia = readBool(t, kGeneral, "regionAsia", false);
    regionOceania = readBool(t, kGeneral, "regionOceania", false);
    exportGeoJSON = readBool(t, kGeneral, "exportGeoJSON", false);
    userDebug = readBool(t, kGeneral, "userDebug", false);
    animationEnabled = readBool(t, kGeneral, "animationEnabled", true);
    holdingPointRadius = readFloat(t, kGeneral, "holdingPointRadius", 0.1f);
    uiMonitorIndex = readInt(t, kGeneral, "uiMonitorIndex", -1);

    // [On-screen Display]
    onScreenWarnings = readBool(t, kOsd, "onScreenWarnings", true);
    headingIndicatorActive = readBool(t, kOsd, "headingIndicatorActive", false);
    osdTextScalePercent = clampInt(readInt(t, kOsd, "osdTextScalePercent", 100), 50, 300);
    hudOutlineMode = readInt(t, kOsd, "hudOutlineMode", 2);
    if (hudOutlineMode < 0 || hudOutlineMode > 4) hudOutlineMode = 2;

    // [Theme]
    {
        const int id = readInt(t, kTheme, "themeId", 0);
        if (id >= 0 && id <= 3) ApplyTheme(id);
    }

    // [SimBrief]
    readText(t, kSimBrief, "simbriefPilotID", simbriefPilotID);

    // [Runway & SID/STAR Selection]
    manualRunwaySelection = readBool(t, kRunways, "manualRunwaySelection", true);
    manualParkingSelection = readBool(t, kRunways, "manualParkingSelection", false);
    skipSIDSTAR = readBool(t, kRunways, "skipSIDSTAR", false);
    previewSIDSTAR = readBool(t, kRunways, "previewSIDSTAR", true);

    // [Radio Log]
    radioLogEnabled = readBool(t, kRadioLog, "radioLogEnabled", true);
    radioLogMaxLines = clampInt(readInt(t, kRadioLog, "radioLogMaxLines", 4), 1, 8);
    radioLogAutoHide = readBool(t, kRadioLog, "radioLogAutoHide", false);
    radioLogAutoHideTimeout = readInt(t, kRadioLog, "radioLogAutoHideTimeout", 10);
    radioLogFirstHideSeen = readBool(t, kRadioLog, "radioLogFirstHideSeen", false);
    radioLogShowAnchor = readBool(t, kRadioLog, "radioLogShowAnchor", true);
    simTimeStampMessages = readBool(t, kRadioLog, "simTimeStampMessages", false);

    // [LLM]
    llmBackend = readInt(t, kLlm, "backend", 1);
    if (llmBackend < 0 || llmBackend > 2) llmBackend = 0;
    if (llmBackend == 2 && !LLM_LocalBackendAvailable()) llmBackend = 0;
    readText(t, kLlm, "geminiApiKey", geminiApiKey);
    llmMaxTokens = readInt(t, kLlm, "maxTokens", 150);
    selectedModelIndex = readInt(t, kLlm, "selectedModel", 0);
    {
        const std::string v = GetStr(t, kLlm, "modelPath", "");
        if (v.empty()) {
            std::strncpy(llmModelPath, kDefaultLlmModelPath, sizeof llmModelPath - 1);
            llmModelPath[sizeof llmModelPath - 1] = '\0';
        } else {
            readText(t, kLlm, "modelPath", llmModelPath);
        }
    }

    // [Radio]
    isSpeechActivated = readBool(t, kRadio, "isSpeechActivated", true);
    allowNonStandardPhraseology = readBool(t, kRadio, "allowNonStandardPhraseology", false);
    azureTtsOn = readBool(t, kRadio, "azureTtsOn", false);
    nativeTtsRadioStatic =
        gEnableNativeTtsRadioStaticFeature ? readBool(t, kRadio, "nativeTtsRadioStatic", false) : false;
    disableVoiceOnReadBack = readBool(t, kRadio, "disableVoiceOnReadBack", false);
    releaseRadioBetweenDialogs = readBool(t, kRadio, "releaseRadioBetweenDialogs", false);
    pointInsteadDecimal = readBool(t, kRadio, "pointInsteadDecimal", false);
    checkSquawkCode = readBool(t, kRadio, "checkSquawkCode", true);
    readText(t, kRadio, "azureKey", azureKey);
    readText(t, kRadio, "azureRegion", azureRegion);

    // [FMS Programming]
    enableFmcProgramming = readBool(t, kFms, "enableFmcProgramming", true);
    programFMSApproxILS = readBool(t, kFms, "programFMSApproxILS", false);

    // [Vectoring]
    maxHeadingError = readInt(t, kVectoring, "maxHeadingError", 10);
    readFlightObjectVectoring(t);
    reduceVectorCalls = readBool(t, kVectoring, "reduceVectorCalls", false);
    preciseHeading = readBool(t, kVectoring, "preciseHeading", false);
    calculateWCA = readBool(t, kVectoring, "calculateWCA", true);
    skipApprox = readBool(t, kVectoring, "skipApprox", false);

    // [Altitude]
    qnh = readBool(t, kAltitude, "qnh", false);
    altimeterDecimal = readBool(t, kAltitude, "altimeterDecimal", false);
    lowAltitudeSpeedWarning = readBool(t, kAltitude, "lowAltitudeSpeedWarning", true);
    checkGroundElevation = readBool(t, kAltitude, "checkGroundElevation", true);
    respectRestrictions = readBool(t, kAltitude, "respectRestrictions", true);

    // [Misc]
    welcomeMessage_v3 = readBool(t, kMisc, "welcomeMessage_v3", false);
    firstReadback = readBool(t, kMisc, "firstReadback", false);
    offsetFirstReadback = readFloat(t, kMisc, "offsetFirstReadback", 0.0f);
    offsetFirstTurn = readFloat(t, kMisc, "offsetFirstTurn", 0.0f);
    switchCenterDefaultDistance = readInt(t, kMisc, "switchCenterDefaultDistance", 100);
    flightStatsIsActive = false;
    readFlightObjectMisc(t);
    informationsPosition = readInt(t, kMisc, "informationsPosition", 0);
    {
        const std::string v = GetStr(t, kMisc, "latestVersion", "");
        if (!v.empty()) announcedLatestVersion = v;
    }
    updateCheck = readBool(t, kMisc, "updateCheck", true);

    // [Positions]
    readRememberedPositions(t);

    // [Flight Plan]
    readFlightObjectPlan(t);
    readText(t, kFlightPlan, "ICAOFlightName", IcaoFlightName, sizeof IcaoFlightName, 16);
    readText(t, kFlightPlan, "ICAOFlightNumber", IcaoFlightNumber, sizeof IcaoFlightNumber, 16);
    readFlightObjectRoute(t);
    transLevelFLDep = readInt(t, kFlightPlan, "TransLevelFLDep", 50);
    transLevelFLArr = readInt(t, kFlightPlan, "TransLevelFLArr", 50);

    // [Live Traffic]
    liveTrafficEnabled = readBool(t, kLiveTraffic, "enabled", true);
}

void writeSettings() {
    using namespace VK::Config;

    PrintDebug(kWriteTag, "WRITING settings.ini file");
    std::ostringstream out;
    out << "; Vorlane Settings\n";

    WriteSection(out, kGeneral);
    WriteKey(out, "pluginAutostart", pluginAutostart);
    WriteKey(out, "randomFlightOnStart", randomFlightGenerationEnabled ? randomFlightOnStart : false);
    WriteKey(out, "autoFlyOnStart", autoFlyOnStartFeatureEnabled ? autoFlyOnStart : false);
    WriteKey(out, "autoFlyAutoSkipEnabled", autoFlyAutoSkipEnabled);
    WriteKey(out, "regionEurope", regionEurope);
    WriteKey(out, "regionNorthAmerica", regionNorthAmerica);
    WriteKey(out, "regionSouthAmerica", regionSouthAmerica);
    WriteKey(out, "regionAfrica", regionAfrica);
    WriteKey(out, "regionAsia", regionAsia);
    WriteKey(out, "regionOceania", regionOceania);
    WriteKey(out, "exportGeoJSON", exportGeoJSON);
    WriteKey(out, "userDebug", userDebug);
    WriteKey(out, "animationEnabled", animationEnabled);
    WriteKey(out, "holdingPointRadius", holdingPointRadius);
    WriteKey(out, "uiMonitorIndex", uiMonitorIndex);

    WriteSection(out, kOsd);
    WriteKey(out, "onScreenWarnings", onScreenWarnings);
    WriteKey(out, "headingIndicatorActive", headingIndicatorActive);
    WriteKey(out, "osdTextScalePercent", osdTextScalePercent);
    WriteKey(out, "hudOutlineMode", hudOutlineMode);

    WriteSection(out, kTheme);
    WriteKey(out, "themeId", themeId);

    WriteSection(out, kSimBrief);
    if (simbriefPilotID[0]) WriteKey(out, "simbriefPilotID", static_cast<const char*>(simbriefPilotID));

    WriteSection(out, kRunways);
    WriteKey(out, "manualRunwaySelection", manualRunwaySelection);
    WriteKey(out, "manualParkingSelection", manualParkingSelection);
    WriteKey(out, "skipSIDSTAR", skipSIDSTAR);
    WriteKey(out, "previewSIDSTAR", previewSIDSTAR);

    WriteSection(out, kRadioLog);
    WriteKey(out, "radioLogEnabled", radioLogEnabled);
    WriteKey(out, "radioLogMaxLines", radioLogMaxLines);
    WriteKey(out, "radioLogAutoHide", radioLogAutoHide);
    WriteKey(out, "radioLogAutoHideTimeout", radioLogAutoHideTimeout);
    WriteKey(out, "radioLogFirstHideSeen", radioLogFirstHideSeen);
    WriteKey(out, "radioLogShowAnchor", radioLogShowAnchor);
    WriteKey(out, "simTimeStampMessages", simTimeStampMessages);

    WriteSection(out, kLlm);
    WriteKey(out, "backend", llmBackend);
    WriteKey(out, "geminiApiKey", static_cast<const char*>(geminiApiKey));
    WriteKey(out, "maxTokens", llmMaxTokens);
    WriteKey(out, "selectedModel", selectedModelIndex);
    WriteKey(out, "modelPath", static_cast<const char*>(llmModelPath));

    WriteSection(out, kRadio);
    WriteKey(out, "isSpeechActivated", isSpeechActivated);
    WriteKey(out, "allowNonStandardPhraseology", allowNonStandardPhraseology);
    WriteKey(out, "azureTtsOn", azureTtsOn);
    WriteKey(out, "nativeTtsRadioStatic", gEnableNativeTtsRadioStaticFeature ? nativeTtsRadioStatic : false);
    WriteKey(out, "disableVoiceOnReadBack", disableVoiceOnReadBack);
    WriteKey(out, "releaseRadioBetweenDialogs", releaseRadioBetweenDialogs);
    WriteKey(out, "pointInsteadDecimal", pointInsteadDecimal);
    WriteKey(out, "checkSquawkCode", checkSquawkCode);
    WriteKey(out, "azureKey", static_cast<const char*>(azureKey));
    WriteKey(out, "azureRegion", static_cast<const char*>(azureRegion));

    WriteSection(out, kFms);
    WriteKey(out, "enableFmcProgramming", enableFmcProgramming);
    WriteKey(out, "programFMSApproxILS", programFMSApproxILS);

    WriteSection(out, kVectoring);
    WriteKey(out, "maxHeadingError", maxHeadingError);
    WriteKey(out, "headingAnnounceDelay", static_cast<int>(pilotObj.headingAnnounceDelay));
    WriteKey(out, "headingAnnounceDelayAP", static_cast<int>(pilotObj.headingAnnounceDelayAP));
    WriteKey(out, "reduceVectorCalls", reduceVectorCalls);
    WriteKey(out, "preciseHeading", preciseHeading);
    WriteKey(out, "calculateWCA", calculateWCA);
    WriteKey(out, "skipApprox", skipApprox);

    WriteSection(out, kAltitude);
    WriteKey(out, "qnh", qnh);
    WriteKey(out, "altimeterDecimal", altimeterDecimal);
    WriteKey(out, "lowAltitudeSpeedWarning", lowAltitudeSpeedWarning);
    WriteKey(out, "checkGroundElevation", checkGroundElevation);
    WriteKey(out, "respectRestrictions", respectRestrictions);

    WriteSection(out, kMisc);
    WriteKey(out, "welcomeMessage_v3", welcomeMessage_v3);
    WriteKey(out, "firstReadback", firstReadback);
    WriteKey(out, "offsetFirstReadback", offsetFirstReadback);
    WriteKey(out, "offsetFirstTurn", offsetFirstTurn);
    WriteKey(out, "switchCenterDefaultDistance", switchCenterDefaultDistance);
    WriteKey(out, "flightStatsIsActive", flightStatsIsActive);
    WriteKey(out, "vfrFlight", static_cast<bool>(pilotObj.vfrFlight));
    WriteKey(out, "informationsPosition", informationsPosition);

    WriteSection(out, kPositions);
    writeRememberedPositions(out);

    WriteSection(out, kFlightPlan);
    LogInfo(kWriteTag, "WRITE FL=%d", static_cast<int>(pilotObj.plannedFL));
    WriteKey(out, "FL", static_cast<int>(pilotObj.plannedFL));
    WriteKey(out, "ICAOFlightName", static_cast<const char*>(IcaoFlightName));
    WriteKey(out, "ICAOFlightNumber", static_cast<const char*>(IcaoFlightNumber));
    WriteKey(out, "TransLevelFLDep", transLevelFLDep);
    WriteKey(out, "TransLevelFLArr", transLevelFLArr);
    if (!pilotObj.pianoDiVolo.empty()) WriteKey(out, "route", pilotObj.pianoDiVolo);
    if (!pilotObj.depICAO.empty()) WriteKey(out, "dep", pilotObj.depICAO);
    if (!pilotObj.arrICAO.empty()) WriteKey(out, "arr", pilotObj.arrICAO);

    WriteSection(out, kLiveTraffic);
    WriteKey(out, "enabled", liveTrafficEnabled);

    if (!out) {
        PrintError(kWriteTag, "settings could not be formatted; settings.ini left unchanged");
        return;
    }
    const std::string path = PluginFolderFilePath(kSettingsFileName);
    std::string error;
    if (!replaceFileAtomically(path, out.str(), error))
        LogError(kWriteTag, "settings.ini not written (%s); the previous file is unchanged", error.c_str());
}

void readVoices() {
    using namespace VK::Config;

    const std::string path = PluginFolderFileWithLegacy(kVoicesFileName, kVoicesLegacyFileName);
    LogInfo(kVoicesTag, "Voices file path: '%s'", path.c_str());
    const Table t = ParseFile(path);

    const char* userSection = azureTtsOn ? "Azure User Voice" : "WinTTS User Voice";
    const char* randomSection = azureTtsOn ? "Azure Random Voices" : "WinTTS Random Voices";
    LogInfo(kVoicesTag, "TTS engine: %s", azureTtsOn ? "Azure" : "WinTTS");

    const auto user = t.find(userSection);
    if (user != t.end() && !user->second.empty()) {
        const std::string& v = user->second.begin()->second;
        if (!v.empty()) {
            const std::size_t n = v.size() < sizeof userVoice - 1 ? v.size() : sizeof userVoice - 1;
            std::memcpy(userVoice, v.data(), n);
            userVoice[n] = '\0';
        }
    }

    const auto random = t.find(randomSection);
    if (random != t.end()) {
        for (const auto& entry : random->second) {
            const std::string& v = entry.second;
            if (v.empty()) continue;
            voceRandom voice{};
            voice.used = false;
            const std::size_t n = v.size() < sizeof voice.name - 1 ? v.size() : sizeof voice.name - 1;
            std::memcpy(voice.name, v.data(), n);
            voice.name[n] = '\0';
            vociRandom.push_back(voice);
        }
    }

    LogInfo(kVoicesTag, "User voice: '%s', random voices: %i", userVoice, static_cast<int>(vociRandom.size()));

    if (userVoice[0] != '\0' || !vociRandom.empty()) {
        vociCustom = true;
        PrintDebug(kVoicesTag, "Loading custom voices configuration...");
    } else {
        vociCustom = false;
        PrintDebug(kVoicesTag, "No custom voices configuration available...");
        azureTtsOn = false;
        PrintDebug(kVoicesTag, "Azure TTS disabled...");
    }
}
