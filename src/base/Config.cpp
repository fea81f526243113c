/*
 * Reads settings text into a table of sections, looks values up with a default, and writes the
 * same syntax back. ParseFile gathers bytes into lines and hands each to parseLine, which carries
 * the current section from line to line. The getters share findValue and turn text into numbers or
 * flags only when asked. The write functions go straight to a stream, where a null name or value
 * sets failbit, so a caller can check the stream once at the end.
 */
#include "base/Config.h"

#include "base/FileUtils.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace VK {
namespace Config {

namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end && isTrimmed(s[begin])) ++begin;
    while (end > begin && isTrimmed(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// What a read keeps: at most maxEntries entries per section; the entries past it counted.
struct EntryLimit {
    std::size_t maxEntries = static_cast<std::size_t>(-1);
    std::size_t leftOut = 0;
};

void parseLine(Table& table, std::string& section, const std::string& raw, EntryLimit& limit) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') return;

    if (line[0] == '[') {
        const std::size_t close = line.find(']');
        // Takes the text between the brackets untrimmed: for "[ab]" close is 3 and the name is the
        // 2 characters from index 1. A header without ']' is skipped and the previous section
        // stays current.
        if (close != std::string::npos) section = line.substr(1, close - 1);
        return;
    }

    // Splits at the first '=', so "a=b=c" gives key a and value "b=c".
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
        std::string key = trim(line.substr(0, eq));
        if (key.empty()) return;
        Section& entries = table[section];
        // A full section still accepts a key it already has, so a later duplicate replaces the
        // earlier value even at the limit.
        if (entries.size() >= limit.maxEntries && entries.count(key) == 0) {
            ++limit.leftOut;
            return;
        }
        entries[key] = trim(line.substr(eq + 1));
        return;
    }

    // A bare line: an entry of a list section.
    if (section.empty()) return;
    Section& entries = table[section];
    if (entries.size() >= limit.maxEntries) {
        ++limit.leftOut;
        return;
    }
    // Numbered by the section's entry count, keyed entries included: the first line of an empty
    // section is _v0, but after one key=value line it is _v1.
    entries["_v" + std::to_string(entries.size())] = line;
}

// Null means there is no entry, which callers keep apart from an entry with empty text. The
// pointer goes into the table and lasts no longer than the entry.
const std::string* findValue(const Table& table, const char* section, const char* key) {
    if (!section || !key) return nullptr;
    const auto s = table.find(section);
    if (s == table.end()) return nullptr;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return nullptr;
    return &k->second;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Start of the number in [p, end): leading blanks skipped, a '+' sign dropped.
const char* numberStart(const char* p, const char* end) {
    while (p < end && isSpace(*p)) ++p;
    // std::from_chars takes no plus sign. It is dropped only before a digit or a point, so "+5"
    // reads as 5 while "+-5" stays no number.
    if (p + 1 < end && p[0] == '+' && (isDigit(p[1]) || p[1] == '.')) ++p;
    return p;
}

bool writeKeyName(std::ostream& out, const char* key) {
    if (!key) {
        out.setstate(std::ios::failbit);
        return false;
    }
    out << key << '=';
    return true;
}

}  // namespace

Table ParseFile(const std::string& path) { return ParseFile(path, static_cast<std::size_t>(-1), nullptr); }

Table ParseFile(const std::string& path, std::size_t maxEntriesPerSection, std::size_t* entriesLeftOut) {
    EntryLimit limit;
    limit.maxEntries = maxEntriesPerSection;
    if (entriesLeftOut) *entriesLeftOut = 0;
    Table table;
    // A regular file only, and not past its cap: a FIFO or a device there would be read for ever.
    std::FILE* in = OpenRegularFile(path, kSettingsFileMaxBytes);
    if (!in) return table;

    std::string section;
    std::string line;
    bool overLong = false;  // the current line passed kMaxLineBytes: drop it whole
    auto endLine = [&]() {
        if (!overLong) parseLine(table, section, line, limit);
        line.clear();
        overLong = false;
    };

    char chunk[16 * 1024];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n') {
                endLine();
            } else if (!overLong) {
                // A line of exactly kMaxLineBytes is kept; one more byte discards it, and the rest
                // is skipped up to the line feed without being stored.
                if (line.size() >= kMaxLineBytes) {
                    overLong = true;
                    line.clear();
                    line.shrink_to_fit();
                } else {
                    line.push_back(c);
                }
            }
        }
    }
    std::fclose(in);
    if (!line.empty() || overLong) endLine();  // last line without a line feed
    if (entriesLeftOut) *entriesLeftOut = limit.leftOut;
    return table;
}

