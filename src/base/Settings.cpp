#include "base/Settings.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "XPLMUtilities.h"
#include "base/Config.h"
#include "base/DeveloperMode.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/SettingsWriter.h"

// ---- globals -------------------------------------------------------------------------
//
// The settings kept in settings.ini get their values at load from the first-run column of
// kSettings below (applied when the library is loaded), so that a setting's values are
// written down in one place only.

bool randomFlightGenerationEnabled = false;
bool gEnableNativeTtsRadioStaticFeature = false;
bool autoFlyOnStartFeatureEnabled = false;

bool pluginAutostart, randomFlightOnStart, autoFlyOnStart, autoFlyAutoSkipEnabled;
bool regionEurope, regionNorthAmerica, regionSouthAmerica, regionAfrica, regionAsia, regionOceania;
bool exportGeoJSON, userDebug, animationEnabled;
float holdingPointRadius;
int uiMonitorIndex;

bool onScreenWarnings, headingIndicatorActive;
int osdTextScalePercent, hudOutlineMode;

int themeId;

char simbriefPilotID[32];

bool manualRunwaySelection, manualParkingSelection, skipSIDSTAR, previewSIDSTAR;

bool radioLogEnabled;
int radioLogMaxLines;
bool radioLogAutoHide;
int radioLogAutoHideTimeout;
bool radioLogFirstHideSeen, radioLogShowAnchor, simTimeStampMessages;

int llmBackend;
char geminiApiKey[128];
int llmMaxTokens, selectedModelIndex;
char llmModelPath[256];

bool isSpeechActivated, allowNonStandardPhraseology, azureTtsOn, nativeTtsRadioStatic, disableVoiceOnReadBack;
bool releaseRadioBetweenDialogs, pointInsteadDecimal, checkSquawkCode;
char azureKey[256];
char azureRegion[32];

bool enableFmcProgramming, programFMSApproxILS;

int maxHeadingError;
bool reduceVectorCalls, preciseHeading, calculateWCA, skipApprox;

bool qnh, altimeterDecimal, lowAltitudeSpeedWarning, checkGroundElevation, respectRestrictions;

bool welcomeMessage_v3, firstReadback;
float offsetFirstReadback, offsetFirstTurn;
int switchCenterDefaultDistance;
bool flightStatsIsActive;
int informationsPosition;
std::string announcedLatestVersion;
bool updateCheck;

char flightStateScrambleKey[17];
char flightStateScrambleCounter[9];

char IcaoFlightName[32];
char IcaoFlightNumber[32];
int transLevelFLDep, transLevelFLArr;

bool liveTrafficEnabled;

char userVoice[32] = "";
std::vector<voceRandom> vociRandom;
bool vociCustom = false;

