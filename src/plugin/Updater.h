// The self-updater: an update check asks the plugin's update server for the newest stable
// and release-candidate versions, and when one is newer than the running version it shows
// the update notice with its release notes; "Update" downloads the plugin file for this
// platform beside the installed one, checks it against the SHA-256 digest the server
// publishes beside it, keeps the installed file as ".backup" and moves the new file into
// its place in one step. The completion window asks for a restart.
//
// Every request runs on the updater's own background worker (base/BackgroundJobs.h),
// through the verified HTTPS session (peer and host checked); the windows open from the
// completions on the main thread. One request at a time: a check or an update asked for
// while one is under way starts nothing. Two environment variables point it elsewhere:
//   VORLANE_UPDATE_BASE_URL  "https://host[:port]" in place of the plugin's site;
//   VORLANE_UPDATE_CA_FILE   a PEM file of certificate authorities trusted for it.
//
// Server paths: /update/index?versionNumber=V and /update/index.testing?versionNumber=V
// (the version texts), /update/r.notes[.testing] (the release notes),
// /update/binaries[.testing]/<platform>/<file> (the plugin file) and the same path with
// ".sha256" appended (its digest: 64 hexadecimal digits, optionally followed by blanks
// and a name, as sha256sum writes it).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ui/MuiWindow.h"

class DeferredLog;

constexpr const char* kUpdateBaseUrlEnv = "VORLANE_UPDATE_BASE_URL";
constexpr const char* kUpdateCaFileEnv = "VORLANE_UPDATE_CA_FILE";
constexpr const char* kUpdateDefaultBaseUrl = "https://vorlane.org";
// A plugin file larger than this is refused (the plugin is a few megabytes).
constexpr long long kUpdateFileMaxBytes = 64LL * 1024 * 1024;
// Time limit of the release notes, the digest and the plugin file, each (10 s).
extern long updateTransferTimeLimitMs;

// True while the running version is a release candidate and a release candidate is on
// offer: the notes and the file come from the ".testing" paths.
extern bool rcBuild;
// The version text on offer, set when the notice is built.
extern std::string globalLatestVersion;
// 1 from the notice's build until it is closed ("Update", "Ok", its close box, a reset).
extern int updateIsOpen;
// The completion window and its open flag.
extern MUI_Window muiUpdateFase2Win;
extern int updateFase2IsOpen;

// A version text cut into its numbers: "1.0.10" is {1, 0, 10}; "2.1.0RC3" is {2, 1, 0}
// with release-candidate number 3. The numbers run from the start, separated by dots; a
// release-candidate marker ("rc" in either case) and its number may follow. exact: the
// whole text (trailing blanks aside) was read so and holds at most 15 characters and no
// NUL; "1.0.2-alpha" gives {1, 0, 2} and is not exact, nor is "1.1.1.1.1.1.1.1.1" (only
// its first 15 characters are read) or "9.9" followed by a NUL and more.
struct UpdateVersion {
    std::vector<int> numbers;
    int candidate = -1;  // the release-candidate number; -1: not a release candidate
    bool exact = false;
    bool Usable() const { return !numbers.empty(); }
};
UpdateVersion Updater_ParseVersion(const std::string& text);
// Compares the numbers one by one, a missing number counting as 0 ("2.0" equals
// "2.0.0"); the release-candidate numbers are not compared. <0, 0, >0.
int Updater_CompareNumbers(const UpdateVersion& a, const UpdateVersion& b);

enum class UpdateDecision { UpToDate, OfferStable, OfferCandidate, Unusable };
// What a check offers the running version: a stable version newer than it; to a release
// candidate, otherwise a newer release candidate (newer numbers, or the same numbers with
// a higher candidate number). Unusable when the stable reply is not a version.
UpdateDecision Updater_Decide(const std::string& running, const std::string& stableReply,
                              const std::string& candidateReply);

// The digest a ".sha256" reply publishes: 64 hexadecimal digits (blanks before them, and
// after them a blank and anything), in lower case. False for any other reply.
bool Updater_ReadDigest(const std::string& reply, std::string* digest);

// The release notes' lines, at most 13: cut at carriage returns and line feeds (a run of
// them ends one line, so no line is empty), control characters shown as blanks.
std::vector<std::string> Updater_NotesLines(const std::string& notes);

