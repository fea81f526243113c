#include "FrequenciesRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "airport/AptDatIndex.h"
#include "base/AirportModel.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"
#include "xpsim/Host.h"

namespace frequenciesrun {

namespace {

// The reader's stand-in when an airport has no tower row.
constexpr double kFakeTowerKHz = 126850.0;

// The flight's other airport: every facility on a frequency outside the air band.
void setOtherAirport(Parser& p) {
    p = Parser();
    p.airportFound = 1;
    p.deliveryFrequency = 100100.0;
    p.groundFrequency = 100200.0;
    p.towerFrequency = 100300.0;
    p.approachFrequency = 100400.0;
    p.departureFrequency = 100500.0;
    p.atisFrequency = 100600.0;
}

bool hasFrequencies(const Parser& p) {
    const Parser::ListedFrequencies& l = p.listedFrequencies;
    return p.towerFrequency != kFakeTowerKHz || !l.atis.empty() || !l.delivery.empty() || !l.ground.empty() ||
           !l.tower.empty() || !l.approach.empty() || !l.departure.empty();
}

// The flow's state at one step; everything else as at the start of a flight.
struct FlowState {
    bool cleared = false;         // the IFR clearance read back
    bool holdingPoint = false;    // at the departure runway's holding point, taxi approved
    bool takeoffCleared = false;  // cleared for take-off and off the ground, still on the tower
    bool arriving = false;        // in the destination's approach phase
    bool towerHandoff = false;    // handed to the destination's tower
    bool landed = false;          // cleared to land and down on the runway
    bool vacated = false;         // and off it
};

void applyState(pilot& f, const FlowState& s) {
    f.isIFRCleared = s.cleared || s.arriving ? 1 : 0;
    f.isOnHoldingPoint = s.holdingPoint && !s.takeoffCleared ? 1 : 0;
    f.isTaxiingApproved = s.holdingPoint || s.vacated ? 1 : 0;
    f.clearedToTakeOff = s.takeoffCleared || s.arriving ? 1 : 0;
    f.onGround = (s.arriving || s.takeoffCleared) && !s.landed ? 0 : 1;
    f.flightPhase = s.landed ? FlightPhase::Landing : s.arriving ? FlightPhase::Approach : FlightPhase::Departure;
    f.todReached = s.arriving ? 1 : 0;
    f.HandoffTorreComunicato = s.towerHandoff;
    f.targetAirportTowerInitialCallDone = s.landed ? 1 : 0;
    f.clearedToLand = s.landed ? 1 : 0;
    f.landedNotified = s.landed;
    f.targetRunwayVacated = s.vacated ? 1 : 0;
    f.cicloMissed = 0;
    f.lineUpAndWaitActive = false;
    f.frequenzaObiettivoHandoffOnly = 0.0;
    f.frequenzaCenter = 0.0;
}

struct Step {
    const char* name;
    FrequencyFilterType request;
};

enum StepIndex { kClearance, kStartupTaxi, kTakeoff, kClimbOut, kApproach, kLanding, kRollOut, kTaxiIn, kSteps };

const Step kStepNames[kSteps] = {
    {"clearance", FrequencyFilterType::DELIVERY}, {"startup-taxi", FrequencyFilterType::GROUND},
    {"takeoff", FrequencyFilterType::TOWER},      {"climb-out", FrequencyFilterType::TOWER},
    {"approach", FrequencyFilterType::APPROACH},  {"landing", FrequencyFilterType::TOWER},
    {"roll-out", FrequencyFilterType::TOWER},     {"taxi-in", FrequencyFilterType::GROUND},
};

std::string mhz(double kHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", kHz / 1000.0);
    return text;
}

// Tunes kHz in the state given, names the tuned facility and asks whether the step's request
// is heard there. Returns the name when it is not, else an empty text.
std::string deadEnd(StepIndex step, const FlowState& state, double kHz) {
    pilot& f = pilotObj;
    applyState(f, state);
    actualFrequency = kHz;
    f.actualFrequency = kHz;
    Radio_UpdateTunedFacility(f);
    FrequencyFilterType request = FrequencyFilterType::NONE;
    SetFrequencyFilter(request, kStepNames[step].request);
    return Radio_HeardOnTunedFacility(request, f) ? std::string() : f.actualFrequencyName;
}

}  // namespace

bool RunIfAsked(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--frequencies") != 0) return false;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s --frequencies APT_DAT [OUT]\n", argv[0]);
        std::exit(2);
    }
    const std::string path = argv[2];
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-frequencies";
    std::filesystem::create_directories(root);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) {
        std::fprintf(stderr, "host: %s\n", error.c_str());
        std::exit(2);
    }
    std::FILE* out = nullptr;
    if (argc == 4 && (out = std::fopen(argv[3], "w")) == nullptr) {
        std::perror(argv[3]);
        std::exit(2);
    }

    std::map<std::string, VK::AptDatIndex::Entry> index;
    VK::AptDatIndex::IndexSingle(path, index);
    // Each airport once: an icao_code alias keys the same header as the airport's own ident.
    std::map<long, std::string> airports;
    for (const auto& [ident, entry] : index) airports.emplace(entry.offset, ident);

    int swept = 0, airportsWithDeadEnds = 0, sharedDelivery = 0, sharedGround = 0;
    int deadEnds[kSteps] = {};
    int checked[kSteps] = {};
    std::map<int, std::vector<std::string>> examples;
    for (const auto& [offset, ident] : airports) {
        pilot& f = pilotObj;
        if (!f.departureAirport.readAptDat(ident, path, offset, 0.0f) || !hasFrequencies(f.departureAirport))
            continue;
        ++swept;
        {
            const Parser& a = f.departureAirport;
            if (a.deliveryFrequency != 0.0 &&
                (a.deliveryFrequency == a.groundFrequency || a.deliveryFrequency == a.towerFrequency))
                ++sharedDelivery;
            if (a.groundFrequency != 0.0 && a.groundFrequency == a.towerFrequency) ++sharedGround;
        }
        setOtherAirport(f.arrivalAirport);
        bool any = false;
        const auto check = [&](StepIndex step, const FlowState& state, double kHz, const Parser& airport) {
            ++checked[step];
            const std::string named = deadEnd(step, state, kHz);
            if (named.empty()) return;
            ++deadEnds[step];
            any = true;
            if (examples[step].size() < 12) examples[step].push_back(ident);
            if (out)
                std::fprintf(out, "%s %s tuned=%s named=%s request=%s del=%s gnd=%s twr=%s app=%s\n", ident.c_str(),
                             kStepNames[step].name, mhz(kHz).c_str(), named.c_str(),
                             FreqFilterToString(kStepNames[step].request), mhz(airport.deliveryFrequency).c_str(),
                             mhz(airport.groundFrequency).c_str(), mhz(airport.towerFrequency).c_str(),
                             mhz(airport.approachFrequency).c_str());
        };

        // As the departure: the clearance where the dialog offers it (delivery, else ground,
        // else tower), then ground's frequency as the clearance's read back sends the pilot
        // to it, then the tower's at the holding point.
        {
            const Parser& a = f.departureAirport;
            const double d = a.deliveryFrequency, g = a.groundFrequency, t = a.towerFrequency;
            const double clearanceOn = d != 0.0 ? d : g != 0.0 ? g : t;
            FlowState s;
            check(kClearance, s, clearanceOn, a);
            s.cleared = true;
            check(kStartupTaxi, s, g != 0.0 ? g : clearanceOn, a);
            s.holdingPoint = true;
            check(kTakeoff, s, t, a);
            s.takeoffCleared = true;
            check(kClimbOut, s, t, a);
        }
        // As the destination: Approach where it has its own frequency, the tower, then ground
        // (the tower where there is none) once off the runway.
        std::swap(f.departureAirport, f.arrivalAirport);
        {
            const Parser& a = f.arrivalAirport;
            const double g = a.groundFrequency, t = a.towerFrequency, app = a.approachFrequency;
            FlowState s;
            s.arriving = true;
            if (app != 0.0 && app != t) check(kApproach, s, app, a);
            s.towerHandoff = true;
            check(kLanding, s, t, a);
            s.landed = true;
            check(kRollOut, s, t, a);
            s.vacated = true;
            check(kTaxiIn, s, g != 0.0 ? g : t, a);
        }
        std::swap(f.departureAirport, f.arrivalAirport);
        if (any) ++airportsWithDeadEnds;
    }
    if (out) std::fclose(out);

    std::printf("\nairports with frequencies: %d of %zu\n", swept, airports.size());
    std::printf("delivery on ground's or tower's frequency: %d; ground on tower's: %d\n", sharedDelivery,
                sharedGround);
    for (int s = 0; s < kSteps; ++s) {
        std::printf("%-13s %5d dead ends of %5d", kStepNames[s].name, deadEnds[s], checked[s]);
        for (const std::string& ident : examples[s]) std::printf(" %s", ident.c_str());
        std::printf("\n");
    }
    std::printf("airports with a dead end: %d\n", airportsWithDeadEnds);
    xpsim::stop();
    std::exit(0);
}

}  // namespace frequenciesrun
