// Traffic injected into the runway traffic evaluation, around a small runway 09/27 of the
// departure airport: threshold 09 at 47N 122.05W, threshold 27 about 2 nm east, field
// 400 ft, departure runway 09, callsign N738VL. Tests derive from InjectedTrafficTest,
// which puts the live source back afterwards.
#pragma once

#include <cmath>
#include <vector>

#include "FreshFlight.h"
#include "atc/RunwayTraffic.h"
#include "base/FixedText.h"

namespace injected {

constexpr double kLat = 47.0, kLon09 = -122.05, kLon27 = -122.0;
constexpr float kField = 400.0f;
inline const double kNmPerDegLon = 60.0 * std::cos(kLat * 3.141592653589793 / 180.0);

inline std::vector<LiveFlight> flights;
inline std::vector<VFTIntentSlot> intents;

inline void readFlights(std::vector<LiveFlight>& out) { out = flights; }
inline int readIntents(VFTIntentSlot* slots, int capacity) {
    int n = 0;
    for (const VFTIntentSlot& s : intents)
        if (n < capacity) slots[n++] = s;
    return n;
}

// An aircraft nm west of threshold 09 (negative: past it, over the runway), metres north
// of the centre line.
inline LiveFlight at(const char* callsign, double nmBefore09, double metresAside, float altFt, float kt, float vsFpm,
                     bool onGround, float heading = 90.0f) {
    LiveFlight f;
    f.callsign = callsign;
    f.lat = kLat + metresAside / 111120.0;
    f.lon = kLon09 - nmBefore09 / kNmPerDegLon;
    f.altitudeFt = altFt;
    f.groundSpeedKt = kt;
    f.verticalSpeedFpm = vsFpm;
    f.onGround = onGround;
    f.heading = heading;
    return f;
}

inline VFTIntentSlot intent(const char* callsign, int taxiState, int role, const char* runway) {
    VFTIntentSlot s;
    CopyText(s.callsign, callsign);
    s.taxiState = taxiState;
    s.runwayRole = role;
    CopyText(s.runway, runway);
    return s;
}

inline void addEnd(const char* name, double lon, float heading) {
    Parser::runway r;
    CopyText(r.name, name);
    r.lat = static_cast<float>(kLat);
    r.lon = static_cast<float>(lon);
    r.heading = heading;
    pilotObj.departureAirport.runways.push_back(r);
}

}  // namespace injected

class InjectedTrafficTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        injected::flights.clear();
        injected::intents.clear();
        RunwayTrafficSource source;
        source.flights = injected::readFlights;
        source.intents = injected::readIntents;
        RunwayTraffic_SetSource(&source);
        injected::addEnd("09", injected::kLon09, 90.0f);
        injected::addEnd("27", injected::kLon27, 270.0f);
        auto& slot = pilotObj.RunwayDeparture;
        CopyText(slot.name, "09");
        slot.lat = static_cast<float>(injected::kLat);
        slot.lon = static_cast<float>(injected::kLon09);
        slot.heading = 90.0f;
        slot.heightft = injected::kField;
        CopyText(pilotObj.departureRunway, "09");
        CopyText(pilotObj.nomeVolo, "N738VL");
    }
    void TearDown() override {
        RunwayTraffic_SetSource(nullptr);
        injected::flights.clear();
        injected::intents.clear();
        FreshFlightTest::TearDown();
    }
};
