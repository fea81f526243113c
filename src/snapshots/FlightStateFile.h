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
// The file is read and written as a stream (FlightStateReader, FlightStateWriter), so that
// the work can be spread over frames in steps of bounded size (FlightStateJobs.h); the
// functions below that read or write it whole do all of it in the call. The file is
// replaced through a temporary file renamed over it (a symbolic link in its place is
// replaced, never written through), so a crash or a full disk leaves the old file whole.
// Every text value read is cut to kFlightStateMaxTextBytes. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/SettingsWriter.h"

// Slot number to slot text; may hold numbers outside 0..9 from a hand-edited file, which
// are carried along on every rewrite and never offered to the user.
using FlightStateSlots = std::map<int, std::string>;
// The same with each slot's text held in pieces, so that reading a large file never grows
// one string by copying all of it again (nor touches more new memory than a piece), and
// writing it lets each piece go once written.
using FlightStateTextPieces = std::vector<std::string>;
using FlightStateSlotPieces = std::map<int, FlightStateTextPieces>;
// Section name to key to value: one parsed slot text. Lines before the first section
// header belong to the section with the empty name.
using FlightStateIni = std::map<std::string, std::map<std::string, std::string>>;

constexpr const char* kFlightStateFileName = "flightstate.dat";
constexpr const char* kFlightStateDebugFileName = "flightstate.debug.dat";
constexpr const char kFlightStateHeader[] = "FLSTOBF2\n";
constexpr std::size_t kFlightStateHeaderSize = 9;
constexpr int kFlightStateSlotCount = 10;
// A file larger than this is no snapshot file the plugin wrote (ten slots of the longest
// flight take a few megabytes); it is left alone rather than read.
constexpr std::size_t kFlightStateMaxFileBytes = 64u * 1024u * 1024u;
// Every text value (and key) read from a slot is cut to this many bytes, on a whole UTF-8
// character: the longest text the plugin keeps (the filed route) fits.
constexpr std::size_t kFlightStateMaxTextBytes = 4095;
// A restore reads a slot of at most this many bytes: three times the longest flight the
// plugin saves (500 plan entries and its backup, 200 radio lines of the longest text).
constexpr std::size_t kFlightStateMaxSlotBytes = 4u * 1024u * 1024u;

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
// The same in place, for the bytes that stand at offset in the text.
void FlightState_ScrambleAt(char* data, std::size_t size, uint64_t offset, const FlightStateKey& key);

// How the file stood when it was read.
enum class FlightStateFileState { Missing, Read, Unreadable };

// What a slot row of the window shows: the slot's Meta customName and summary.
struct FlightStateRow {
    std::string customName, summary;
    bool operator==(const FlightStateRow& o) const { return customName == o.customName && summary == o.summary; }
};
using FlightStateRows = std::map<int, FlightStateRow>;

// Reads the file in steps: each step reads, unscrambles and splits at most the bytes its
// budget allows (one line's first kFlightStateMaxTextBytes * 2 bytes past it at most), so
// a step costs in proportion to its budget whatever the file holds. The path and key are
// those in use when the first step runs.
class FlightStateReader {
public:
    // What is kept of the slots: their rows only; the parsed text of one slot; or the
    // text of every slot.
    enum class Keep { Rows, Slot, All };
    explicit FlightStateReader(Keep keep, int slot = -1);
    ~FlightStateReader();
    FlightStateReader(const FlightStateReader&) = delete;
    FlightStateReader& operator=(const FlightStateReader&) = delete;

    // Does the work of up to budget bytes and takes them from it; true once the file is
    // read to its end, or found missing or unreadable.
    bool step(std::size_t& budget);
    bool done() const { return phase_ == Phase::Done; }

    FlightStateFileState state() const { return state_; }
    // Why an unreadable file could not be read.
    const std::string& why() const { return why_; }
    // Whether the file decodes as a snapshot file: it is empty, or its text begins with the
    // comment line the plugin writes, or holds a slot marker. A file under another key, or
    // with a damaged header, does not (its slots cannot be had, nor may it be replaced).
    bool decoded() const;
    // The row of every slot in the file (any number, 0..9 or not; a slot present with an
    // empty text too).
    const FlightStateRows& rows() const { return rows_; }
    // Keep::All: every slot's text, in pieces, and joined.
    FlightStateSlotPieces& slotPieces() { return slots_; }
    FlightStateSlots slots() const;
    // Keep::Slot: whether the file holds the slot, whether it was larger than
    // kFlightStateMaxSlotBytes (then nothing of it is kept), and its parsed text.
    bool slotFound() const { return slotFound_; }
    bool slotTooLarge() const { return slotTooLarge_; }
    FlightStateIni& slotIni() { return ini_; }

private:
    enum class Phase { Start, Read, Done };
    void start();
    void feed(const char* data, std::size_t size);
    void addToLine(const char* data, std::size_t size);
    void decideLine();
    void endLine();
    void startSlot(int slot);
    void keepText(const char* data, std::size_t size);

