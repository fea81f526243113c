#include "plugin/FirstFrame.h"
#include "base/FixedText.h"

#include "airport/AirportGround.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/CenterFrequencies.h"
#include "airport/IlsTable.h"
#include "base/BackgroundJobs.h"
#include "base/DataRefs.h"
#include "base/Log.h"
#include "base/Pilot.h"

#include "XPLMNavigation.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {
constexpr const char* kTag = "FirstFrameSetUp";

// The departure airport read off the frame: whether the set-up waits for it, the
// generation that tells a read handed over before a reset from a later one, and the read
// once its completion has run.
bool readPending = false;
unsigned readGeneration = 0;
std::shared_ptr<AptDatOffFrameRead> readLanded;

// What the set-up does once the departure airport is read.
void finishSetUp() {
    alreadyChecked = true;
    auto ils = ILSMap.find(actualAptICAO);
    const size_t count = ils == ILSMap.end() ? 0 : ils->second.ils.size();
    LogDebug(kTag, "Airport has %i ILS/LOC runways!", static_cast<int>(count));
    if (ils != ILSMap.end())
        for (const ILSDat& d : ils->second.ils)
            LogDebug(kTag, d.type == 4 ? "ILS runway: %s" : "LOC runway: %s", d.runway.c_str());

    if (pilotObj.flightPhase == FlightPhase::Departure) Radio_settaFrequenzaCenter(&pilotObj);
}

// Hands the whole read to the worker; false when the worker took no job.
bool readOffTheFrame(const VK::AptDatIndex::Entry& entry, float magVar) {
    const unsigned generation = readGeneration;
    return AptDat_ReadOffFrame(actualAptICAO, entry.path, entry.offset, magVar,
                               [generation](std::shared_ptr<AptDatOffFrameRead> read) {
                                   if (generation != readGeneration || !readPending) return;  // a reset came since
                                   readLanded = std::move(read);
                               });
}
}  // namespace

void FirstFrame_ForgetRead() {
    ++readGeneration;
    readPending = false;
    readLanded.reset();
}

bool FirstFrame_ReadPending() { return readPending; }

bool FirstFrame_WaitRead(long limitMs) { return AptDat_WaitOffFrameReads(limitMs); }

void FirstFrame_SetReadHook(std::function<void(const std::atomic<bool>&)> hook) {
    AptDat_SetOffFrameReadHook(std::move(hook));
}

void FirstFrameSetUp() {
    if (flightLoadWaitFrames > 0) {
        if (--flightLoadWaitFrames == 0) LogDebug(kTag, "no airport-loaded message after the plane: setting up");
        return;
    }
    if (readPending) {
        if (readLanded) {
            const std::shared_ptr<AptDatOffFrameRead> read = std::move(readLanded);
            readPending = false;
            read->log.Replay();
            pilotObj.departureAirport = std::move(read->model);
            LogInfo(kTag, "departure airport %s read off the frame", actualAptICAO);
            finishSetUp();
        } else if (AptDat_OffFrameReads() == 0) {
            readPending = false;  // the worker was stopped: its read is gone, the set-up starts over
        }
        return;
    }
    // A read a reset left behind still runs: the set-up waits for the worker to be free.
    if (AptDat_OffFrameReads() > 0) return;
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
    // Every real airport is read here, within the frame's share; a scenery pack's airport
    // larger than that (an oversized network, hundreds of thousands of rows) is read whole
    // on the worker, and the set-up finishes on the frame after it has landed.
    const int read = AptDat_ReadWithin(pilotObj.departureAirport, actualAptICAO, entry.path, entry.offset,
                                       pilotObj.magneticVariation, firstFrameReadBytes);
    if (read == kAptDatReadStoppedAtLimit) {
        pilotObj.departureAirport = Parser();
        alreadyChecked = false;
        readPending = readOffTheFrame(entry, pilotObj.magneticVariation);
        if (readPending) {
            char text[160];
            std::snprintf(text, sizeof text, "departure airport %s is larger than %lld bytes: read off the frame",
                          actualAptICAO, firstFrameReadBytes);
            PrintInfoLoca2(kTag, text);
        }
        return;
    }
    finishSetUp();
}
