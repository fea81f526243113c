#include "plugin/FirstFrame.h"
#include "base/FixedText.h"

#include "airport/AirportGround.h"
#include "airport/AptDatIndex.h"
#include "airport/CenterFrequencies.h"
#include "airport/IlsTable.h"
#include "base/DataRefs.h"
#include "base/Log.h"
#include "base/Pilot.h"

#include "XPLMNavigation.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kTag = "FirstFrameSetUp";
}

void FirstFrameSetUp() {
    if (flightLoadWaitFrames > 0) {
        if (--flightLoadWaitFrames == 0) LogDebug(kTag, "no airport-loaded message after the plane: setting up");
        return;
    }
    alreadyChecked = true;
    actualFrequencyRef = XPLMFindDataRef("sim/cockpit2/radios/actuators/com1_frequency_hz_833");

    acfNameRef = XPLMFindDataRef("sim/aircraft/view/acf_tailnum");
    std::memset(byteVals, 0, sizeof byteVals);
    const int n = acfNameRef ? XPLMGetDatab(acfNameRef, byteVals, 0, 40) : 0;
    std::memset(acfName, 0, sizeof acfName);
    std::memcpy(acfName, byteVals, static_cast<size_t>(n > 0 ? n : 0));

    float lat = DataRefs_ReadFloat(AircrafLatRef);
    float lon = DataRefs_ReadFloat(AircrafLonRef);
    pilotObj.SetData(lat, lon, acfName);

    // The airport the aircraft stands at, which is the nearest one nearly always.
    const XPLMNavRef airport = VK::AirportGround::FindDepartureAirport(lat, lon);
    if (airport == XPLM_NAV_NOT_FOUND) {
        PrintDebug(kTag, "Airport not found!");
        return;
    }
    char id[32] = {};
    char name[256] = {};
    XPLMGetNavAidInfo(airport, nullptr, &lat, &lon, nullptr, nullptr, nullptr, id, name, nullptr);
    CopyText(actualAptICAO, id);
    CopyText(pilotObj.depFullName, name);

    VK::AptDatIndex::Entry entry;
    auto found = IcaoMap.find(actualAptICAO);
    if (found != IcaoMap.end()) entry = found->second;
    LogDebug(kTag, "Airport to search in file ICAOfilePath/readOffset: %s / %ld. Mapsize: %zu", entry.path.c_str(),
             entry.offset, IcaoMap.size());
    pilotObj.departureAirport.readAptDat(actualAptICAO, entry.path, entry.offset, pilotObj.magneticVariation);

    auto ils = ILSMap.find(actualAptICAO);
    const size_t count = ils == ILSMap.end() ? 0 : ils->second.ils.size();
    LogDebug(kTag, "Airport has %i ILS/LOC runways!", static_cast<int>(count));
    if (ils != ILSMap.end())
        for (const ILSDat& d : ils->second.ils)
            LogDebug(kTag, d.type == 4 ? "ILS runway: %s" : "LOC runway: %s", d.runway.c_str());

    if (pilotObj.flightPhase == FlightPhase::Departure) Radio_settaFrequenzaCenter(&pilotObj);
}
