// Airline callsigns for speech: the telephony word of an airline code (RYR: Ryanair), from
// fifteen built-in airlines and the plugin's airline file ICAOCodes.dat, and the spoken
// form of a flight callsign built from it.
//
// ICAOCodes.dat, one airline a line (split at '\n'):
//   code;name;telephony;country;IATA;status
// An empty line or one starting with '#' is a comment. The code is exactly three
// characters (the first ';' at position 3) and the line needs a second ';'; other lines
// are malformed and skipped. A status (everything after the fifth ';') holding
// "defunct", "ceased" or "inactive" in any case skips the line. The value is the
// telephony field, trimmed, when a ';' ends it and it is not blank; else the name,
// trimmed, without one trailing country word ("Acme Air Germany": "Acme Air"), which is
// kept when what would remain is 3 characters or fewer ("Air UK"). Values are
// title-cased; a file row replaces a built-in row of the same code.
//
// Utils_nomeLinea (base/TextUtils.h) reads the same file by its own rules for the filing
// form; the two share nothing but the file.
//
// Main thread only.
#pragma once

#include <string>
#include <unordered_map>

// Airline code (upper case) to its title-cased telephony word.
using AirlineTelephonyMap = std::unordered_map<std::string, std::string>;

// Title-casing of a telephony word: after trimming, a text of at most three letters and
// nothing else is upper-cased whole ("KLM"); any other text gets an upper-case letter at
// its start and after each separator (white space, '-', '/'), lower-case letters
// elsewhere; after any other non-letter (a digit, an apostrophe) the next letter is lower
// case ("AL-AAS": "Al-Aas", "O'NEIL": "O'neil").
std::string AirlineTelephony_TitleCase(const std::string& text);

// Enters the fifteen built-in airlines (title-cased) into map.
void AirlineTelephony_AddBuiltIn(AirlineTelephonyMap& map);

// What one line of ICAOCodes.dat gives.
enum class AirlineLine {
    Stored,     // code and value filled
    Comment,    // empty or '#'
    Malformed,  // no three-character code or no second ';'
    Inactive,   // the status says defunct, ceased or inactive
    NoValue,    // nothing left to store after trimming
};
AirlineLine AirlineTelephony_ParseLine(const std::string& line, std::string* code, std::string* value);

// Reads an airline file into map (its rows replace rows of the same code). Returns the
// number of rows stored, or -1 when the file cannot be opened. Malformed lines are counted
// and named in one log line.
int AirlineTelephony_ReadFile(const std::string& path, AirlineTelephonyMap& map);

// The map of the plugin: on first use the built-in rows, then ICAOCodes.dat in the
// plugin folder; kept afterwards.
const AirlineTelephonyMap& AirlineTelephony_Load();
// Forgets the loaded map, so the next use reads the file again (tests, between
// simulator roots; the plugin loads it once).
void AirlineTelephony_Reset();

// The spoken form of a flight callsign: its leading letters (at most three, upper-cased)
// looked up in the map give the telephony word, followed by " #<rest>#" when digits or
// letters follow ("DLH4AB": "Lufthansa #4AB#", "KLM": "KLM"); an unknown prefix gives the
// whole callsign spelled, "#N123AB#". Empty for a null or empty callsign.
std::string FormatCallsignForTTS(const char* callsign);
