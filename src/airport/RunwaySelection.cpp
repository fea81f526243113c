#include "airport/RunwaySelection.h"
#include "base/FixedText.h"

#include "airport/RunwayFlow.h"
#include "base/AircraftProfile.h"
#include "base/AirportModel.h"
#include "base/AutoFlyLink.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FirstFrameState.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"

#include "XPLMDataAccess.h"
#include "XPLMNavigation.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kTag = "SetMatchingRunway";
constexpr const char* kFlowTag = "TryXPlaneAptDatRunwayFlow";
constexpr const char* kProviderTag = "TryProviderRunwayFlow";
constexpr float kMetresPerFoot = 0.30479f;
constexpr int kProviderStateMaxBytes = 2048;

const char* DirectionWord(bool departure) { return departure ? "departure" : "arrival"; }

// First runway end whose designator equals name exactly, -1 when none.
int FindEndByName(const Parser& airport, const std::string& name) {
    for (std::size_t i = 0; i < airport.runways.size(); ++i)
        if (name == airport.runways[i].name) return static_cast<int>(i);
    return -1;
}

int TryAptDatFlow(const Parser& airport, bool departure, const std::string& icao, int category) {
    std::vector<std::string> departures, arrivals;
    std::string flowName;
    if (!RunwaySelection_GetActiveFlowRunways(&airport, &departures, &arrivals, &flowName, category)) return -1;
    const std::vector<std::string>& names = departure ? departures : arrivals;
    int chosen = -1;
    for (const std::string& name : names) {
        chosen = FindEndByName(airport, name);
        if (chosen >= 0) break;
    }
    std::string active;
    for (const std::string& name : names) active += (active.empty() ? "" : ",") + name;
    LogDebug(kFlowTag, "[Flow] X-Plane apt.dat flow: %s airport=%s flow=\"%s\" selected=%s active=%s wind=%d/%dkt",
             DirectionWord(departure), icao.c_str(), flowName.c_str(),
             chosen >= 0 ? airport.runways[chosen].name : "none", active.c_str(), cachedWindHeading, cachedWindSpeed);
    return chosen;
}

// The value of key in blank-separated key=value tokens, empty when the key is missing.
std::string StateValue(const std::string& state, const std::string& key) {
    const std::string marker = key + "=";
    std::size_t at = 0;
    while ((at = state.find(marker, at)) != std::string::npos) {
        if (at == 0 || state[at - 1] == ' ') {
            const std::size_t from = at + marker.size();
            const std::size_t to = state.find(' ', from);
            return state.substr(from, to == std::string::npos ? std::string::npos : to - from);
        }
        at += marker.size();
    }
    return std::string();
}

// The runway the outside traffic plugin publishes for this airport and direction.
int TryProviderFlow(const Parser& airport, bool departure, const std::string& icao) {
    static XPLMDataRef seqRef = nullptr;
    static XPLMDataRef stateRef = nullptr;
    if (seqRef == nullptr) seqRef = XPLMFindDataRef("traffic/runway_flow/seq");
    if (stateRef == nullptr) stateRef = XPLMFindDataRef("traffic/runway_flow/state");
    if (seqRef == nullptr || stateRef == nullptr) return -1;

    const int seq = XPLMGetDatai(seqRef);
    if (seq < 1) return -1;
    const int size = XPLMGetDatab(stateRef, nullptr, 0, 0);
    if (size < 2 || size > kProviderStateMaxBytes) return -1;
    std::vector<char> bytes(static_cast<std::size_t>(size) + 1, '\0');
    const int got = XPLMGetDatab(stateRef, bytes.data(), 0, size);
    const std::string state(bytes.data(), strnlen(bytes.data(), static_cast<std::size_t>(std::max(got, 0))));

    if (StateValue(state, "valid") != "1" || StateValue(state, "airport") != icao) return -1;
    const std::string runway = StateValue(state, departure ? "departure" : "arrival");
    const int chosen = runway.empty() ? -1 : FindEndByName(airport, runway);
    LogDebug(kProviderTag, "[Flow] Traffic provider flow: %s airport=%s runway=%s selected=%s seq=%d",
             DirectionWord(departure), icao.c_str(), runway.c_str(),
             chosen >= 0 ? airport.runways[chosen].name : "none", seq);
    return chosen;
}

void ClearSlot(pilot::runwayInfo& slot) {
    slot.id = 0;
    slot.name[0] = '\0';
    slot.lat = slot.lon = 0.0f;
    slot.orderID = 0;
    slot.landingType = 0;
    slot.thresholdMeters = 0.0f;
    slot.heading = 0.0f;
    slot.ilsFrequency = 0;
    slot.ilsCourse = 0.0f;
}

}  // namespace

int RunwaySelection_AircraftCategory(const pilot* flight) {
    if (flight == nullptr) return VK::RunwayFlow::kAnyAircraft;
    const float massKg = DataRefs_ReadFloat(aircraftWeight, flight->aircraftMassKg);
    return massKg > 0.0f ? DescentController_ClassifyAircraft(massKg) : VK::RunwayFlow::kAnyAircraft;
}

