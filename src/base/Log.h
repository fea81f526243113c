// Diagnostic lines in the simulator's log and short texts on the screen. Every line the
// plugin writes goes through this module; nothing else calls XPLMDebugString or prints.
//
// Every log line goes through WriteLogLine, which puts the plugin's identity
// ("Vorlane v1.0.2-alpha+build.0") and the local time in front. The level functions
// decide from the global switches whether a line is written at all:
//   - error lines always;
//   - info and debug lines only in developer mode (developerDEBUG);
//   - user-debug lines only with the userDebug setting;
//   - PrintInfoLoca2 (the apt.dat reader's info lines) always.
// A level line (its fixed text, the tag and the text) is cut at kLogLineMaxChars
// characters; the printf-style forms first format their arguments into
// kLogFormatBufferSize bytes. Main thread only, but for a thread that holds a LogCapture.
#pragma once

#include <string>
#include <utility>
#include <vector>

#if defined(__GNUC__)
#define VORLANE_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define VORLANE_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

// Build number in the log identity of ordinary lines.
constexpr int kLogBuildNumber = 0;
// Build number the File Flight Plan form and the ATC dialog window stamp on their lines.
constexpr int kFormLogBuildNumber = 1858;

constexpr int kLogLineMaxChars = 1031;
constexpr int kLogFormatBufferSize = 1024;
// Seconds of simulator time between two lines of one PrintDebugThrottled key.
constexpr double kLogThrottleSeconds = 10.0;

// The log lines of a thread that may not call the simulator (a background job, which reads
// an airport or builds a route with the same code the main thread runs): made on the main
// thread, it copies the developer switches (developerDEBUG, userDebug) there; while a Scope
// of it is open on a thread, every line that thread writes through this module is kept in
// it, decided by those copies, and its on-screen texts are dropped. Replay, on the main
// thread, writes the kept lines in their order (a throttled line through the throttle then)
// and forgets them.
class LogCapture {
public:
    LogCapture();
    void Replay();
    bool DeveloperMode() const { return developer_; }
    bool Empty() const { return lines_.empty(); }

    class Scope {
    public:
        explicit Scope(LogCapture& capture);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LogCapture* previous_;
    };

    // Used by this module's writers.
    struct Line {
        std::string text;      // the whole line as XPLMDebugString would get it
        std::string key, tag;  // a throttled line: its key and tag, text its text
        bool throttled = false;
    };
    void Add(Line line) { lines_.push_back(std::move(line)); }
    bool UserDebug() const { return userDebug_; }

private:
    bool developer_;
    bool userDebug_;
    std::vector<Line> lines_;
};

// Developer mode as the calling thread sees it: the copy of its LogCapture, otherwise
// developerDEBUG.
bool Log_DeveloperMode();

// "<identity> HH:MM:SS: <text>\n" to the simulator's log, always. The text is not cut.
// buildNumber: kLogBuildNumber, or kFormLogBuildNumber for the two callers named above.
void WriteLogLine(const char* text, int buildNumber = kLogBuildNumber);

// Always: "!!!! ERROR ---- <tag> ----: <text>".
void PrintError(const char* tag, const char* text);
void LogError(const char* tag, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);

// Developer mode: " ---- <tag> ----: <text>".
void PrintInfo(const char* tag, const char* text);
void LogInfo(const char* tag, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);

// Developer mode: "---- <tag> ---- DEVDEBUG ----: <text>".
void PrintDebug(const char* tag, const char* text);
void LogDebug(const char* tag, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);

// Developer mode, like PrintDebug but at most once per key every kLogThrottleSeconds of
// simulator time. When calls were held back, the next written line is preceded by
// "---- <tag> ---- DEVDEBUG ----: (repeated <n> times) <text>". Keys are kept until the
// plugin is unloaded.
void PrintDebugThrottled(const char* key, const char* tag, const char* text);
void LogDebugThrottled(const char* key, const char* tag, const char* format, ...) VORLANE_PRINTF_FORMAT(3, 4);
// The throttle's keys forgotten, as at load. For the tests, which run one simulated session
// after another in one process: a key kept from an earlier session holds that session's
// simulator time, and would hold back the lines of the next.
void Log_ResetThrottleForTests();

// With userDebug on: "DEBUG: <text>".
void PrintUsrDebug(const char* text);

// Developer mode: "<tag>: <text>" (navigation-database lookups, the flight-plan lists).
void PrintInfoLocal(const char* tag, const char* text);
// Developer mode: "<tag> DEBUG: <text>".
void PrintDebugLocal(const char* tag, const char* text);
// Always: "<tag>: <text>" in developer mode, the text alone otherwise (apt.dat reader).
void PrintInfoLoca2(const char* tag, const char* text);

// Lines outside the stamped writer, in every mode, their text exactly as the caller
// formats it (printf-style, formatted into kLogFormatBufferSize bytes):
//   - LogRaw: to the simulator's log with no identity or time, the caller giving the line
//     feed: the window toolkit's "Vorlane:"-prefixed lines and a few reader failures;
//   - LogStdout: to the process's standard output: the airport and navigation-data
//     readers' progress and failure lines.
void LogRaw(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);
void LogStdout(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);

// "Vorlane:<text>" (cut to 255 characters) as a flash message on the HUD layer.
void FlashOSD(const char* text, float seconds);
// The text as it stands as a flash message on the HUD layer, in the accent colour (nothing
// while the onScreenWarnings setting is off).
void FlashOSDText(const char* text, float seconds);
// The text as it stands as a flash message in its own colour, blinking or not, shown
// whatever onScreenWarnings says.
void FlashOSDColour(const char* text, float seconds, float r, float g, float b, bool blink);

// While flightStatsIsActive: a white line on the flight-information overlay, or an item
// under the named section of it.
void StampaLineaSchermo(const char* text);
void StampaLineaSchermo(const std::string& text);
void StampaLineaSchermo(const char* section, const char* text);

// Developer overlay, only when not paused, in developer mode and with flightStatsIsActive.
// The one-argument form uses the last known pause state; the section forms read the
// pause dataref first. StampaDebugRed draws its item in the highlight colour.
void StampaDebug(const char* text);
// A spinner line "text: c" on the developer overlay, the character turning every five
// calls; nothing while the simulator is paused.
void Rotellina(const char* text);
void StampaDebug(const char* section, const char* text);
void StampaDebugRed(const char* section, const char* text);

// Where the on-screen texts above go: the HUD and the two overlay panels belong to the
// display (display/Overlay.h), which the base does not know; the plugin's start-up
// connects them here before anything else runs. Until they are connected (and for any
// target left null) the texts are dropped after the same checks.
struct ScreenTextTargets {
    void (*flash)(const char* message, float seconds) = nullptr;  // the HUD's flash message
    // the HUD's flash message in its own colour, blinking or not
    void (*flashColour)(const char* message, float seconds, float r, float g, float b, bool blink) = nullptr;
    void (*infoLine)(const char* text) = nullptr;  // a white line of the flight information
    void (*infoSection)(const char* section, const char* text) = nullptr;
    void (*debugLine)(const char* text) = nullptr;  // a white line of the developer overlay
    void (*debugSection)(const char* section, const char* text, bool highlight) = nullptr;
};
void Log_SetScreenTextTargets(const ScreenTextTargets& targets);
