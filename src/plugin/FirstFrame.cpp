#include "plugin/FirstFrame.h"
#include "base/FixedText.h"

#include "airport/AirportGround.h"
#include "airport/AptDatIndex.h"
#include "airport/CenterFrequencies.h"
#include "airport/IlsTable.h"
#include "base/BackgroundJobs.h"
#include "base/DataRefs.h"
#include "base/Log.h"
#include "base/Pilot.h"

#include "XPLMNavigation.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {
constexpr const char* kTag = "FirstFrameSetUp";

using VK::AirportGround::Candidate;
using VK::AirportGround::Ground;

// The departure airport's files are read here, off the frame: whether the aircraft stands
// at an airport and the chosen airport's apt.dat rows. One read at a time.
BackgroundWorker& airportWorker() {
    static BackgroundWorker worker("departure airport", 2);
    return worker;
}

// A read handed over whose result has not landed; the generation tells a result of a
// flight that was reset since from the current one's.
bool readPending = false;
unsigned readGeneration = 0;

// What the worker found: the airport chosen and its model, with the log lines of the read.
struct AirportRead {
    Candidate chosen;
    Parser airport;
    LogCapture log;
};

// Main thread: the read's result becomes the flight's departure airport, as the set-up
// did in one frame before.
void landRead(AirportRead& read) {
    read.log.Replay();
    readPending = false;
    alreadyChecked = true;
    CopyText(actualAptICAO, read.chosen.ident);
    CopyText(pilotObj.depFullName, read.chosen.name);
    pilotObj.departureAirport = std::move(read.airport);

    auto ils = ILSMap.find(actualAptICAO);
    const size_t count = ils == ILSMap.end() ? 0 : ils->second.ils.size();
    LogDebug(kTag, "Airport has %i ILS/LOC runways!", static_cast<int>(count));
    if (ils != ILSMap.end())
        for (const ILSDat& d : ils->second.ils)
            LogDebug(kTag, d.type == 4 ? "ILS runway: %s" : "LOC runway: %s", d.runway.c_str());

    if (pilotObj.flightPhase == FlightPhase::Departure) Radio_settaFrequenzaCenter(&pilotObj);
}

// Worker: the chosen airport's rows, read into a model of its own.
void readChosen(AirportRead& read, float magVar, std::size_t indexSize) {
    LogDebug(kTag, "Airport to search in file ICAOfilePath/readOffset: %s / %ld. Mapsize: %zu",
             read.chosen.path.c_str(), read.chosen.offset, indexSize);
    read.airport.readAptDat(read.chosen.ident, read.chosen.path, read.chosen.offset, magVar);
}

void submit(BackgroundWorker::Job job);

// The completion of a read: dropped when the flight was reset since it was handed over.
BackgroundWorker::Completion landing(std::shared_ptr<AirportRead> read, unsigned generation) {
    return [read, generation] {
        if (generation != readGeneration || !readPending) {
            LogDebug(kTag, "the departure airport read for a flight reset since is dropped");
            return;
        }
        landRead(*read);
    };
}

// Second step, when the aircraft stands at no part of the nearest airport: the others in
// reach, the first it stands at chosen (the nearest when none).
void readOthers(Candidate nearest, std::vector<Candidate> others, float lat, float lon, float magVar,
                unsigned generation) {
    auto read = std::make_shared<AirportRead>();
    const std::size_t indexSize = IcaoMap.size();
    submit([read, nearest, others, lat, lon, magVar, indexSize, generation](const std::atomic<bool>&) {
        LogCapture::Scope scope(read->log);
        Ground ground = Ground::None;
        const int index = VK::AirportGround::FirstStoodAt(others, lat, lon, &ground);
        const Candidate* chosen = index >= 0 ? &others[static_cast<std::size_t>(index)] : nullptr;
        VK::AirportGround::LogChoice(chosen, ground, nearest.ident);
        read->chosen = chosen ? *chosen : nearest;
        readChosen(*read, magVar, indexSize);
        return landing(read, generation);
    });
}

// First step: whether the aircraft stands at the nearest airport; when it does, its rows.
void readNearest(const Candidate& nearest, float lat, float lon, float magVar, unsigned generation) {
    auto read = std::make_shared<AirportRead>();
    read->chosen = nearest;
    const std::size_t indexSize = IcaoMap.size();
    submit([read, lat, lon, magVar, indexSize, generation](const std::atomic<bool>&) -> BackgroundWorker::Completion {
        LogCapture::Scope scope(read->log);
        if (VK::AirportGround::StandsAt(read->chosen, lat, lon) != Ground::None) {
            readChosen(*read, magVar, indexSize);
            return landing(read, generation);
        }
        return [read, lat, lon, magVar, generation] {
            if (generation != readGeneration || !readPending) return;
            read->log.Replay();
            // The navigation database is the simulator's: the other airports are listed here.
            readOthers(read->chosen, VK::AirportGround::OtherCandidates(lat, lon, read->chosen.ref), lat, lon, magVar,
                       generation);
        };
    });
}

void submit(BackgroundWorker::Job job) {
    // A copy runs on this thread when no worker takes it, so the flight is set up all the same.
    BackgroundWorker::Job inline_ = job;
    if (airportWorker().Submit(std::move(job))) return;
    const std::atomic<bool> never{false};
    if (BackgroundWorker::Completion done = inline_(never)) done();
}

}  // namespace

void FirstFrameSetUp() {
    if (flightLoadWaitFrames > 0) {
        if (--flightLoadWaitFrames == 0) LogDebug(kTag, "no airport-loaded message after the plane: setting up");
        return;
    }
    if (readPending) {
        if (airportWorker().Outstanding() > 0) return;  // its result lands at a later frame
        readPending = false;                            // the worker was stopped and its result dropped: read again
    }
    actualFrequencyRef = XPLMFindDataRef("sim/cockpit2/radios/actuators/com1_frequency_hz_833");

    acfNameRef = XPLMFindDataRef("sim/aircraft/view/acf_tailnum");
    std::memset(byteVals, 0, sizeof byteVals);
    const int n = acfNameRef ? XPLMGetDatab(acfNameRef, byteVals, 0, 40) : 0;
    std::memset(acfName, 0, sizeof acfName);
    std::memcpy(acfName, byteVals, static_cast<size_t>(n > 0 ? n : 0));

    const float lat = DataRefs_ReadFloat(AircrafLatRef);
    const float lon = DataRefs_ReadFloat(AircrafLonRef);
    pilotObj.SetData(lat, lon, acfName);

    // The airport the aircraft stands at, which is the nearest one nearly always.
    const Candidate nearest = VK::AirportGround::NearestCandidate(lat, lon);
    if (nearest.ref == XPLM_NAV_NOT_FOUND) {
        alreadyChecked = true;
        PrintDebug(kTag, "Airport not found!");
        return;
    }
    readPending = true;
    readNearest(nearest, lat, lon, pilotObj.magneticVariation, readGeneration);
}

void FirstFrame_Forget() {
    readPending = false;
    ++readGeneration;
}

bool FirstFrame_WaitAirportRead(long limitMs) { return airportWorker().WaitFinished(limitMs); }

bool FirstFrame_AirportReadPending() { return readPending; }
