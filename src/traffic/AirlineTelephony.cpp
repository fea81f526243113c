/*
 * Turns a flight callsign into text for speech by replacing its airline prefix with a spoken name.
 * The first lookup fills a process-wide map, built-in rows first and then the rows of the airline
 * file, so a file row wins over a built-in one. Each file line is parsed on its own into a code
 * and a title-cased value, or into a reason to skip it. Later lookups reuse the map until a reset
 * empties it. Keys and looked-up prefixes are both upper-cased, which is what makes them meet.
 */
#include "traffic/AirlineTelephony.h"

#include <cctype>
#include <cstddef>
#include <fstream>
#include <sstream>

#include "base/FileUtils.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Settings.h"

namespace {

constexpr const char* kTag = "AirlineTelephony";
constexpr const char* kFileName = "ICAOCodes.dat";

struct BuiltInAirline {
    const char* code;
    const char* telephony;
};
constexpr BuiltInAirline kBuiltIn[] = {
    {"VLG", "VUELING"},  {"RYR", "RYANAIR"},  {"BAW", "SPEEDBIRD"}, {"DLH", "LUFTHANSA"},    {"AFR", "AIRFRANS"},
    {"UAE", "EMIRATES"}, {"AAL", "AMERICAN"}, {"UAL", "UNITED"},    {"DAL", "DELTA"},        {"IBE", "IBERIA"},
    {"EZY", "EASY"},     {"SWR", "SWISS"},    {"KLM", "KLM"},       {"TAP", "AIR PORTUGAL"}, {"AEA", "EUROPA"},
};

// Trailing country words dropped from an airline name, in the order they are tried.
constexpr const char* kCountryWords[] = {
    "Deutschland", "Germany",  "France", "United Kingdom", "UK",      "Netherlands", "Holland", "Nordic",  "Spain",
    "Espana",      "Portugal", "Italy",  "Italia",         "Belgium", "Switzerland", "Austria", "Ireland",
};

// The character functions of ctype are undefined for negative values, so these helpers go through
// unsigned char; a byte above 127 in a name would otherwise be a negative char where char is
// signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isSeparator(char c) { return isSpace(c) || c == '-' || c == '/'; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Text that is all white space brings b up to e, and the result is empty. A '\r' left by a CRLF
// file counts as white space and goes too.
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool endsWithNoCase(const std::string& s, const std::string& tail) {
    if (tail.size() > s.size()) return false;
    // The length test above keeps this subtraction from wrapping round.
    const std::size_t off = s.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (lower(s[off + i]) != lower(tail[i])) return false;
    return true;
}

// The name without one trailing country word, when more than three characters remain.
std::string withoutCountry(const std::string& name) {
    for (const char* word : kCountryWords) {
        const std::string country(word);
        // Requiring the name to be longer than the word guarantees that a character stands before
        // it, so the index in the next test is valid.
        if (country.size() >= name.size() || !endsWithNoCase(name, country)) continue;
        // The country must be a word of its own: a name that merely ends in the same letters keeps
        // them.
        if (!isSpace(name[name.size() - country.size() - 1])) continue;
        const std::string rest = trim(name.substr(0, name.size() - country.size()));
        // A remainder that is too short does not end the search; the loop goes on and, with no
        // other match, the full name is returned. "Air Germany" would leave "Air", 3 characters,
        // so it stays whole.
        if (rest.size() > 3) return rest;
    }
    return name;
}

// Takes a copy so that it can be lower-cased in place. The words are found anywhere in the text,
// so "Ceased 2010" counts.
bool saysInactive(std::string status) {
    for (char& c : status) c = lower(c);
    return status.find("defunct") != std::string::npos || status.find("ceased") != std::string::npos ||
           status.find("inactive") != std::string::npos;
}

// The plugin's map; loaded on first use.
AirlineTelephonyMap telephonyMap;
bool telephonyLoaded = false;

}  // namespace

std::string AirlineTelephony_TitleCase(const std::string& text) {
    const std::string t = trim(text);
    // Empty text also passes this test and comes back empty, which the line parser relies on to
    // report NoValue.
    bool shortLetters = t.size() <= 3;
    for (char c : t) shortLetters = shortLetters && isLetter(c);
    std::string out;
    out.reserve(t.size());
    if (shortLetters) {
        for (char c : t) out += upper(c);
        return out;
    }
    bool capital = true;
    for (char c : t) {
        if (isSeparator(c)) {
            capital = true;
            out += c;
        } else if (isLetter(c)) {
            out += capital ? upper(c) : lower(c);
            capital = false;
        } else {
            // A digit or apostrophe clears the flag as a letter does, so only a separator starts a
            // new capital.
            capital = false;
            out += c;
        }
    }
    return out;
}

void AirlineTelephony_AddBuiltIn(AirlineTelephonyMap& map) {
    for (const BuiltInAirline& a : kBuiltIn) map[a.code] = AirlineTelephony_TitleCase(a.telephony);
}

