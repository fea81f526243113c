/*
 * Formats log lines and appends each to the automated flight's file, with the simulator's log as
 * the fallback. The telemetry functions return at once outside developer mode; otherwise they
 * build a kind and a text and pass both through telemetryLine to AutoFly_Log, which drops them
 * while the log is off. Both switches must therefore be on for a telemetry line to appear. The
 * state is plain file-level variables without a lock.
 */
#include "base/AutoFlyLog.h"

#include "base/DeveloperMode.h"
#include "base/FileUtils.h"

#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool logEnabled = false;
std::string logPath;

// The last status line's agent (first 63 characters) and time.
char lastStatusAgent[64] = {};
float lastStatusTime = 0.0f;
// Lets the first status line through: without it an empty agent name at 0.5 s would match the
// initial empty agent and time 0 and be dropped.
bool statusSeen = false;

const char* orUnknown(const char* s) { return s ? s : "?"; }

// Appends the line to the file, or to the simulator's log without a usable file.
void writeLine(const char* line) {
    if (!logPath.empty()) {
        if (std::FILE* f = AppendFileNoFollow(logPath)) {
            std::fputs(line, f);
            std::fclose(f);
            return;
        }
    }
    XPLMDebugString(line);
}

// The formatted text fills indexes 0 to 1020 at most, which leaves room for the newline at 1021
// and the terminator at 1022 even when the text was cut. An empty text becomes a bare newline.
void vlog(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, 1022, format, args);
    text[1021] = '\0';
    const size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != '\n') {
        text[n] = '\n';
        text[n + 1] = '\0';
    }
    writeLine(text);
}

void telemetryLine(const char* kind, const char* agent, const char* text) {
    AutoFly_Log("[%s] [agent=%s] %s", kind, orUnknown(agent), text);
}

// The longest kind fits its buffer: 6 characters of "EVENT=", 127 of the name and the terminator
// make 134 of the 140.
void namedLine(const char* prefix, const char* agent, const char* name, const char* format, va_list args) {
    char kind[140];
    std::snprintf(kind, sizeof kind, "%s%.127s", prefix, orUnknown(name));
    char text[768] = "";
    if (format) std::vsnprintf(text, sizeof text, format, args);
    telemetryLine(kind, agent, text);
}

}  // namespace

void AutoFly_SetLogEnabled(bool enabled) { logEnabled = enabled; }

bool AutoFly_LogEnabled() { return logEnabled; }

void AutoFly_SetLogFile(const char* folder, const char* name) {
    if (!folder || !name || !*name) {
        logPath.clear();
        return;
    }
    logPath = folder;
    if (!logPath.empty() && logPath.back() != '/' && logPath.back() != '\\') logPath += '/';
    logPath += name;
    std::FILE* f = CreateFileNoFollow(logPath);
    if (!f) return;
    std::fputs("---- AutoFly log session start ----\n", f);
    std::fclose(f);
}

// The pointer goes into logPath's own storage, so the next AutoFly_SetLogFile can leave it
// dangling; copy the text to keep it.
const char* AutoFly_LogFilePath() { return logPath.c_str(); }

void AutoFly_Log(const char* format, ...) {
    if (!logEnabled || !format) return;
    va_list args;
    va_start(args, format);
    vlog(format, args);
    va_end(args);
}

extern "C" {

void Telemetry_Status(const char* agent, const char* format, ...) {
    if (!developerDEBUG) return;
    const float now = XPLMGetElapsedTime();
    const char* who = orUnknown(agent);
    // A clock behind the last line's (the simulator's clock started again) throttles nothing.
    if (statusSeen && std::strncmp(lastStatusAgent, who, 64) == 0 && now >= lastStatusTime &&
        now - lastStatusTime < 1.0f)
        return;
    // Only the latest agent is remembered: A at 10.0 s, B at 10.2 s and A at 10.4 s are all
    // written, while another A at 10.6 s is dropped. A dropped line leaves the time alone, so a
    // steady stream still gets through about once a second.
    statusSeen = true;
    lastStatusTime = now;
    std::snprintf(lastStatusAgent, sizeof lastStatusAgent, "%s", who);
    char text[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    telemetryLine("STATUS", agent, text);
}

void Telemetry_Event(const char* agent, const char* event, const char* format, ...) {
    if (!developerDEBUG) return;
    va_list args;
    va_start(args, format);
    namedLine("EVENT=", agent, event, format, args);
    va_end(args);
}

void Telemetry_Warn(const char* agent, const char* warn, const char* format, ...) {
    if (!developerDEBUG) return;
    va_list args;
    va_start(args, format);
    namedLine("WARN=", agent, warn, format, args);
    va_end(args);
}

void Telemetry_Flow(const char* agent, const char* flow, const char* from, const char* to, const char* reason) {
    if (!developerDEBUG) return;
    char kind[140];
    std::snprintf(kind, sizeof kind, "FLOW=%.127s", orUnknown(flow));
    const bool because = reason && *reason;
    char text[512];
    std::snprintf(text, sizeof text, "%s \xE2\x86\x92 %s%s%s%s", from ? from : "", to ? to : "", because ? " (" : "",
                  because ? reason : "", because ? ")" : "");
    telemetryLine(kind, agent, text);
}

}  // extern "C"
