// Shared text helpers of the base: string helpers for the phrase builders, the
// autopilot-state test of the navigation check, the time-of-day word of the greetings,
// the navaid search used when a flight plan is built from idents, the folder of the
// GeoJSON export files and the airline callsign lookup in ICAOCodes.dat. The path and
// AIRAC helpers live in FileUtils.h. Main thread only.
#pragma once

#include <string>

#include "base/FileUtils.h"
#include "base/Log.h"

class pilot;

// Length of a terminated string; 0 for an empty one or a null pointer.
int calcolaLunghezzaFrase(const char* text);

// printf into a string of at most 255 characters (a longer result is cut).
std::string Utils_Format(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);

// Replaces the first occurrence of from in s by to. False, s unchanged, when from does
// not occur (or is empty).
bool replaceString(std::string& s, const std::string& from, const std::string& to);

// Whether a value of the simulator's autopilot_state dataref means an engaged autopilot.
bool isAutopilotActive(int state);

// "morning" (05:00 to 11:59), "afternoon" (12:00 to 17:59) or "evening" (any other hour)
// for a local time of day in seconds.
std::string Utils_GetDayTime(float seconds);

// The navaid type (xplm_Nav_NDB 2, xplm_Nav_VOR 4, xplm_Nav_Fix 512, xplm_Nav_DME 1024)
// of the navaid chosen for ident, or 0, with its position in outLat/outLon (either may be
// null; both get 0 when nothing is found). The search starts from (nearLat, nearLon),
// or from the aircraft when either is 0. Idents of up to four characters pick the nearest
// of the VOR, NDB and DME of that ident (compared in whole nautical miles; on a tie the
// VOR, then the NDB is kept); five-character idents are fixes. Idents containing "DCT"
// return 0 without searching and leave the outputs alone; longer idents give 0.
int findNavType(const char* ident, pilot* p, float nearLat, float nearLon, float* outLat, float* outLon);

// <system path>Resources/plugins/Vorlane/geojson[/<subFolder>]/<fileName>, creating the
// geojson folder and the sub-folder (mode 0755) when they are missing.
std::string GeoJSON_FilePath(const std::string& fileName, const std::string& subFolder);

// The spoken callsign of the airline with this ICAO code, looked up in the plugin folder's
// ICAOCodes.dat (lines "ICAO;name;callsign;country;IATA;status", '#' comments, empty fields
// skipped, the last matching line wins). The callsign, or the name without a trailing
// country word when the callsign is empty, in word capitals ("Speedbird"); texts of fewer
// than four letters only are upper-cased ("KLM"). The result lives in a module buffer
// valid until the next call. When the file is missing, returns the upper-cased code;
// when no line matches, flashes "Airline '<code>' not found in database" and returns the
// caller's own pointer. A status naming the airline defunct is flashed too.
char* Utils_nomeLinea(char* code);