AirlineLine AirlineTelephony_ParseLine(const std::string& line, std::string* code, std::string* value) {
    if (line.empty() || line[0] == '#') return AirlineLine::Comment;
    const std::size_t first = line.find(';');
    // Also catches a line with no ';' at all, since npos is not 3.
    if (first != 3) return AirlineLine::Malformed;
    const std::size_t second = line.find(';', first + 1);
    if (second == std::string::npos) return AirlineLine::Malformed;
    const std::size_t third = line.find(';', second + 1);
    // The status is looked at only when the third, fourth and fifth ';' are all there; a shorter
    // line cannot be inactive.
    if (third != std::string::npos) {
        const std::size_t fourth = line.find(';', third + 1);
        const std::size_t fifth = fourth == std::string::npos ? fourth : line.find(';', fourth + 1);
        if (fifth != std::string::npos && saysInactive(line.substr(fifth + 1))) return AirlineLine::Inactive;
    }
    // A telephony field without a closing ';' is ignored: "ABC;Acme Air;ACME" gives "Acme Air",
    // from the name.
    const std::string telephony =
        third == std::string::npos ? std::string() : trim(line.substr(second + 1, third - second - 1));
    const std::string chosen =
        telephony.empty() ? withoutCountry(trim(line.substr(first + 1, second - first - 1))) : telephony;
    const std::string titled = AirlineTelephony_TitleCase(chosen);
    if (titled.empty()) return AirlineLine::NoValue;
    // The outputs are written only on this path; for every other result they keep what they held,
    // so callers must check for Stored first.
    if (code) {
        code->assign(line, 0, 3);
        for (char& c : *code) c = upper(c);
    }
    if (value) *value = titled;
    return AirlineLine::Stored;
}

int AirlineTelephony_ReadFile(const std::string& path, AirlineTelephonyMap& map) {
    std::string inText;
    const bool inOpened = ReadRegularFile(path, kTableFileMaxBytes, &inText);  // a regular file only, capped
    std::istringstream in(std::move(inText));
    // Returns before the map is touched, so the rows already in it survive a failed read.
    if (!inOpened) return -1;
    int stored = 0, malformed = 0, lineNumber = 0, firstMalformed = 0;
    std::string line, code, value;
    while (std::getline(in, line)) {
        ++lineNumber;
        switch (AirlineTelephony_ParseLine(line, &code, &value)) {
            case AirlineLine::Stored:
                map[code] = value;
                // Counts rows, not distinct codes: two rows of one code add 2 while the later one
                // replaces the earlier.
                ++stored;
                break;
            case AirlineLine::Malformed:
                if (malformed++ == 0) firstMalformed = lineNumber;
                break;
            default:
                break;
        }
    }
    if (malformed > 0)
        WriteLogLine((std::string(kFileName) + ": " + std::to_string(malformed) +
                      " line(s) without a three-letter code and a telephony field skipped, the first at line " +
                      std::to_string(firstMalformed))
                         .c_str());
    return stored;
}

const AirlineTelephonyMap& AirlineTelephony_Load() {
    if (telephonyLoaded) return telephonyMap;
    // Set before the read, so a file that cannot be opened is not tried again at each callsign;
    // the built-in rows then serve until a reset.
    telephonyLoaded = true;
    telephonyMap.clear();
    AirlineTelephony_AddBuiltIn(telephonyMap);
    const std::string path = PluginFolderFilePath(kFileName);
    const int stored = AirlineTelephony_ReadFile(path, telephonyMap);
    if (developerDEBUG) {
        if (stored >= 0)
            LogRaw("Vorlane:LiveTraffic loaded %d airline callsigns from ICAOCodes.dat\n", stored);
        else
            LogRaw("Vorlane:LiveTraffic could not open ICAOCodes.dat at %s\n", path.c_str());
    }
    LogDebug(kTag, "%zu airline codes", telephonyMap.size());
    return telephonyMap;
}

void AirlineTelephony_Reset() {
    telephonyMap.clear();
    telephonyLoaded = false;
}

std::string FormatCallsignForTTS(const char* callsign) {
    if (callsign == nullptr || callsign[0] == '\0') return std::string();
    const AirlineTelephonyMap& map = AirlineTelephony_Load();
    std::string prefix;
    // The terminating zero is not a letter, so the scan stops there in a short callsign.
    std::size_t n = 0;
    while (n < 3 && isLetter(callsign[n])) prefix += upper(callsign[n++]);
    const auto it = map.find(prefix);
    // Every key has three characters, so a prefix of one or two letters never matches: "N123AB"
    // looks up "N" and is spelled whole.
    if (it == map.end()) return "#" + std::string(callsign) + "#";
    const std::string rest(callsign + n);
    return rest.empty() ? it->second : it->second + " #" + rest + "#";
}
