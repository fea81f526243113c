// The automated flight's own log ("Vorlane.autopilot.log" in the simulator's folder, set by
// the orchestration in developer mode) and the telemetry lines the subsystems write into
// it. Main thread only.
#pragma once

#include "base/Log.h"

// Off at load. While off, AutoFly_Log writes nothing.
void AutoFly_SetLogEnabled(bool enabled);
bool AutoFly_LogEnabled();
// A null folder or a null or empty name clears the path (lines then go to the simulator's
// log). Otherwise the path is folder + '/' (unless empty or already ending in a separator)
// + name; the file is emptied and starts with the session line. When it cannot be opened
// the path stays set and each line falls back to the simulator's log.
void AutoFly_SetLogFile(const char* folder, const char* name);
// The path lines are appended to; empty when none is set.
const char* AutoFly_LogFilePath();
// One line (at most 1021 characters, a newline added unless it ends with one): appended to
// the log file, opened and closed for every line so the file is whole whenever the
// simulator stops; to the simulator's log without a path or when the file will not open.
void AutoFly_Log(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);

// Telemetry lines (developer mode only; one AutoFly log line each):
// "[<kind>] [agent=<agent>] <text>", a missing agent or kind written "?".
extern "C" {
// "[STATUS]": dropped when the previous status line came from the same agent less than 1 s ago.
void Telemetry_Status(const char* agent, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);
// "[EVENT=<event>]", the text at most 767 characters (empty for a null format).
void Telemetry_Event(const char* agent, const char* event, const char* format, ...) VORLANE_PRINTF_FORMAT(3, 4);
// "[WARN=<warn>]", as for events.
void Telemetry_Warn(const char* agent, const char* warn, const char* format, ...) VORLANE_PRINTF_FORMAT(3, 4);
// "[FLOW=<flow>]" with "<from> → <to>" and " (<reason>)" when the reason is not empty.
void Telemetry_Flow(const char* agent, const char* flow, const char* from, const char* to, const char* reason);
}