    Keep keep_;
    int wanted_;
    Phase phase_ = Phase::Start;
    FlightStateFileState state_ = FlightStateFileState::Missing;
    std::string why_;
    int fd_ = -1;
    uint64_t offset_ = 0;
    bool scrambled_ = false;
    FlightStateKey key_{};
    std::string pending_;  // the first bytes, until the header can be told
    // The line being read: its first bytes, and whether it is a slot marker.
    std::string head_;
    bool decided_ = false, marker_ = false, firstLine_ = true;
    int markerSlot_ = 0;
    bool sawComment_ = false, sawMarker_ = false, sawText_ = false;
    int current_ = -1;
    std::string section_;
    uint64_t slotBytes_ = 0;
    FlightStateRows rows_;
    FlightStateSlotPieces slots_;
    FlightStateTextPieces* currentText_ = nullptr;  // Keep::All: the text of the slot being read
    bool slotFound_ = false, slotTooLarge_ = false;
    FlightStateIni ini_;
};

class FlightStateTextStream;

// Writes the file in steps: the header, then the file text of the slots scrambled, into a
// temporary file that a last step of its own flushes and renames over the file (replacing
// a symbolic link in its place, never writing through it). In developer mode the plain
// text also goes to flightstate.debug.dat. Each step costs in proportion to its budget; a
// piece of text is let go once written.
class FlightStateWriter {
public:
    // keepOldAs: when not empty, the file in place is renamed there (in the same folder)
    // before the new one takes its place.
    FlightStateWriter(FlightStateSlotPieces slots, int64_t generatedAt, std::string keepOldAs = std::string());
    ~FlightStateWriter();
    FlightStateWriter(const FlightStateWriter&) = delete;
    FlightStateWriter& operator=(const FlightStateWriter&) = delete;

    bool step(std::size_t& budget);
    bool done() const { return finished_; }
    // False, with the failing step in error(), when the old file was kept.
    bool written() const { return written_; }
    const std::string& error() const { return error_; }

private:
    bool begin();
    void finish();

    FlightStateSlotPieces slots_;
    int64_t generatedAt_;
    std::string keepOldAs_;
    bool started_ = false, textWritten_ = false, flushed_ = false, finished_ = false, written_ = false;
    std::string error_;
    FileReplacement file_, plain_;
    FlightStateKey key_{};
    uint64_t bodyOffset_ = 0;
    std::unique_ptr<FlightStateTextStream> text_;
};

// The slots of the file; empty when it is missing or cannot be read.
FlightStateSlots FlightState_ReadSlots();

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

// Where a file that does not decode is kept when a save replaces it: beside it, named
// "flightstate.unreadable-<YYYYMMDD-HHMMSS>[-n].dat" by the local time, under a name no
// file has yet.
std::string FlightState_KeptFilePath(std::time_t when);

// Parses one slot text: blank lines and lines starting with '#' or ';' are skipped; "[name]"
// opens a section (the name as it stands between '[' and the first ']'); "key = value"
// stores the trimmed value under the trimmed key, a later line replacing an earlier one.
// Keys and values are cut to kFlightStateMaxTextBytes.
FlightStateIni FlightState_ParseIni(const std::string& text);
// One line of a slot text, as FlightState_ParseIni takes it: true with its key and value
// for a "key = value" line; a section header changes section.
bool FlightState_ParseIniLine(const std::string& line, std::string& section, std::string& key, std::string& value);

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

// The value of a key, null when the section or the key is missing.
const std::string* FlightState_Find(const FlightStateIni& ini, const char* section, const char* key);
// A value's text as each kind of number, as the readers below take it.
int FlightState_IntOf(const std::string& value);
float FlightState_FloatOf(const std::string& value, float fallback);
double FlightState_DoubleOf(const std::string& value);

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

// Whether the file holds the slot (false for numbers outside 0..9), the file read whole.
bool FlightState_SlotExists(int slot);