// Runs one update check. tellWhenUpToDate: a check that finds nothing newer says so in a
// window, and a version the user asked not to be told of again is offered all the same.
// True when the check was handed to the worker (its outcome comes as a window or a log
// line when its completion runs) or when the notice is already open; false when a request
// of the updater is already under way.
bool checkForUpdates(bool tellWhenUpToDate);
// The notice's "Update": hands the download and swap to the worker; the window of its
// result code opens when it finishes.
void updatePlugin();

// One download and swap, as the worker runs it (no SDK call).
struct UpdateTarget {
    std::string installedPath;  // the plugin file as installed
    std::string fileUrl;        // its download address; the digest is at fileUrl + ".sha256"
    std::string caFile;         // PEM file of the authorities trusted; empty: the system's
    std::string userAgent;      // sent with both requests
    long timeLimitMs = 10000;
    long long maxBytes = kUpdateFileMaxBytes;
    // Moves a file; 0 on success (rename by default; tests put a failing one in).
    int (*renameFile)(const char* from, const char* to) = nullptr;
};
// Result codes: 0 installed (the previous file is ".backup"); 1 no backup could be made,
// nothing changed; 2 the new file could not be moved in, the installed file is as it was;
// 3 as 2 but the installed file could not be restored (the previous file is ".backup");
// 4 the download failed or did not match its digest: nothing touched.
int updateBinary(const UpdateTarget& target, DeferredLog& log, const std::atomic<bool>* stop = nullptr);

// The plugin file's path in the simulator's folder: <system path>Resources/plugins/Vorlane/
// <platform folder>/Vorlane.xpl. Main thread.
std::string Updater_InstalledPath();
// The file rename the next update hands to its worker (null: rename). For tests.
void Updater_SetRenameForTests(int (*renameFile)(const char* from, const char* to));
// Main thread: a request of the updater is handed over and its completion has not run.
bool Updater_Busy();
// Main thread: waits until the updater's requests have finished, running their
// completions (which may open windows and hand over the next request), or limitMs have
// passed. For tests and tools: never from a frame.
bool Updater_WaitIdle(long limitMs);

// The windows (toolkit records: muiUpdateWin in windows/InfoWindows.h).
void CreateUpdateModern(const char* title, const char* line1 = "", const char* line2 = "", const char* line3 = "",
                        const char* line4 = "", const char* line5 = "", const char* line6 = "", const char* line7 = "",
                        const char* line8 = "", const char* line9 = "", const char* line10 = "",
                        const char* line11 = "", const char* line12 = "", const char* line13 = "",
                        const char* line14 = "", const char* line15 = "");
void CreateUpdateControl(int left, int top, int right, int bottom, const std::string& title, const std::string& line1,
                         const std::string& line2 = "", const std::string& line3 = "", const std::string& line4 = "",
                         const std::string& line5 = "", const std::string& line6 = "", const std::string& line7 = "",
                         const std::string& line8 = "", const std::string& line9 = "", const std::string& line10 = "",
                         const std::string& line11 = "", const std::string& line12 = "", const std::string& line13 = "",
                         const std::string& line14 = "", const std::string& line15 = "");
void CreateUpdateFase2Modern(const char* title, const char* text);
void CreateUpdateControlFase2(int left, int top, int right, int bottom, const std::string& title,
                              const std::string& line1, const std::string& line2 = "", const std::string& line3 = "",
                              const std::string& line4 = "", const std::string& line5 = "",
                              const std::string& line6 = "", const std::string& line7 = "",
                              const std::string& line8 = "", const std::string& line9 = "",
                              const std::string& line10 = "", const std::string& line11 = "",
                              const std::string& line12 = "", const std::string& line13 = "",
                              const std::string& line14 = "", const std::string& line15 = "");
// The notice: "Ok" 120, "Update" 121, check box "Don't show again for this version" 122.
void UpdateModernActionCallback(MUI_Window* window, int elementIndex, int tag);
void UpdateModernCloseCallback(MUI_Window* window);
// The completion window: "Ok" 110 stops the plugin (the menu keeps Options, Documentation
// and Patreon Page); its close box resets it, with the same menu.
void UpdateFase2ModernActionCallback(MUI_Window* window, int elementIndex, int tag);
void UpdateFase2ModernCloseCallback(MUI_Window* window);
