// Settings globals kept in settings.ini, the voice lists of voices.ini, and the readers
// and writer of both files.
//
// Each global starts at the value a first run writes to the file. readSettings overwrites
// the globals from the file, with a per-key default for keys an existing file lacks;
// writeSettings writes every setting back. Seven settings live in the flight object
// (pilotObj): headingAnnounceDelay, headingAnnounceDelayAP, vfrFlight, plannedFL,
// pianoDiVolo, depICAO and arrICAO.
//
// settings.ini holds the user's speech-service and language-model keys: it is written
// with owner-only permissions, through a temporary file renamed over the old one (over the
// link's target when settings.ini is a symbolic link), and no log line ever shows a key.
// Main thread only; the writer thread behind writeSettings touches no global here.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/Config.h"

// ---- files -------------------------------------------------------------------------

constexpr const char* kSettingsFileName = "settings.ini";
constexpr const char* kSettingsLegacyFileName = "Settings.txt";
constexpr const char* kVoicesFileName = "voices.ini";
constexpr const char* kVoicesLegacyFileName = "Voices.txt";

// <system path>Resources<sep>plugins<sep>Vorlane<sep><fileName>
std::string PluginFolderFilePath(const char* fileName);
// The path of fileName when that file can be opened for reading, otherwise the path of
// legacyName (whether it exists or not).
std::string PluginFolderFileWithLegacy(const char* fileName, const char* legacyName);

// Reads settings.ini (or Settings.txt) into the globals.
void readSettings();
// Writes every setting to settings.ini: the text is made here and written to disk by the
// settings writer's thread (base/SettingsWriter.h), so the call does not wait for the disk.
void writeSettings();
// Waits until every write handed over is on disk, logs what failed and ends the writer's
// thread. The plugin's stop and disable call it; readSettings calls it before it reads.
void Settings_FinishWrites();
// Logs the failures of the writes finished since the last report (cheap; any frame).
void Settings_ReportWriteErrors();
// Reads voices.ini (or Voices.txt); switches Azure speech off when no voice is configured.
void readVoices();
// Sets every setting (those in the flight object too), the remembered window positions
// and the voice lists back to their values at load, as before any file was read.
void resetSettingsToFirstRun();

// ---- what the subsystems above keep in the file ------------------------------------------
//
// The store reads and writes the values declared here. Three things in settings.ini belong
// to subsystems above the base, which it does not know: the plugin's start-up connects them
// here before the first read. Until then (and for a hook left null) each is handled as said.
struct SettingsHooks {
    // [Theme]: applies a theme id 0..3 read from the file, and the theme when the settings
    // go back to their load values (the radio's colours). Without it only themeId is set.
    void (*applyTheme)(int themeId) = nullptr;
    // [LLM]: whether the local model (backend 2) can run here. Without it, it cannot, and
    // backend 2 reads as 0.
    bool (*localModelAvailable)() = nullptr;
    // [Positions]: reads, writes, and puts back to their load values the remembered
    // positions of the windows and panels. Without them the section is written empty and
    // nothing is read from it.
    void (*readPositions)(const VK::Config::Table& table) = nullptr;
    void (*writePositions)(std::ostream& out) = nullptr;
    void (*resetPositions)() = nullptr;
};
void Settings_SetHooks(const SettingsHooks& hooks);

// The integer the value of section/key starts with ("25nm" reads 25), or `missing` when
// the key is absent or empty; a value that starts with no number, or one outside the int
// range, gives `missing` with an error line naming the key (never the value). The reading
// rule of every number in the file, for the sections the hooks read.
int Settings_ReadInt(const VK::Config::Table& table, const char* section, const char* key, int missing);

// ---- feature switches (false and never set) ------------------------------------------

extern bool randomFlightGenerationEnabled;
extern bool gEnableNativeTtsRadioStaticFeature;
// The automated flight engaged by itself after start-up; so the setting autoFlyOnStart is
// always forced off.
extern bool autoFlyOnStartFeatureEnabled;

// ---- [General] -------------------------------------------------------------------

extern bool pluginAutostart;
extern bool randomFlightOnStart;
extern bool autoFlyOnStart;
extern bool autoFlyAutoSkipEnabled;
extern bool regionEurope;
extern bool regionNorthAmerica;
extern bool regionSouthAmerica;
extern bool regionAfrica;
extern bool regionAsia;
extern bool regionOceania;
extern bool exportGeoJSON;
// userDebug: write the user-debug log lines ("DEBUG: ...").
extern bool userDebug;
extern bool animationEnabled;
extern float holdingPointRadius;  // nm
extern int uiMonitorIndex;        // -1: the default monitor

// ---- [On-screen Display] -----------------------------------------------------------