bool RunwaySelection_GetActiveFlowRunways(const Parser* airport, std::vector<std::string>* departureNames,
                                          std::vector<std::string>* arrivalNames, std::string* flowName, int category) {
    if (departureNames) departureNames->clear();
    if (arrivalNames) arrivalNames->clear();
    if (flowName) flowName->clear();
    if (airport == nullptr) return false;

    const VK::RunwayFlow::ActiveFlowSelection flow =
        VK::RunwayFlow::SelectActiveFlow(*airport, static_cast<float>(cachedWindHeading),
                                         static_cast<float>(cachedWindSpeed), kRunwaySelectionWindThreshold, category);
    if (!flow.found) return false;

    if (flowName) *flowName = flow.flowName;
    auto copyNames = [airport](const std::vector<int>& indices, std::vector<std::string>* names) {
        if (names == nullptr) return;
        for (int index : indices) {
            if (index < 0 || index >= static_cast<int>(airport->runways.size())) continue;
            const std::string name = airport->runways[static_cast<std::size_t>(index)].name;
            if (!name.empty() && std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
        }
    };
    copyNames(flow.departureRunways, departureNames);
    copyNames(flow.arrivalRunways, arrivalNames);

    if (departureNames && !departureNames->empty()) return true;
    return arrivalNames && !arrivalNames->empty();
}

void SetMatchingRunway(pilot* flight, int isDeparture) {
    if (flight == nullptr) return;
    const bool departure = isDeparture != 0;
    const Parser& airport = departure ? flight->departureAirport : flight->arrivalAirport;
    pilot::runwayInfo& slot = departure ? flight->RunwayDeparture : flight->RunwayArrival;
    const int preferred = departure ? flight->preferedDepRwyID : flight->preferedArrRwyID;
    const int runwayCount = static_cast<int>(airport.runways.size());

    if (!departure && airport.runways.empty()) {
        ClearSlot(slot);
        slot.heightft = flight->arrAirportHeightFt;
        LogDebug(kTag, "Arrival airport has no runways; leaving arrival runway unset");
        return;
    }

    const std::string& ownIcao = departure ? flight->depICAO : flight->arrICAO;
    const std::string icao = ownIcao.empty() ? std::string(actualAptICAO) : ownIcao;

    const int category = RunwaySelection_AircraftCategory(flight);
    int chosen = -1;
    if (preferred > 0) {
        chosen = preferred - 1;
        LogDebug(kTag, "Preferred %s runway index %d", DirectionWord(departure), chosen);
    } else {
        if (!icao.empty()) chosen = TryAptDatFlow(airport, departure, icao, category);
        if (chosen < 0 && gEnableTrafficProviderSupport && !icao.empty())
            chosen = TryProviderFlow(airport, departure, icao);
        if (chosen < 0) {
            const VK::RunwayFlow::RunwayChoice choice = VK::RunwayFlow::SelectRunway(
                airport, !departure, static_cast<float>(cachedWindHeading), static_cast<float>(cachedWindSpeed),
                kRunwaySelectionWindThreshold, category);
            if (choice.index >= 0) chosen = choice.index;
            LogDebug(kTag, "[Flow] Shared runway selection: %s rwy=%s idx=%d wind=%d/%dkt source=%s",
                     DirectionWord(departure), choice.name, choice.index, cachedWindHeading, cachedWindSpeed,
                     choice.fromFlow             ? "apt-flow"
                     : choice.windAboveThreshold ? "wind"
                                                 : "calm-default");
        }
    }

    if (chosen < 0 || chosen >= runwayCount) {
        LogDebug(kTag, "ERROR: No matching runway found (nearestK=%d, runways.size=%d)", chosen, runwayCount);
        if (developerDEBUG) LogRaw("Vorlane: SetMatchingRunway FAILED \xE2\x80\x94 no runway found\n");
        return;
    }

    const Parser::runway& end = airport.runways[static_cast<std::size_t>(chosen)];
    slot.id = end.number;
    CopyText(slot.name, end.name);
    slot.lat = end.lat;
    slot.lon = end.lon;
    slot.orderID = chosen + 1;
    slot.thresholdMeters = end.displacedThreshold;
    slot.heading = end.heading;
    if (departure) CopyText(flight->departureRunway, end.name);
    LogDebug(kTag, "%s runway %s (index %d)", departure ? "Departure" : "Arrival", end.name, chosen);

    // Elevation from the simulator's navigation database, in metres.
    float lat = static_cast<float>(flight->lat);
    float lon = static_cast<float>(flight->lon);
    const XPLMNavRef found = FindNavAidByIdent(ownIcao.c_str(), &lat, &lon, xplm_Nav_Airport);
    if (found == XPLM_NAV_NOT_FOUND) {
        slot.heightft = 0.0f;
        LogDebug(kTag, "Airport not found to set runway height: %s (pilot %s, %s).", ownIcao.c_str(), flight->nomeVolo,
                 flight->depFullName);
        return;
    }
    float height = 0.0f;
    char name[256] = {};
    XPLMGetNavAidInfo(found, nullptr, nullptr, nullptr, &height, nullptr, nullptr, nullptr, name, nullptr);
    slot.heightft = height / kMetresPerFoot;
    // The name is the departure airport's; an arrival choice leaves it to the departure phrases.
    if (departure) CopyText(flight->depFullName, name);
}
