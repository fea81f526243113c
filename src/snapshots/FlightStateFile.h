// flightstate.dat: the one file that holds the flight snapshots, up to ten slots (0 to 9).
//
// On disk: the 9-byte header "FLSTOBF2\n", then the file text combined byte for byte with
// a keystream (FlightState_Scramble). A file without the header is read as plain text. The
// file text is a comment line and, for each slot, a marker line "===SLOT_<n>===" followed
// by the slot's text: an INI-like text of sections and "key=value" lines (see
// FlightState_ParseIni). The scrambling hides the text from a glance; it is no encryption
// (the key and counter word are the settings' [Flight Snapshots] values, the build's by
// default).
//
// Every operation reads or replaces the whole file; nothing is kept in memory between
// calls. The file is replaced through a temporary file renamed over it, so a crash or a
// full disk leaves the old file whole. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

// Slot number to slot text; may hold numbers outside 0..9 from a hand-edited file, which
// are carried along on every rewrite and never offered to the user.
using FlightStateSlots = std::map<int, std::string>;
// Section name to key to value: one parsed slot text. Lines before the first section
// header belong to the section with the empty name.
using FlightStateIni = std::map<std::string, std::map<std::string, std::string>>;

constexpr const char* kFlightStateFileName = "flightstate.dat";
constexpr const char* kFlightStateDebugFileName = "flightstate.debug.dat";
constexpr const char kFlightStateHeader[] = "FLSTOBF2\n";
constexpr std::size_t kFlightStateHeaderSize = 9;
constexpr int kFlightStateSlotCount = 10;

// <system path>Resources<sep>plugins<sep>Vorlane<sep>flightstate.dat
std::string FlightState_FilePath();

// The scrambler's key words and counter word.
struct FlightStateKey {
    uint32_t k[4];
    uint32_t counter;
};
// The key of the settings (scrambleKey: 16 printable characters, four to a word, the
// first in the low byte; scrambleCounter: 8 hexadecimal digits). A value of another form
// is replaced by the build's value, with an error line.
FlightStateKey FlightState_ActiveKey();
// The build's key and counter word.
FlightStateKey FlightState_DefaultKey();

// XTEA encipherment of one block (32 cycles) under the key words.
void FlightState_XteaEncipher(uint32_t block[2], const uint32_t key[4]);

// The text combined with the keystream of the active key (or of the key given): block i
// of 8 bytes takes the XTEA encipherment of the counter block (i, counter word), first
// word then second, each least significant byte first. The same call scrambles and
// unscrambles; the length stays.
std::string FlightState_Scramble(const std::string& text);
std::string FlightState_Scramble(const std::string& text, const FlightStateKey& key);

// The slots of the file; empty when it is missing or cannot be read.
FlightStateSlots FlightState_ReadSlots();

// How the file stood when it was read.
enum class FlightStateFileState { Missing, Read, Unreadable };
// The slots of the file and whether it could be read: a file that exists but cannot be
// read (or is not a regular file, or is absurdly large) gives no slots and Unreadable,
// so that no rewrite replaces the slots it may hold.
FlightStateSlots FlightState_ReadSlotsChecked(FlightStateFileState& state);

// Replaces the file by the slots (the non-empty texts, in slot order) under a new
// comment line. False, with the failing step in errorOut, when the old file was kept.
// In developer mode the plain text is also written to flightstate.debug.dat beside it.
bool FlightState_WriteSlots(const FlightStateSlots& slots, std::string* errorOut = nullptr);

// The file text of the slots, as FlightState_WriteSlots writes it before scrambling.
std::string FlightState_FileText(const FlightStateSlots& slots, int64_t generatedAt);

// Parses one slot text: blank lines and lines starting with '#' or ';' are skipped; "[name]"
// opens a section (the name as it stands between '[' and the first ']'); "key = value"
// stores the trimmed value under the trimmed key, a later line replacing an earlier one.
FlightStateIni FlightState_ParseIni(const std::string& text);

// The text without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string FlightState_Trim(const std::string& text);

// Value writers: one line "key=value\n" each. Text values have every control character
// replaced by a blank, so that a value never ends its line.
void FlightState_WriteInt(std::ostream& out, const char* key, int value);
void FlightState_WriteBool(std::ostream& out, const char* key, bool value);
void FlightState_WriteFloat(std::ostream& out, const char* key, float value);    // "%.6f"
void FlightState_WriteDouble(std::ostream& out, const char* key, double value);  // "%.10f"
void FlightState_WriteText(std::ostream& out, const char* key, const std::string& value);
// The text with every control character (below 0x20, and 0x7F) replaced by a blank.
std::string FlightState_OneLine(const std::string& text);

// Value readers; a missing section or key gives the default.
// The decimal integer the value starts with (leading blanks skipped, 0 without digits,
// held to the int range).
int FlightState_GetInt(const FlightStateIni& ini, const char* section, const char* key, int fallback = 0);
// The decimal number the value starts with; a value that is no finite float gives the
// default.
float FlightState_GetFloat(const FlightStateIni& ini, const char* section, const char* key, float fallback = 0.0f);
// The same as a double (0.0 when missing or not finite).
double FlightState_GetDouble(const FlightStateIni& ini, const char* section, const char* key);
// true for "true" or "1", false for "false" or "0"; any other value gives the default.
bool FlightState_GetBool(const FlightStateIni& ini, const char* section, const char* key, bool fallback);
std::string FlightState_GetString(const FlightStateIni& ini, const char* section, const char* key);

// Whether the file holds the slot (false for numbers outside 0..9).
bool FlightState_SlotExists(int slot);
// Removes the slot from the file and says so ("Slot %d cleared"); nothing when it is not
// there or the number lies outside 0..9. A rewrite that fails is logged and shown, and
// the file stays as it was.
void FlightState_ClearSlot(int slot);