extern bool onScreenWarnings;
extern bool headingIndicatorActive;
extern int osdTextScalePercent;  // 50..300
extern int hudOutlineMode;       // 0 none, 1 outline, 2 drop shadow, 3 thick outline, 4 shadow and outline

// ---- [Theme] -----------------------------------------------------------------------

extern int themeId;  // 0..3, set through ApplyTheme

// ---- [SimBrief] --------------------------------------------------------------------

extern char simbriefPilotID[32];

// ---- [Runway & SID/STAR Selection] -------------------------------------------------

extern bool manualRunwaySelection;
extern bool manualParkingSelection;
extern bool skipSIDSTAR;
extern bool previewSIDSTAR;

// ---- [Radio Log] -------------------------------------------------------------------

extern bool radioLogEnabled;
extern int radioLogMaxLines;  // 1..8
extern bool radioLogAutoHide;
extern int radioLogAutoHideTimeout;  // s
extern bool radioLogFirstHideSeen;
extern bool radioLogShowAnchor;
extern bool simTimeStampMessages;

// ---- [LLM] -------------------------------------------------------------------------

constexpr const char* kDefaultLlmModelPath = "llm/Phi-3.5-mini-instruct-Q4_K_M.gguf";

extern int llmBackend;  // 0 off, 1 Gemini, 2 local model
extern char geminiApiKey[128];
extern int llmMaxTokens;
extern int selectedModelIndex;
extern char llmModelPath[256];

// ---- [Radio] -----------------------------------------------------------------------

extern bool isSpeechActivated;
extern bool allowNonStandardPhraseology;
extern bool azureTtsOn;
extern bool nativeTtsRadioStatic;
extern bool disableVoiceOnReadBack;
extern bool releaseRadioBetweenDialogs;
extern bool pointInsteadDecimal;
extern bool checkSquawkCode;
extern char azureKey[256];
extern char azureRegion[32];

// ---- [FMS Programming] -------------------------------------------------------------

extern bool enableFmcProgramming;
extern bool programFMSApproxILS;

// ---- [Vectoring] -------------------------------------------------------------------

extern int maxHeadingError;  // degrees
extern bool reduceVectorCalls;
extern bool preciseHeading;
extern bool calculateWCA;
extern bool skipApprox;

// ---- [Altitude] --------------------------------------------------------------------

extern bool qnh;
extern bool altimeterDecimal;
extern bool lowAltitudeSpeedWarning;
extern bool checkGroundElevation;
extern bool respectRestrictions;

// ---- [Misc] ------------------------------------------------------------------------

extern bool welcomeMessage_v3;
extern bool firstReadback;
extern float offsetFirstReadback;
extern float offsetFirstTurn;
extern int switchCenterDefaultDistance;  // nm
// flightStatsIsActive: the flight-information overlay is shown (written, never read back).
extern bool flightStatsIsActive;
extern int informationsPosition;
// [Misc] latestVersion ("0" at load): the version the user asked not to be told of
// again (plugin/Updater.h).
extern std::string announcedLatestVersion;
// [Misc] updateCheck; read, never written, consulted by nothing.
extern bool updateCheck;

// ---- [Flight Snapshots] ------------------------------------------------------------
//
// The scrambler of flightstate.dat (snapshots/FlightStateFile.h): its 16-character key and
// its counter word as 8 hexadecimal digits. Both start at the build's values, which every
// file written with them needs to be read back; a value of the wrong form is not used (the
// build's value is, with an error line). The scrambling only keeps the file from being
// read or edited at a glance: it is no protection against anyone who has the plugin.

constexpr const char* kFlightStateDefaultKey = "vorlane.snapshot";
constexpr const char* kFlightStateDefaultCounter = "46534C56";

extern char flightStateScrambleKey[17];
extern char flightStateScrambleCounter[9];

// ---- [Positions] -------------------------------------------------------------------
//
// Where the windows and panels were left: kept by the window placement
// (windows/WindowPositions.h) through the hooks below.

// ---- [Flight Plan] -----------------------------------------------------------------

extern char IcaoFlightName[32];
extern char IcaoFlightNumber[32];
extern int transLevelFLDep;
extern int transLevelFLArr;

// ---- [Live Traffic] ----------------------------------------------------------------

extern bool liveTrafficEnabled;

// ---- voices.ini --------------------------------------------------------------------

struct voceRandom {
    bool used;
    char name[32];
};

// Voices taken from the random-voice list; the rest of a longer list is left out (logged).
// The cloud service offers a few hundred voices in all.
constexpr std::size_t kMaxRandomVoices = 256;

extern char userVoice[32];
extern std::vector<voceRandom> vociRandom;
extern bool vociCustom;
