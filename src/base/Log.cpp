/*
 * Turns diagnostic calls into log lines or screen texts. A level function checks its switch, then
 * its line passes through writeLevelLine and WriteLogLine to emit, which picks the simulator's log
 * or the thread's LogCapture. The thread-local currentCapture steers this: while it is set, the
 * switches come from its copies and the throttle table, pause state and screen targets stay
 * untouched, since those belong to the main thread. Replay later brings the kept lines back to the
 * main thread, where throttled ones meet the table for the first time.
 */
#include "base/Log.h"

#include "base/Pilot.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Settings.h"
#include "base/TickState.h"

namespace {

constexpr const char* kLogProduct = "Vorlane";
constexpr const char* kLogVersion = "1.0.2-alpha";
constexpr int kFlashBufferSize = 256;

// A null pointer for "%s", or for building a std::string, is undefined behaviour, so callers'
// texts pass through here first.
const char* orEmpty(const char* s) { return s ? s : ""; }

// The capture the calling thread writes into, if any.
thread_local LogCapture* currentCapture = nullptr;

bool developerOn() { return currentCapture ? currentCapture->DeveloperMode() : developerDEBUG != 0; }
bool userDebugOn() { return currentCapture ? currentCapture->UserDebug() : userDebug != 0; }

// The simulator's log, or the calling thread's capture.
void emit(const char* text) {
    if (currentCapture) {
        LogCapture::Line line;
        line.text = text;
        currentCapture->Add(std::move(line));
        return;
    }
    XPLMDebugString(text);
}

// Formats one level line into kLogLineMaxChars + 1 bytes (so it is cut at
// kLogLineMaxChars characters) and writes it. Callers pass literal formats only.
template <typename... Args>
void writeLevelLine(const char* format, Args... args) {
    char line[kLogLineMaxChars + 1];
    std::snprintf(line, sizeof line, format, args...);
    WriteLogLine(line);
}

struct ThrottleEntry {
    double lastPrint;  // simulator seconds of the last written line
    double lastSeen;   // simulator seconds of the last call
    int count;         // calls held back since lastPrint
};

// Built at first use, so it does not depend on the order in which static objects are initialised.
std::unordered_map<std::string, ThrottleEntry>& throttleTable() {
    static std::unordered_map<std::string, ThrottleEntry> table;
    return table;
}

void refreshPause() { simulatorPause = DataRefs_ReadInt(simulatorPauseDataRef, simulatorPause); }

// Testing currentCapture first keeps a capturing thread from reading the globals behind it. The
// pause state is the last one stored, so a caller that needs the present one runs refreshPause
// before.
bool debugOverlayOpen() { return !currentCapture && !simulatorPause && developerDEBUG && flightStatsIsActive; }

ScreenTextTargets& screenTargets() {
    static ScreenTextTargets targets;
    return targets;
}

}  // namespace

LogCapture::LogCapture() : developer_(developerDEBUG != 0), userDebug_(userDebug != 0) {}

// The lines are swapped out first, so a line captured during the replay lands in lines_ and not in
// the vector being walked. Plain lines already carry identity, time and line feed and go out as
// they are, with the time of capture; throttled ones are stamped now and depend on developer mode
// as it is now.
void LogCapture::Replay() {
    std::vector<Line> lines;
    lines.swap(lines_);
    for (const Line& l : lines) {
        if (l.throttled)
            PrintDebugThrottled(l.key.c_str(), l.tag.c_str(), l.text.c_str());
        else
            XPLMDebugString(l.text.c_str());
    }
}

// Remembering the previous capture lets scopes nest. A scope must end on the thread that opened
// it, inner before outer, because currentCapture is per thread.
LogCapture::Scope::Scope(LogCapture& capture) : previous_(currentCapture) { currentCapture = &capture; }

LogCapture::Scope::~Scope() { currentCapture = previous_; }

bool Log_DeveloperMode() { return developerOn(); }

void WriteLogLine(const char* text, int buildNumber) {
    const std::time_t now = std::time(nullptr);
    // Filled by the reentrant calls below, as std::localtime returns shared storage that a
    // capturing thread could overwrite.
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char head[128];
    std::snprintf(head, sizeof head, "%s v%s+build.%d %02d:%02d:%02d: ", kLogProduct, kLogVersion, buildNumber,
                  local.tm_hour, local.tm_min, local.tm_sec);
    std::string line(head);
    line += orEmpty(text);
    line += '\n';
    emit(line.c_str());
}

