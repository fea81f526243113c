#include "flightplan/FilingValidation.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {
constexpr std::size_t kAirlineMax = 31;
constexpr std::size_t kFlightNumberMax = 15;
constexpr std::size_t kRouteMax = 1023;
constexpr int kHighestFL = 610;
constexpr int kLowestTransitionFL = 10;
constexpr int kLowestTransitionFt = 1000;

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string trimmedUpper(const std::string& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string out;
    for (std::size_t i = b; i < e; ++i) out += upper(text[i]);
    return out;
}

// Letters, digits, blanks and '-' of text, at most max characters.
std::string callsignPart(const std::string& text, std::size_t max, bool toUpper) {
    std::string out;
    for (char c : text) {
        if (out.size() >= max) break;
        if (isLetter(c) || isDigit(c) || c == ' ' || c == '-') out += toUpper ? upper(c) : c;
    }
    return out;
}

// Upper-cased letters, digits, blanks and '.' of the route's first characters; the words
// SID, STAR and STAR. taken out; words joined by one blank.
std::string cleanRoute(const std::string& text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size() && i < kRouteMax; ++i) {
        const char c = text[i];
        if (isLetter(c) || isDigit(c) || c == '.')
            kept += upper(c);
        else if (std::isspace(static_cast<unsigned char>(c)))
            kept += ' ';
    }
    std::istringstream words(kept);
    std::string word;
    std::string out;
    while (words >> word) {
        if (word == "SID" || word == "STAR" || word == "STAR.") continue;
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

int wholeNumber(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }
}  // namespace

std::string Filing_Ident(const std::string& word) {
    std::string out;
    for (char c : word) {
        if (c == '.') break;
        if (c != ' ') out += c;
    }
    return out;
}

bool Filing_IsAirportIdent(const std::string& text) {
    if (text.size() < 3 || text.size() > 7) return false;
    for (char c : text)
        if (!(isDigit(c) || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

std::string Filing_AirportCode(const std::string& field) {
    const std::string code = trimmedUpper(field);
    return Filing_IsAirportIdent(code) ? code : std::string();
}

std::string Filing_Check(const FilingFields& fields, FilingValues& values) {
    values = FilingValues();
    values.transLevelFLDep = wholeNumber(fields.transitionDepFt) / 100;
    values.transLevelFLArr = wholeNumber(fields.transitionArrFt) / 100;
    if (values.transLevelFLDep < kLowestTransitionFL || wholeNumber(fields.transitionArrFt) < kLowestTransitionFt)
        return "Transition altitudes must be 1000 ft or more (departure and arrival, e.g. 18000)";

    values.depICAO = trimmedUpper(fields.departure);
    if (!Filing_IsAirportIdent(values.depICAO))
        return "Invalid departure airport: an ICAO code of 3 to 7 letters or digits (e.g. KSEA)";

    values.airline = callsignPart(fields.airline, kAirlineMax, false);
    values.flightNumber = callsignPart(fields.flightNumber, kFlightNumberMax, true);
    const bool threeLetters = values.airline.size() == 3 && isLetter(values.airline[0]) &&
                              isLetter(values.airline[1]) && isLetter(values.airline[2]);
    if (!values.airline.empty() && !threeLetters)
        return "Invalid airline code '" + values.airline + "'. ICAO codes are exactly 3 letters (e.g. DLH, RYR, VLG)";
    // The flight number is spoken in every call and handed to the language model as the
    // callsign: one word, never words of its own that a listener could take for an
    // instruction.
    values.flightNumber = trimmedUpper(values.flightNumber);
    if (values.flightNumber.find(' ') != std::string::npos)
        return "Invalid flight number '" + values.flightNumber +
               "'. A flight number is one word of letters and digits (e.g. 67 / D-IEVX)";
    const std::string tail = callsignPart(fields.tailNumber, kFlightNumberMax, true);
    if (values.flightNumber.find_first_not_of(" -") == std::string::npos &&
        tail.find_first_not_of(" -") == std::string::npos)
        return "Flight number missing: the aircraft has no tail number to use in its place";

    values.arrICAO = trimmedUpper(fields.arrival);
    if (!Filing_IsAirportIdent(values.arrICAO))
        return "Invalid arrival airport: an ICAO code of 3 to 7 letters or digits (e.g. KPDX)";

    const double level = std::strtod(fields.flightLevel.c_str(), nullptr);
    if (!(level >= 1.0 && level < kHighestFL + 1)) return "Flight level must be 1 to 610 (e.g. 350 for FL350)";
    values.plannedFL = static_cast<int>(level);

    values.route = cleanRoute(fields.route);
    std::istringstream words(values.route);
    std::string word;
    while (words >> word) {
        const std::string ident = Filing_Ident(word);
        if (ident == values.depICAO || ident == values.arrICAO)
            return "The route must not name the departure or arrival airport: only the fixes and airways between";
    }
    return "";
}

void Filing_DropRepeatedFixes(std::vector<pilot::flightPlanLoc>& plan) {
    std::size_t i = 0;
    while (i + 1 < plan.size()) {
        if (Filing_Ident(plan[i].name) == Filing_Ident(plan[i + 1].name))
            plan.erase(plan.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}
