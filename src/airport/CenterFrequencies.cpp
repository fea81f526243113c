#include "airport/CenterFrequencies.h"

#include "base/FileUtils.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/FixedText.h"
#include "base/LineReader.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kTag = "ACC";
constexpr size_t kLineBufferSize = 2048;  // 2,047 characters of a line take part
constexpr size_t kCodeMax = 9;

// The code last reported without entry, so the line is written once per airport.
char lastMissingCode[20] = {};
// The same for an entry without a valid frequency.
char lastInvalidCode[20] = {};

// A Center speaks on the VHF air band, 118.000 to 136.975 MHz; anything else (no digits
// at all read as 0) is no frequency.
bool isAirbandKhz(double khz) { return khz >= 118000.0 && khz < 137000.0; }

// Splits at ':' runs; leading ones skipped, so no field is empty.
std::vector<std::string> splitFields(const char* line) {
    std::vector<std::string> fields;
    const char* p = line;
    while (*p) {
        while (*p == ':') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ':') ++p;
        fields.emplace_back(start, static_cast<size_t>(p - start));
    }
    return fields;
}

// The first six digits of the text, padded with '0', read as kHz; below 99,999 times 10.
double frequencyFromText(const std::string& text) {
    char digits[7] = {};
    size_t n = 0;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)) && n < 6) digits[n++] = c;
    while (n < 6) digits[n++] = '0';
    double khz = std::atof(digits);
    if (khz < 99999.0) khz *= 10.0;
    return khz;
}

// The name of one of the flight's airport frequencies equal to khz, or null.
const char* clashingFrequency(const pilot& flight, double khz) {
    struct Slot {
        const Parser* airport;
        double Parser::*frequency;
        const char* name;
    };
    const Slot slots[] = {
        {&flight.departureAirport, &Parser::deliveryFrequency, "departure delivery"},
        {&flight.departureAirport, &Parser::groundFrequency, "departure ground"},
        {&flight.departureAirport, &Parser::towerFrequency, "departure tower"},
        {&flight.departureAirport, &Parser::approachFrequency, "departure approach"},
        {&flight.departureAirport, &Parser::departureFrequency, "departure departure"},
        {&flight.departureAirport, &Parser::atisFrequency, "departure ATIS"},
        {&flight.arrivalAirport, &Parser::deliveryFrequency, "arrival delivery"},
        {&flight.arrivalAirport, &Parser::groundFrequency, "arrival ground"},
        {&flight.arrivalAirport, &Parser::towerFrequency, "arrival tower"},
        {&flight.arrivalAirport, &Parser::approachFrequency, "arrival approach"},
        {&flight.arrivalAirport, &Parser::departureFrequency, "arrival departure"},
        {&flight.arrivalAirport, &Parser::atisFrequency, "arrival ATIS"},
    };
    for (const Slot& s : slots) {
        const double value = s.airport->*s.frequency;
        if (value != 0.0 && value == khz) return s.name;
    }
    return nullptr;
}

// The frequency of the Center that stands in where acc.dat knows none: one of 118.050 to
// 135.950 MHz in steps of 100 kHz chosen by the airport code, the next one up (round the
// band) while it is a frequency of one of the flight's airports.
double standInCenterFrequency(const pilot& flight, const char* code) {
    constexpr int kChannels = 180;
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = code; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    const int first = static_cast<int>(hash % kChannels);
    for (int i = 0; i < kChannels; ++i) {
        const double khz = 118050.0 + 100.0 * ((first + i) % kChannels);
        if (!clashingFrequency(flight, khz)) return khz;
    }
    return 118050.0 + 100.0 * first;
}

}  // namespace

bool Radio_LookupCenterFrequency(const char* code, pilot* flight, double& frequency, char* name, int nameSize) {
    if (!code || !std::isalnum(static_cast<unsigned char>(code[0])) ||
        !std::isalnum(static_cast<unsigned char>(code[1]))) {
        PrintDebug(kTag, "ACC lookup: invalid airport code, skipping");
        return false;
    }
    const std::string path = PluginFolderFilePath("acc.dat");
    std::string why;
    FILE* file = OpenRegularFile(path, kTableFileMaxBytes, &why);
    if (!file) {
        LogInfo(kTag, "ACC lookup: ERROR: cannot open %s (%s)", path.c_str(), why.c_str());
        return false;
    }
    LogDebug(kTag, "ACC lookup: reading acc.dat for airport %s", code);

    char line[kLineBufferSize];
    bool found = false;
    double khz = 0.0;
    std::string centerName;
    while (T_fgetc(file, line) == 1) {
        if (!std::strstr(line, code)) continue;
        line[std::strcspn(line, "\r\n")] = '\0';
        const std::vector<std::string> fields = splitFields(line);
        if (fields.size() < 4 || fields[3].find(code) == std::string::npos) continue;
        found = true;
        khz = frequencyFromText(fields[2]);
        centerName = fields[1];
        break;
    }
    std::fclose(file);

    if (!found) {
        if (std::strncmp(lastMissingCode, code, sizeof lastMissingCode - 1) != 0) {
            CopyText(lastMissingCode, sizeof lastMissingCode, code);
            LogDebug(kTag, "ACC lookup: no entry in acc.dat for %s", code);
        }
        return false;
    }
    if (!isAirbandKhz(khz)) {
        if (std::strncmp(lastInvalidCode, code, sizeof lastInvalidCode - 1) != 0) {
            CopyText(lastInvalidCode, sizeof lastInvalidCode, code);
            LogError(kTag, "acc.dat: the Center '%s' for %s has no valid frequency (%.0f kHz); taken as no Center",
                     centerName.c_str(), code, khz);
        }
        return false;
    }
    if (flight) {
        if (const char* clash = clashingFrequency(*flight, khz)) {
            LogDebug(kTag, "ACC lookup: freq %.0f for %s clashes with %s, skipping", khz, code, clash);
            return false;
        }
    }
    lastInvalidCode[0] = '\0';  // a bad entry met again after a good lookup is logged again
    frequency = khz;
    if (name && nameSize > 0) CopyText(name, static_cast<size_t>(nameSize), centerName.c_str());
    LogDebug(kTag, "ACC lookup: found %s (%.0f) for airport %s", centerName.c_str(), khz, code);
    return true;
}

