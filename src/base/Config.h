// VK::Config: reader and writer of the plugin's INI-style files (settings.ini, voices.ini).
//
// ParseFile reads a whole file into a Table; the Get functions read typed values with a
// caller-given default; WriteSection and WriteKey append lines to an open output stream.
//
// File form, line by line (lines end at '\n'; blanks, tabs, '\r' and '\n' are trimmed
// from both ends):
//   - empty lines and lines starting with '#' or ';' are skipped;
//   - "[name]" opens the section "name", blanks inside the brackets kept, text after the
//     first ']' ignored; a '[' line without ']' is skipped;
//   - "key = value" sets a key of the current section (split at the first '='; both
//     sides trimmed; an empty key skips the line; a repeated key keeps the last value);
//     keys before the first header belong to the section with the empty name;
//   - any other line is stored under "_v<n>", n being the number of entries its section
//     held before it (list sections); in the unnamed section such lines are skipped.
// Lines longer than kMaxLineBytes bytes are skipped whole; reading goes on with the next
// line. Names and keys are case-sensitive.
#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <string>

namespace VK {
namespace Config {

using Section = std::map<std::string, std::string>;
using Table = std::map<std::string, Section>;

// Longest line read, line feed excluded (64 KiB).
constexpr std::size_t kMaxLineBytes = 64 * 1024;

// The file's table; empty when the file cannot be opened or read, when it is not a regular
// file (a FIFO or a device is never read) or when it is larger than kSettingsFileMaxBytes
// (base/FileUtils.h).
Table ParseFile(const std::string& path);
// The same keeping at most maxEntriesPerSection entries in each section: a new key or
// list line past that is left out (a repeated key still sets its value), and the number
// left out goes to *entriesLeftOut when given.
Table ParseFile(const std::string& path, std::size_t maxEntriesPerSection, std::size_t* entriesLeftOut);

// How the number at the start of a text was read.
enum class NumberRead { Ok, NoNumber, OutOfRange };

// The base-10 integer at the start of text: leading blanks and a '+' skipped, reading
// stops at the first character that is not part of the number ("25nm" and "30.0" read
// 25 and 30). NoNumber when no digit starts the text, OutOfRange outside the int range;
// out is set only on Ok.
NumberRead ReadLeadingInt(const std::string& text, int& out);

// The decimal number at the start of text, same stopping rule ("0.25nm" reads 0.25),
// narrowed to float. Decimal notation only: "inf" and "nan" are no number. OutOfRange
// outside the float range; out is set only on Ok.
NumberRead ReadLeadingFloat(const std::string& text, float& out);

// The value, or the default (empty for a null default) when the section or key is missing.
std::string GetStr(const Table& table, const char* section, const char* key, const char* def);

// Base-10 integer from the start of a non-empty value (leading blanks skipped, reading
// stops at the first character that is not part of the number; no digits give 0).
// Missing or empty values, and numbers outside the int range, give the default.
int GetInt(const Table& table, const char* section, const char* key, int def);

// Decimal number from the start of a non-empty value, same stopping rule, narrowed to
// float. Missing or empty values, and numbers outside the float range, give the default.
float GetFloat(const Table& table, const char* section, const char* key, float def);

// "true"/"1"/"yes"/"on" give true, "false"/"0"/"no"/"off" false (any case); any other
// value, and a missing key, give the default.
bool GetBool(const Table& table, const char* section, const char* key, bool def);

// "\n[name]\n". A null name puts the stream into its failed state.
void WriteSection(std::ostream& out, const char* name);

// "key=value\n": int in decimal, float in the stream's current number format, texts
// unchanged, bool as "true"/"false". A null key (or null text value) puts the stream
// into its failed state.
void WriteKey(std::ostream& out, const char* key, int value);
void WriteKey(std::ostream& out, const char* key, float value);
void WriteKey(std::ostream& out, const char* key, const char* value);
void WriteKey(std::ostream& out, const char* key, bool value);
void WriteKey(std::ostream& out, const char* key, const std::string& value);

}  // namespace Config
}  // namespace VK