namespace {

using VK::Config::NumberRead;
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
constexpr const char* kSnapshots = "Flight Snapshots";
constexpr const char* kPositions = "Positions";
constexpr const char* kFlightPlan = "Flight Plan";
constexpr const char* kLiveTraffic = "Live Traffic";

// ---- reading values -----------------------------------------------------------------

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

// The integer the value starts with ("25nm" reads 25); a value that starts with no number,
// or one outside the int range, gives the missing default with a log line.
int readInt(const Table& t, const char* section, const char* key, int missing) {
    const std::string* v = findValue(t, section, key);
    if (!v || v->empty()) return missing;
    int result = 0;
    if (VK::Config::ReadLeadingInt(*v, result) != NumberRead::Ok) {
        reportBadValue(section, key);
        return missing;
    }
    return result;
}

// The decimal number the value starts with, under the same rule as readInt.
float readFloat(const Table& t, const char* section, const char* key, float missing) {
    const std::string* v = findValue(t, section, key);
    if (!v || v->empty()) return missing;
    float result = 0.0f;
    if (VK::Config::ReadLeadingFloat(*v, result) != NumberRead::Ok) {
        reportBadValue(section, key);
        return missing;
    }
    return result;
}

bool isTrimmedByReader(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A text value as a setting keeps it: the part before a NUL byte (a C string ends there,
// so a value starting with one reads as empty and leaves the setting alone), cut to
// maxChars, and without the blanks the cut may leave at its end, which the next read of
// the written file would drop. Empty when the key is missing.
std::string readTextValue(const Table& t, const char* section, const char* key, std::size_t maxChars) {
    const std::string* v = findValue(t, section, key);
    if (!v) return std::string();
    std::size_t n = v->find('\0');
    if (n != std::string::npos)
        LogError(kReadTag, "[%s] %s holds a NUL byte; the text before it is read", section, key);
    if (n > v->size()) n = v->size();
    if (n > maxChars) n = maxChars;
    while (n > 0 && isTrimmedByReader((*v)[n - 1])) --n;
    return v->substr(0, n);
}

void copyText(char* out, std::size_t size, const std::string& text) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Without waiting: a FIFO at the path opens at once (and is then refused by the reader).
bool canOpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Why a settings file that exists is not read ("" when it is read, or when there is none).
std::string whyUnreadable(const std::string& path) {
    std::string why;
    std::FILE* file = OpenRegularFile(path, kSettingsFileMaxBytes, &why);
    if (file) {
        std::fclose(file);
        return "";
    }
    return errno == ENOENT ? "" : why;
}

// ---- the settings table ----------------------------------------------------------------
//
// One row per key of settings.ini, in file order: where its value lives, its value at load
// (what a first run writes), the default readSettings uses when an existing file lacks the
// key, and the rules for reading and writing it. readSettings and writeSettings walk the
// rows in order; resetSettingsToFirstRun sets every row back to its first-run value.

enum class Kind : unsigned char { Bool, Int, Float, Text, String, Block };

enum RowRule : unsigned {
    kClamp = 1u << 0,                 // Int: clamped to lo..hi when read
    kOutsideGivesFallback = 1u << 1,  // Int: a value outside lo..hi reads as fallback
    kWrittenWhenNotEmpty = 1u << 2,   // Text, String: not written while empty
    kEmptySetsFirstRun = 1u << 3,     // Text: an empty or missing value sets the first-run text
    kNeverRead = 1u << 4,             // written, never read: reading sets the first-run value
    kNeverWritten = 1u << 5,          // read, never written
    kInFlightObject = 1u << 6,        // a member of pilotObj, which gives it its load value itself
};

struct Setting;
using ReadHook = void (*)(const Table&, const Setting&);
using WriteHook = void (*)(std::ostream&, const Setting&);

struct Setting {
    const char* section;
    const char* key;  // null for a Block, whose hooks read and write several keys
    Kind kind;
    void* target;          // bool*, int*, float*, char[size] or std::string*
    std::size_t size;      // Text: the array's size
    std::size_t maxChars;  // Text: longest text kept
    double firstRun;       // Bool, Int, Float
    double missing;
    const char* firstRunText;  // Text, String
    int lo, hi, fallback;
    unsigned rules;
    // A feature switch that is false and never set: while it is off, reading gives false
    // and the key is written "false".
    const bool* featureSwitch;
    ReadHook read;    // replaces the standard read (which it may call)
    WriteHook write;  // replaces the standard write (which it may call)
};

bool& boolAt(const Setting& s) { return *static_cast<bool*>(s.target); }
int& intAt(const Setting& s) { return *static_cast<int*>(s.target); }
float& floatAt(const Setting& s) { return *static_cast<float*>(s.target); }
char* textAt(const Setting& s) { return static_cast<char*>(s.target); }
std::string& stringAt(const Setting& s) { return *static_cast<std::string*>(s.target); }

Setting numberRow(const char* section, const char* key, Kind kind, void* target, double firstRun, double missing,
                  unsigned rules) {
    return {section, key, kind, target, 0, 0, firstRun, missing, nullptr, 0, 0, 0, rules, nullptr, nullptr, nullptr};
}

Setting boolRow(const char* section, const char* key, bool* target, bool firstRun, bool missing, unsigned rules = 0) {
    return numberRow(section, key, Kind::Bool, target, firstRun, missing, rules);
}

Setting intRow(const char* section, const char* key, int* target, int firstRun, int missing, unsigned rules = 0) {
    return numberRow(section, key, Kind::Int, target, firstRun, missing, rules);
}

// An int kept within lo..hi: clamped, or with kOutsideGivesFallback replaced by fallback.
Setting rangedIntRow(const char* section, const char* key, int* target, int firstRun, int missing, int lo, int hi,
                     unsigned rule, int fallback = 0) {
    Setting s = intRow(section, key, target, firstRun, missing, rule);
    s.lo = lo;
    s.hi = hi;
    s.fallback = fallback;
    return s;
}

Setting floatRow(const char* section, const char* key, float* target, float firstRun, float missing) {
    return numberRow(section, key, Kind::Float, target, firstRun, missing, 0);
}

// A fixed character array; a value read in is cut to maxChars (the array's size less one
// unless given). An empty or missing value leaves it as it was unless kEmptySetsFirstRun.
template <std::size_t N>
Setting textRow(const char* section, const char* key, char (&target)[N], const char* firstRun, unsigned rules = 0,
                std::size_t maxChars = N - 1) {
    return {section, key, Kind::Text, target, N, maxChars, 0, 0, firstRun, 0, 0, 0, rules, nullptr, nullptr, nullptr};
}

// A text of any length; a non-empty value read in replaces it.
Setting stringRow(const char* section, const char* key, std::string* target, const char* firstRun, unsigned rules = 0) {
    return {section, key, Kind::String, target, 0, 0, 0, 0, firstRun, 0, 0, 0, rules, nullptr, nullptr, nullptr};
}

Setting blockRow(const char* section, ReadHook read, WriteHook write) {
    return {section, nullptr, Kind::Block, nullptr, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, nullptr, read, write};
}

Setting switched(Setting s, const bool* featureSwitch) {
    s.featureSwitch = featureSwitch;
    return s;
}

Setting hooked(Setting s, ReadHook read, WriteHook write = nullptr) {
    s.read = read;
    s.write = write;
    return s;
}

bool switchedOff(const Setting& s) { return s.featureSwitch && !*s.featureSwitch; }

void setFirstRun(const Setting& s) {
    switch (s.kind) {
        case Kind::Bool:
            boolAt(s) = s.firstRun != 0.0;
            break;
        case Kind::Int:
            intAt(s) = static_cast<int>(s.firstRun);
            break;
        case Kind::Float:
            floatAt(s) = static_cast<float>(s.firstRun);
            break;
        case Kind::Text:
            copyText(textAt(s), s.size, s.firstRunText ? s.firstRunText : "");
            break;
        case Kind::String:
            stringAt(s) = s.firstRunText ? s.firstRunText : "";
            break;
        case Kind::Block:
            break;
    }
}

void readStandard(const Table& t, const Setting& s) {
    if (s.rules & kNeverRead) {
        setFirstRun(s);
        return;
    }
    switch (s.kind) {
        case Kind::Bool:
            boolAt(s) = switchedOff(s) ? false : readBool(t, s.section, s.key, s.missing != 0.0);
            break;
        case Kind::Int: {
            int v = readInt(t, s.section, s.key, static_cast<int>(s.missing));
            if (s.rules & kClamp) v = clampInt(v, s.lo, s.hi);
            if ((s.rules & kOutsideGivesFallback) && (v < s.lo || v > s.hi)) v = s.fallback;
            intAt(s) = v;
            break;
        }
        case Kind::Float:
            floatAt(s) = readFloat(t, s.section, s.key, static_cast<float>(s.missing));
            break;
        case Kind::Text: {
            const std::string v = readTextValue(t, s.section, s.key, s.maxChars);
            if (!v.empty())
                copyText(textAt(s), s.size, v);
            else if (s.rules & kEmptySetsFirstRun)
                setFirstRun(s);
            break;
        }
        case Kind::String: {
            const std::string v = readTextValue(t, s.section, s.key, std::string::npos);
            if (!v.empty()) stringAt(s) = v;
            break;
        }
        case Kind::Block:
            break;
    }
}

void writeStandard(std::ostream& out, const Setting& s) {
    using VK::Config::WriteKey;
    switch (s.kind) {
        case Kind::Bool:
            WriteKey(out, s.key, switchedOff(s) ? false : boolAt(s));
            break;
        case Kind::Int:
            WriteKey(out, s.key, intAt(s));
            break;
        case Kind::Float:
            WriteKey(out, s.key, floatAt(s));
            break;
        case Kind::Text:
            if (!(s.rules & kWrittenWhenNotEmpty) || textAt(s)[0])
                WriteKey(out, s.key, static_cast<const char*>(textAt(s)));
            break;
        case Kind::String:
            if (!(s.rules & kWrittenWhenNotEmpty) || !stringAt(s).empty()) WriteKey(out, s.key, stringAt(s));
            break;
        case Kind::Block:
            break;
    }
}

// A key that every file writeSettings writes holds and readSettings reads: its absence
// from a file is worth a log line.
bool alwaysWritten(const Setting& s) {
    return s.key && !(s.rules & (kWrittenWhenNotEmpty | kNeverWritten | kNeverRead));
}

// The hooks the plugin's start-up connected; all null before.
SettingsHooks& hooks() {
    static SettingsHooks connected;
    return connected;
}

// ---- the rows that need more than the standard rules ------------------------------------

void readAutoFlyOnStart(const Table& t, const Setting& s) {
    const bool fromFile = readBool(t, s.section, s.key, s.missing != 0.0);
    if (!switchedOff(s)) {
        boolAt(s) = fromFile;
        return;
    }
    if (fromFile) PrintInfo(kReadTag, "autoFlyOnStart forced off by hidden startup AutoFly kill switch");
    boolAt(s) = false;
}

// Only the four known themes are kept and applied.
// Within what distance of the holding point the aircraft is at it: a value no aircraft can
// reach (or one that covers the whole airport) would never, or always, hand it to tower.
constexpr float kHoldingPointRadiusMinNm = 0.01f;
constexpr float kHoldingPointRadiusMaxNm = 1.0f;

void readHoldingPointRadius(const Table& t, const Setting& s) {
    const float v = readFloat(t, s.section, s.key, static_cast<float>(s.missing));
    if (std::isfinite(v) && v >= kHoldingPointRadiusMinNm && v <= kHoldingPointRadiusMaxNm) {
        floatAt(s) = v;
        return;
    }
    LogError(kReadTag, "[%s] %s %g is outside %g..%g nm; %g is used", s.section, s.key, static_cast<double>(v),
             static_cast<double>(kHoldingPointRadiusMinNm), static_cast<double>(kHoldingPointRadiusMaxNm), s.missing);
    floatAt(s) = static_cast<float>(s.missing);
}

void readTheme(const Table& t, const Setting& s) {
    const int id = readInt(t, s.section, s.key, static_cast<int>(s.missing));
    if (id < 0 || id > 3) return;
    intAt(s) = id;
    if (hooks().applyTheme) hooks().applyTheme(id);
}

void readLlmBackend(const Table& t, const Setting& s) {
    readStandard(t, s);
    if (intAt(s) == 2 && !(hooks().localModelAvailable && hooks().localModelAvailable())) intAt(s) = 0;
}

void readPlannedLevel(const Table& t, const Setting& s) {
    readStandard(t, s);
    LogInfo(kReadTag, "READ FL=%d from [%s]", intAt(s), s.section);
}

void writePlannedLevel(std::ostream& out, const Setting& s) {
    LogInfo(kWriteTag, "WRITE FL=%d", intAt(s));
    writeStandard(out, s);
}

void readRoute(const Table& t, const Setting& s) {
    const std::string route = readTextValue(t, s.section, s.key, std::string::npos);
    if (route.empty()) return;
    stringAt(s) = route;
    LogInfo(kReadTag, "READ route='%s' from [%s] (overrides saved state)", route.c_str(), s.section);
}

void readPositions(const Table& t, const Setting&) {
    if (hooks().readPositions) hooks().readPositions(t);
}

void writePositions(std::ostream& out, const Setting&) {
    if (hooks().writePositions) hooks().writePositions(out);
}

const Setting kSettings[] = {
    boolRow(kGeneral, "pluginAutostart", &pluginAutostart, true, false),
    switched(boolRow(kGeneral, "randomFlightOnStart", &randomFlightOnStart, false, false),
             &randomFlightGenerationEnabled),
    hooked(switched(boolRow(kGeneral, "autoFlyOnStart", &autoFlyOnStart, false, false), &autoFlyOnStartFeatureEnabled),
           readAutoFlyOnStart),
    boolRow(kGeneral, "autoFlyAutoSkipEnabled", &autoFlyAutoSkipEnabled, true, true),
    boolRow(kGeneral, "regionEurope", &regionEurope, true, true),
    boolRow(kGeneral, "regionNorthAmerica", &regionNorthAmerica, false, false),
    boolRow(kGeneral, "regionSouthAmerica", &regionSouthAmerica, false, false),
    boolRow(kGeneral, "regionAfrica", &regionAfrica, false, false),
    boolRow(kGeneral, "regionAsia", &regionAsia, false, false),
    boolRow(kGeneral, "regionOceania", &regionOceania, false, false),
    boolRow(kGeneral, "exportGeoJSON", &exportGeoJSON, true, false),
    boolRow(kGeneral, "userDebug", &userDebug, false, false),
    boolRow(kGeneral, "animationEnabled", &animationEnabled, true, true),
    hooked(floatRow(kGeneral, "holdingPointRadius", &holdingPointRadius, 0.1f, 0.1f), readHoldingPointRadius),
    intRow(kGeneral, "uiMonitorIndex", &uiMonitorIndex, -1, -1),

    boolRow(kOsd, "onScreenWarnings", &onScreenWarnings, true, true),
    boolRow(kOsd, "headingIndicatorActive", &headingIndicatorActive, true, false),
    rangedIntRow(kOsd, "osdTextScalePercent", &osdTextScalePercent, 100, 100, 50, 300, kClamp),
    rangedIntRow(kOsd, "hudOutlineMode", &hudOutlineMode, 2, 2, 0, 4, kOutsideGivesFallback, 2),

    hooked(intRow(kTheme, "themeId", &themeId, 0, 0), readTheme),

    textRow(kSimBrief, "simbriefPilotID", simbriefPilotID, "", kWrittenWhenNotEmpty),

    boolRow(kRunways, "manualRunwaySelection", &manualRunwaySelection, true, true),
    boolRow(kRunways, "manualParkingSelection", &manualParkingSelection, false, false),
    boolRow(kRunways, "skipSIDSTAR", &skipSIDSTAR, false, false),
    boolRow(kRunways, "previewSIDSTAR", &previewSIDSTAR, true, true),

    boolRow(kRadioLog, "radioLogEnabled", &radioLogEnabled, true, true),
    rangedIntRow(kRadioLog, "radioLogMaxLines", &radioLogMaxLines, 4, 4, 1, 8, kClamp),
    boolRow(kRadioLog, "radioLogAutoHide", &radioLogAutoHide, true, false),
    intRow(kRadioLog, "radioLogAutoHideTimeout", &radioLogAutoHideTimeout, 30, 10),
    boolRow(kRadioLog, "radioLogFirstHideSeen", &radioLogFirstHideSeen, false, false),
    boolRow(kRadioLog, "radioLogShowAnchor", &radioLogShowAnchor, true, true),
    boolRow(kRadioLog, "simTimeStampMessages", &simTimeStampMessages, false, false),

    hooked(rangedIntRow(kLlm, "backend", &llmBackend, 0, 1, 0, 2, kOutsideGivesFallback, 0), readLlmBackend),
    textRow(kLlm, "geminiApiKey", geminiApiKey, ""),
    intRow(kLlm, "maxTokens", &llmMaxTokens, 150, 150),
    intRow(kLlm, "selectedModel", &selectedModelIndex, 0, 0),
    textRow(kLlm, "modelPath", llmModelPath, kDefaultLlmModelPath, kEmptySetsFirstRun),

    boolRow(kRadio, "isSpeechActivated", &isSpeechActivated, true, true),
    boolRow(kRadio, "allowNonStandardPhraseology", &allowNonStandardPhraseology, false, false),
    boolRow(kRadio, "azureTtsOn", &azureTtsOn, false, false),
    switched(boolRow(kRadio, "nativeTtsRadioStatic", &nativeTtsRadioStatic, false, false),
             &gEnableNativeTtsRadioStaticFeature),
    boolRow(kRadio, "disableVoiceOnReadBack", &disableVoiceOnReadBack, false, false),
    boolRow(kRadio, "releaseRadioBetweenDialogs", &releaseRadioBetweenDialogs, false, false),
    boolRow(kRadio, "pointInsteadDecimal", &pointInsteadDecimal, false, false),
    boolRow(kRadio, "checkSquawkCode", &checkSquawkCode, false, true),
    textRow(kRadio, "azureKey", azureKey, ""),
    textRow(kRadio, "azureRegion", azureRegion, ""),

    boolRow(kFms, "enableFmcProgramming", &enableFmcProgramming, true, true),
    boolRow(kFms, "programFMSApproxILS", &programFMSApproxILS, true, false),

    intRow(kVectoring, "maxHeadingError", &maxHeadingError, 10, 10),
    intRow(kVectoring, "headingAnnounceDelay", &pilotObj.headingAnnounceDelay, 0, 5, kInFlightObject),
    intRow(kVectoring, "headingAnnounceDelayAP", &pilotObj.headingAnnounceDelayAP, 12, 5, kInFlightObject),
    boolRow(kVectoring, "reduceVectorCalls", &reduceVectorCalls, false, false),
    boolRow(kVectoring, "preciseHeading", &preciseHeading, true, false),
    boolRow(kVectoring, "calculateWCA", &calculateWCA, true, true),
    boolRow(kVectoring, "skipApprox", &skipApprox, false, false),

    boolRow(kAltitude, "qnh", &qnh, true, false),
    boolRow(kAltitude, "altimeterDecimal", &altimeterDecimal, false, false),
    boolRow(kAltitude, "lowAltitudeSpeedWarning", &lowAltitudeSpeedWarning, false, true),
    boolRow(kAltitude, "checkGroundElevation", &checkGroundElevation, true, true),
    boolRow(kAltitude, "respectRestrictions", &respectRestrictions, true, true),

    boolRow(kMisc, "welcomeMessage_v3", &welcomeMessage_v3, true, false),
    boolRow(kMisc, "firstReadback", &firstReadback, true, false),
    floatRow(kMisc, "offsetFirstReadback", &offsetFirstReadback, 0.9f, 0.0f),
    floatRow(kMisc, "offsetFirstTurn", &offsetFirstTurn, 0.5f, 0.0f),
    intRow(kMisc, "switchCenterDefaultDistance", &switchCenterDefaultDistance, 15, 100),
    boolRow(kMisc, "flightStatsIsActive", &flightStatsIsActive, false, false, kNeverRead),
    boolRow(kMisc, "vfrFlight", &pilotObj.vfrFlight, false, false, kInFlightObject),
    intRow(kMisc, "informationsPosition", &informationsPosition, 800, 0),
    stringRow(kMisc, "latestVersion", &announcedLatestVersion, "0"),
    boolRow(kMisc, "updateCheck", &updateCheck, true, true, kNeverWritten),

    textRow(kSnapshots, "scrambleKey", flightStateScrambleKey, kFlightStateDefaultKey, kEmptySetsFirstRun),
    textRow(kSnapshots, "scrambleCounter", flightStateScrambleCounter, kFlightStateDefaultCounter, kEmptySetsFirstRun),

    blockRow(kPositions, readPositions, writePositions),

    hooked(intRow(kFlightPlan, "FL", &pilotObj.plannedFL, 0, 0, kInFlightObject), readPlannedLevel, writePlannedLevel),
    textRow(kFlightPlan, "ICAOFlightName", IcaoFlightName, "", 0, 16),
    textRow(kFlightPlan, "ICAOFlightNumber", IcaoFlightNumber, "", 0, 16),
    intRow(kFlightPlan, "TransLevelFLDep", &transLevelFLDep, 50, 50),
    intRow(kFlightPlan, "TransLevelFLArr", &transLevelFLArr, 50, 50),
    hooked(stringRow(kFlightPlan, "route", &pilotObj.pianoDiVolo, "", kWrittenWhenNotEmpty | kInFlightObject),
           readRoute),
    stringRow(kFlightPlan, "dep", &pilotObj.depICAO, "", kWrittenWhenNotEmpty | kInFlightObject),
    stringRow(kFlightPlan, "arr", &pilotObj.arrICAO, "", kWrittenWhenNotEmpty | kInFlightObject),

    boolRow(kLiveTraffic, "enabled", &liveTrafficEnabled, true, true),
};

// Gives the globals of the table their load values when the library is loaded. The
// flight object's members are left to the flight object.
struct FirstRunValues {
    FirstRunValues() {
        for (const Setting& s : kSettings)
            if (!(s.rules & kInFlightObject)) setFirstRun(s);
    }
};
const FirstRunValues applyFirstRunValues;

// ---- writing the file ------------------------------------------------------------------

// One info line naming the keys an existing file lacks, whose missing-key defaults were
// used; a section the file lacks as a whole is named alone.
void reportMissingKeys(const Table& t, const std::vector<const Setting*>& missing) {
    constexpr std::size_t kMaxListChars = 900;  // the line stays within the log's line length
    std::string list;
    const char* section = nullptr;
    for (const Setting* s : missing) {
        const bool firstOfSection = !section || std::strcmp(section, s->section) != 0;
        section = s->section;
        if (firstOfSection) list += std::string(list.empty() ? "[" : "; [") + section + "]";
        if (t.find(section) == t.end()) continue;
        list += firstOfSection ? " " : ", ";
        list += s->key;
    }
    if (list.size() > kMaxListChars) {
        list.resize(kMaxListChars);
        list.resize(list.find_last_of(",;"));
        list += " ...";
    }
    LogInfo(kReadTag, "Settings file lacks %d key(s), their defaults are used: %s", static_cast<int>(missing.size()),
            list.c_str());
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
    PrintDebug(kReadTag, "READING settings.ini file");
    Settings_FinishWrites();  // the file holds the newest values written
    const std::string path = PluginFolderFileWithLegacy(kSettingsFileName, kSettingsLegacyFileName);
    LogInfo(kReadTag, "Setting file path: '%s'", path.c_str());

    for (const char* name : {kSettingsFileName, kSettingsLegacyFileName}) {
        const std::string candidate = PluginFolderFilePath(name);
        const std::string why = whyUnreadable(candidate);
        if (!why.empty()) LogError(kReadTag, "Settings file '%s' exists but cannot be read: %s", candidate.c_str(), why.c_str());
    }

    const Table t = VK::Config::ParseFile(path);
    if (t.empty()) {
        PrintInfo(kReadTag, "Settings file could not be found or is empty!");
        return;
    }

    std::vector<const Setting*> missing;
    for (const Setting& s : kSettings) {
        if (alwaysWritten(s) && !findValue(t, s.section, s.key)) missing.push_back(&s);
        if (s.read)
            s.read(t, s);
        else
            readStandard(t, s);
    }
    if (!missing.empty()) reportMissingKeys(t, missing);
}

void writeSettings() {
    PrintDebug(kWriteTag, "WRITING settings.ini file");
    std::ostringstream out;
    out << "; Vorlane Settings\n";

    const char* section = nullptr;
    for (const Setting& s : kSettings) {
        if (s.rules & kNeverWritten) continue;
        if (!section || std::strcmp(section, s.section) != 0) {
            section = s.section;
            VK::Config::WriteSection(out, section);
        }
        if (s.write)
            s.write(out, s);
        else
            writeStandard(out, s);
    }

    if (!out) {
        PrintError(kWriteTag, "settings could not be formatted; settings.ini left unchanged");
        return;
    }
    Settings_ReportWriteErrors();
    SettingsWriter_Submit(PluginFolderFilePath(kSettingsFileName), out.str());
}

void Settings_ReportWriteErrors() {
    for (const std::string& line : SettingsWriter_TakeErrors()) LogError(kWriteTag, "%s", line.c_str());
}

void Settings_FinishWrites() {
    SettingsWriter_Finish();
    Settings_ReportWriteErrors();
}

void resetSettingsToFirstRun() {
    for (const Setting& s : kSettings) setFirstRun(s);
    if (hooks().applyTheme) hooks().applyTheme(themeId);  // the accent colour follows the theme
    if (hooks().resetPositions) hooks().resetPositions();
    userVoice[0] = '\0';
    vociRandom.clear();
    vociCustom = false;
}

void readVoices() {
    using namespace VK::Config;

    const std::string path = PluginFolderFileWithLegacy(kVoicesFileName, kVoicesLegacyFileName);
    LogInfo(kVoicesTag, "Voices file path: '%s'", path.c_str());
    for (const char* name : {kVoicesFileName, kVoicesLegacyFileName}) {
        const std::string candidate = PluginFolderFilePath(name);
        const std::string why = whyUnreadable(candidate);
        if (!why.empty()) LogError(kVoicesTag, "Voices file '%s' exists but cannot be read: %s", candidate.c_str(), why.c_str());
    }
    std::size_t leftOut = 0;
    const Table t = ParseFile(path, kMaxRandomVoices, &leftOut);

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

    if (leftOut > 0)
        LogError(kVoicesTag, "voices.ini: %zu entries past the first %zu of a section left out", leftOut,
                 kMaxRandomVoices);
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

void Settings_SetHooks(const SettingsHooks& connected) { hooks() = connected; }

int Settings_ReadInt(const Table& table, const char* section, const char* key, int missing) {
    return readInt(table, section, key, missing);
}