// The printf-style forms: declares the char array `text` and formats the arguments that
// follow `format` into it (kLogFormatBufferSize bytes).
#define VORLANE_FORMAT_VARARGS(text)                               \
    char text[kLogFormatBufferSize] = "";                          \
    {                                                              \
        va_list ap;                                                \
        va_start(ap, format);                                      \
        if (format) std::vsnprintf(text, sizeof text, format, ap); \
        va_end(ap);                                                \
    }

void PrintError(const char* tag, const char* text) {
    writeLevelLine("!!!! ERROR ---- %s ----: %s", orEmpty(tag), orEmpty(text));
}

// The text is cut twice: to 1023 characters here, then with its prefix to 1031. With a
// three-letter tag the prefix takes 26 characters, so 1005 of the text remain.
void LogError(const char* tag, const char* format, ...) {
    VORLANE_FORMAT_VARARGS(text);
    PrintError(tag, text);
}

void PrintInfo(const char* tag, const char* text) {
    if (!developerOn()) return;
    writeLevelLine(" ---- %s ----: %s", orEmpty(tag), orEmpty(text));
}

void LogInfo(const char* tag, const char* format, ...) {
    // Checked before formatting to spare that work when the line is unwanted; PrintInfo checks
    // again because it is also called directly.
    if (!developerOn()) return;
    VORLANE_FORMAT_VARARGS(text);
    PrintInfo(tag, text);
}

void PrintDebug(const char* tag, const char* text) {
    if (!developerOn()) return;
    writeLevelLine("---- %s ---- DEVDEBUG ----: %s", orEmpty(tag), orEmpty(text));
}

void LogDebug(const char* tag, const char* format, ...) {
    if (!developerOn()) return;
    VORLANE_FORMAT_VARARGS(text);
    PrintDebug(tag, text);
}

// On the main thread, outside a capture: true, counting the call, when the key's line is
// held back by the throttle now (then its text need not even be formatted).
static bool throttleHolds(const char* key) {
    if (currentCapture) return false;
    auto& table = throttleTable();
    const auto it = table.find(orEmpty(key));
    if (it == table.end()) return false;
    const double now = XPLMGetElapsedTime();
    ThrottleEntry& entry = it->second;
    // With lastPrint at 100.0, a call at 109.9 is held and counted, and one at 110.0 goes through.
    if (now - entry.lastPrint >= kLogThrottleSeconds) return false;
    entry.lastSeen = now;
    ++entry.count;
    return true;
}

// Example for one key: written at 100, held three times, called again at 112. That call writes
// "(repeated 3 times)" and then the ordinary line, both with its own text, as the held texts are
// not stored.
void PrintDebugThrottled(const char* key, const char* tag, const char* text) {
    if (!developerOn() || throttleHolds(key)) return;
    if (currentCapture) {  // the throttle is the main thread's: decided at the replay
        LogCapture::Line line;
        line.throttled = true;
        line.key = orEmpty(key);
        line.tag = orEmpty(tag);
        line.text = orEmpty(text);
        currentCapture->Add(std::move(line));
        return;
    }
    const double now = XPLMGetElapsedTime();
    auto& table = throttleTable();
    auto it = table.find(orEmpty(key));
    if (it == table.end()) {
        table.emplace(orEmpty(key), ThrottleEntry{now, now, 0});
        PrintDebug(tag, text);
        return;
    }
    ThrottleEntry& entry = it->second;
    entry.lastSeen = now;
    if (entry.count > 0)
        writeLevelLine("---- %s ---- DEVDEBUG ----: (repeated %d times) %s", orEmpty(tag), entry.count, orEmpty(text));
    entry.count = 0;
    entry.lastPrint = now;
    PrintDebug(tag, text);
}

void Log_ResetThrottleForTests() { throttleTable().clear(); }

void LogDebugThrottled(const char* key, const char* tag, const char* format, ...) {
    // A held call is counted here and returns, so it counts once. One that passes leaves the table
    // unchanged, and the same test in PrintDebugThrottled lets it pass again.
    if (!developerOn() || throttleHolds(key)) return;
    VORLANE_FORMAT_VARARGS(text);
    PrintDebugThrottled(key, tag, text);
}