void Radio_settaFrequenzaCenter(pilot* flight) {
    if (!flight) return;
    flight->cicloFrequenzaCenter = static_cast<int>(XPLMGetElapsedTime());

    char code[kCodeMax + 1] = {};
    char airportName[256] = {};
    const bool beforeTakeoff = static_cast<int>(flight->flightPhase) <= 0;
    if (beforeTakeoff && isFPFiled != 0) {
        CopyText(code, sizeof code, actualAptICAO);
        CopyText(airportName, sizeof airportName, flight->depFullName);
    } else {
        float lat = static_cast<float>(flight->lat);
        float lon = static_cast<float>(flight->lon);
        const XPLMNavRef airport = XPLMFindNavAid(nullptr, nullptr, &lat, &lon, nullptr, xplm_Nav_Airport);
        if (airport != XPLM_NAV_NOT_FOUND) {
            // The host may write a longer ident than the nine characters kept.
            char ident[256] = {};
            XPLMGetNavAidInfo(airport, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ident, airportName,
                              nullptr);
            CopyText(code, sizeof code, ident);
        }
    }
    LogDebug(kTag, "ACC lookup: nearest airport %s %s (current center=%.0f %s)", code, airportName,
             flight->frequenzaCenter, flight->nomeFreqCenter);

    double khz = 0.0;
    char name[64] = {};
    if (Radio_LookupCenterFrequency(code, flight, khz, name, sizeof name)) {
        if ((flight->frequenzaCenterIsfake && beforeTakeoff) || flight->frequenzaCenter == 0.0) {
            flight->frequenzaCenter = khz;
            CopyText(flight->nomeFreqCenter, sizeof flight->nomeFreqCenter, name);
            flight->frequenzaCenterIsfake = false;
            flight->centerCandidateFreq = 0.0;
            flight->centerCandidateConfirmCount = 0;
            flight->centerCandidateName[0] = '\0';
            LogDebug(kTag, "ACC lookup: initial center set to %s (%.0f)", name, khz);
        } else if (khz == flight->frequenzaCenter) {
            flight->frequenzaCenterIsfake = false;
            flight->centerCandidateFreq = 0.0;
            flight->centerCandidateConfirmCount = 0;
        } else if (khz != flight->centerCandidateFreq) {
            flight->centerCandidateFreq = khz;
            CopyText(flight->centerCandidateName, sizeof flight->centerCandidateName, name);
            flight->centerCandidateConfirmCount = 1;
            LogDebug(kTag, "ACC lookup: new candidate %s (%.0f), count=1", name, khz);
        } else {
            ++flight->centerCandidateConfirmCount;
            LogDebug(kTag, "ACC lookup: candidate %s (%.0f) confirmed %d times", name, khz,
                     flight->centerCandidateConfirmCount);
        }
        return;
    }
    if (flight->frequenzaCenter == 0.0 && !flight->frequenzaCenterIsfake) {
        // No Center is known here: one stands in, the same for this airport on every run,
        // named after it, on a frequency none of the flight's airports uses.
        const std::string place = airportName[0] ? airportName : code[0] ? code : "Area";
        flight->frequenzaCenter = standInCenterFrequency(*flight, code);
        CopyText(flight->nomeFreqCenter, sizeof flight->nomeFreqCenter, (place + " Center").c_str());
        flight->frequenzaCenterIsfake = true;
        LogInfo(kTag, "no Center frequency is known near %s: %s on %.3f stands in", code[0] ? code : "here",
                flight->nomeFreqCenter, flight->frequenzaCenter / 1000.0);
    } else if (flight->frequenzaCenter != 0.0) {
        // The arrival's frequencies are read after the take-off: the Center's channel, free
        // when it was chosen, may turn out to be one of them. The same Center moves to a free
        // one, before the take-off at once, after it as a new sector is taken over (confirmed,
        // then handed over to), so it never answers on the arrival's tower or approach.
        const char* clash = clashingFrequency(*flight, flight->frequenzaCenter);
        if (!clash) return;
        // Drawn by the Center's own name, not the nearest airport's code: the same channel on
        // every look, so the move is confirmed wherever the flight is.
        const double moved = standInCenterFrequency(*flight, flight->nomeFreqCenter);
        if (moved == flight->frequenzaCenter || clashingFrequency(*flight, moved)) return;
        if (beforeTakeoff) {
            LogInfo(kTag, "%s on %.3f shares the %s frequency: it stands in on %.3f", flight->nomeFreqCenter,
                    flight->frequenzaCenter / 1000.0, clash, moved / 1000.0);
            flight->frequenzaCenter = moved;
            return;
        }
        if (flight->centerCandidateFreq != moved) {
            LogInfo(kTag, "%s on %.3f shares the %s frequency: it moves to %.3f", flight->nomeFreqCenter,
                    flight->frequenzaCenter / 1000.0, clash, moved / 1000.0);
            flight->centerCandidateFreq = moved;
            CopyText(flight->centerCandidateName, sizeof flight->centerCandidateName, flight->nomeFreqCenter);
            flight->centerCandidateConfirmCount = 1;
        } else {
            ++flight->centerCandidateConfirmCount;
        }
    }
}