std::string GetStr(const Table& table, const char* section, const char* key, const char* def) {
    if (const std::string* v = findValue(table, section, key)) return *v;
    return def ? std::string(def) : std::string();
}

// Parsing stops at the first character that does not fit: "12px" gives 12 and "3.9" gives 3. out
// changes only on Ok.
NumberRead ReadLeadingInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    const char* p = numberStart(text.data(), end);
    int result = 0;
    const std::from_chars_result r = std::from_chars(p, end, result, 10);
    if (r.ec == std::errc::invalid_argument) return NumberRead::NoNumber;
    if (r.ec == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    out = result;
    return NumberRead::Ok;
}

NumberRead ReadLeadingFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    const char* p = numberStart(text.data(), end);
    const char* first = (p < end && *p == '-') ? p + 1 : p;
    // std::from_chars would accept "inf" and "nan"; requiring a digit or a point after the
    // optional minus turns them away.
    if (first >= end || !(isDigit(*first) || *first == '.')) return NumberRead::NoNumber;
    double result = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, result, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return NumberRead::NoNumber;
    // 1e39 fits a double but not a float, and converting it would be undefined, hence the
    // comparison with FLT_MAX before the cast.
    if (r.ec == std::errc::result_out_of_range || std::fabs(result) > FLT_MAX) return NumberRead::OutOfRange;
    out = static_cast<float>(result);
    return NumberRead::Ok;
}

// Falls back to def for a missing, empty or out-of-range value, but text without a number gives 0:
// with def 5, "abc" is 0 and "99999999999" is 5.
int GetInt(const Table& table, const char* section, const char* key, int def) {
    const std::string* v = findValue(table, section, key);
    if (!v || v->empty()) return def;
    int result = 0;
    switch (ReadLeadingInt(*v, result)) {
        case NumberRead::Ok:
            return result;
        case NumberRead::NoNumber:
            return 0;
        case NumberRead::OutOfRange:
            break;
    }
    return def;
}

float GetFloat(const Table& table, const char* section, const char* key, float def) {
    const std::string* v = findValue(table, section, key);
    if (!v || v->empty()) return def;
    float result = 0.0f;
    switch (ReadLeadingFloat(*v, result)) {
        case NumberRead::Ok:
            return result;
        case NumberRead::NoNumber:
            return 0.0f;
        case NumberRead::OutOfRange:
            break;
    }
    return def;
}

// Only the eight words below count, in any mix of ASCII case; "2" or an empty value gives def.
bool GetBool(const Table& table, const char* section, const char* key, bool def) {
    const std::string* v = findValue(table, section, key);
    if (!v) return def;
    std::string lower(*v);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
    return def;
}

void WriteSection(std::ostream& out, const char* name) {
    out << '\n' << '[';
    if (!name) {
        out.setstate(std::ios::failbit);
        return;
    }
    out << name << "]\n";
}

void WriteKey(std::ostream& out, const char* key, int value) {
    if (writeKeyName(out, key)) out << value << '\n';
}

// Follows the stream's precision: at the default of six significant digits 1234.567 is written as
// 1234.57.
void WriteKey(std::ostream& out, const char* key, float value) {
    if (writeKeyName(out, key)) out << value << '\n';
}

// Without this overload a string literal would pick the bool one, since pointer to bool ranks
// above the conversion to std::string. Streaming a null pointer is undefined, hence the check on
// value.
void WriteKey(std::ostream& out, const char* key, const char* value) {
    if (!writeKeyName(out, key)) return;
    if (!value) {
        out.setstate(std::ios::failbit);
        return;
    }
    out << value << '\n';
}

void WriteKey(std::ostream& out, const char* key, bool value) {
    if (writeKeyName(out, key)) out << (value ? "true" : "false") << '\n';
}

void WriteKey(std::ostream& out, const char* key, const std::string& value) {
    if (writeKeyName(out, key)) out << value << '\n';
}

}  // namespace Config
}  // namespace VK