void PrintUsrDebug(const char* text) {
    if (!userDebugOn()) return;
    writeLevelLine("DEBUG: %s", orEmpty(text));
}

void PrintInfoLocal(const char* tag, const char* text) {
    if (!developerOn()) return;
    writeLevelLine("%s: %s", orEmpty(tag), orEmpty(text));
}

void PrintDebugLocal(const char* tag, const char* text) {
    if (!developerOn()) return;
    writeLevelLine("%s DEBUG: %s", orEmpty(tag), orEmpty(text));
}

void PrintInfoLoca2(const char* tag, const char* text) {
    if (developerOn())
        writeLevelLine("%s: %s", orEmpty(tag), orEmpty(text));
    else
        writeLevelLine("%s", orEmpty(text));
}

void LogRaw(const char* format, ...) {
    VORLANE_FORMAT_VARARGS(text);
    emit(text);
}

// Prints at once even inside a capture, since standard output needs no simulator call.
void LogStdout(const char* format, ...) {
    if (!format) return;
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
}

void FlashOSD(const char* text, float seconds) {
    if (currentCapture) return;
    char message[kFlashBufferSize];
    // The prefix uses 8 of the 255 characters, leaving 247 for the text.
    std::snprintf(message, sizeof message, "Vorlane:%s", orEmpty(text));
    if (screenTargets().flash) screenTargets().flash(message, seconds);
}

void FlashOSDText(const char* text, float seconds) {
    if (currentCapture) return;
    if (screenTargets().flash) screenTargets().flash(orEmpty(text), seconds);
}

void FlashOSDColour(const char* text, float seconds, float r, float g, float b, bool blink) {
    if (currentCapture) return;
    if (screenTargets().flashColour) screenTargets().flashColour(orEmpty(text), seconds, r, g, b, blink);
}

void StampaLineaSchermo(const char* text) {
    if (currentCapture || !flightStatsIsActive) return;
    if (screenTargets().infoLine) screenTargets().infoLine(orEmpty(text));
}

void StampaLineaSchermo(const std::string& text) { StampaLineaSchermo(text.c_str()); }

void StampaLineaSchermo(const char* section, const char* text) {
    if (currentCapture || !flightStatsIsActive) return;
    if (screenTargets().infoSection) screenTargets().infoSection(orEmpty(section), orEmpty(text));
}

void StampaDebug(const char* text) {
    if (!debugOverlayOpen()) return;
    if (screenTargets().debugLine) screenTargets().debugLine(orEmpty(text));
}

// Counter values 0 to 19 give each of the four characters five calls: 7 / 5 = 1 shows '/'. The
// counter lives in pilotObj, so it is brought into range before it serves as an index. It advances
// even when StampaDebug finds the overlay closed.
void Rotellina(const char* text) {
    if (currentCapture) return;
    refreshPause();
    if (simulatorPause) return;
    static const char kSpinner[] = {'|', '/', '-', '\\'};
    int& counter = pilotObj.spinnerCounter;
    if (counter < 0 || counter > 19) counter = 0;
    char line[kLogFormatBufferSize];
    std::snprintf(line, sizeof line, "%s: %c", orEmpty(text), kSpinner[counter / 5]);
    StampaDebug(line);
    counter = counter >= 19 ? 0 : counter + 1;
}

void StampaDebug(const char* section, const char* text) {
    // Must precede refreshPause, which reads a dataref and writes the shared simulatorPause.
    if (currentCapture) return;
    refreshPause();
    if (!debugOverlayOpen()) return;
    if (screenTargets().debugSection) screenTargets().debugSection(orEmpty(section), orEmpty(text), false);
}

void StampaDebugRed(const char* section, const char* text) {
    if (currentCapture) return;
    refreshPause();
    if (!debugOverlayOpen()) return;
    if (screenTargets().debugSection) screenTargets().debugSection(orEmpty(section), orEmpty(text), true);
}

// Replaces the whole set, so a target left null here also disconnects one set earlier.
void Log_SetScreenTextTargets(const ScreenTextTargets& targets) { screenTargets() = targets; }
