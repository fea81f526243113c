#include "display/FlightInformation.h"

#include "airport/AptDatIndex.h"
#include "airport/RouteGeometry.h"
#include "base/CheckedNumbers.h"
#include "base/Altimeter.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FirstFrameState.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/Overlay.h"
#include "flightplan/FlightPlanList.h"
#include "radio/Frequencies.h"
#include "traffic/LiveTraffic.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

float arrivalTime = 0.0f;
XPLMDataRef machSpeedDataRef = nullptr;

namespace {

constexpr const char* kTag = "printOnScreenInformations";
constexpr float kKnotsPerMetreSecond = 1.9438444924406f;
constexpr float kBlinkHoldShortNm = 0.3f;
constexpr float kNavDataCheckAfter = 5.0f;  // simulator seconds
constexpr float kNavDataWarningSeconds = 30.0f;
constexpr float kMinEtaKnots = 1.0f;  // below this true airspeed there is no estimate
constexpr float kCenteredOnGroundNm = 0.25f;
constexpr float kCenteredInAirNm = 1.5f;
constexpr int kSecondsPerDay = 86400;

bool navDataChecked = false;

// Formats into the shared 4096-byte buffer and hands the text to the flight panel.
char buf[4096];

// The panel takes its lines only while it is on (StampaLineaSchermo drops them otherwise),
// so nothing is formatted for it then. What the groups keep besides their text (the wind
// and distance figures the measurements leave in the flight, the arrival estimate, the
// flashing lines) is still worked out every time.
bool panelShown() { return flightStatsIsActive; }

void line(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);
void line(const char* format, ...) {
    if (!panelShown()) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    StampaLineaSchermo(buf);
}

void text(const char* t) { StampaLineaSchermo(t); }

// Distance from the aircraft, narrowed to single precision, without wind correction.
float distanceFromAircraftSingle(const pilot* f, double lat, double lon) {
    distanceToCoord d;
    CalcolaDistanzaCoordinata(static_cast<float>(f->lat), static_cast<float>(f->lon), lat, lon, &d, 0,
                              const_cast<pilot*>(f));
    return d.distance;
}

bool handOffNamesTower(const pilot* f) {
    return f->handOffTo.find("tower") != std::string::npos || f->handOffTo.find("Tower") != std::string::npos;
}

void runwayDistanceLine(pilot* f) {
    const Parser& dep = f->departureAirport;
    const double tower = dep.towerFrequency, ground = dep.groundFrequency;
    const int phase = static_cast<int>(f->flightPhase);
    const char* name = nullptr;
    float lat = 0.0f, lon = 0.0f;
    if (phase >= 3) {
        name = f->RunwayArrival.name;
        lat = f->RunwayArrival.lat;
        lon = f->RunwayArrival.lon;
    } else if (phase <= 0) {
        const bool towerTaken =
            tower != 0.0 && ground != 0.0 &&
            (tower == f->frequenzaObiettivoHandoffOnly || (tower == f->actualFrequency && handOffNamesTower(f)));
        if (f->clearedToTakeOff == 0 && !towerTaken) {
            name = f->departureRunway;
            lat = f->RunwayDeparture.lat;
            lon = f->RunwayDeparture.lon;
        }
    }
    if (!name || name[0] == '\0' || lat == 0.0f) {
        text("distance to runway: n/a");
        return;
    }
    line("distance to runway %s: %.1f NM", name, static_cast<double>(distanceFromAircraftSingle(f, lat, lon)));
}

// The position of a crossing: its hold-short bar, else the taxi-route point it names.
bool crossingPosition(const pilot* f, const pilot::runwayCrossing& c, double* lat, double* lon) {
    *lat = c.holdShortLat;
    *lon = c.holdShortLon;
    if (*lat == 0.0 && *lon == 0.0 && c.routeIndex >= 0 && c.routeIndex < static_cast<int>(f->taxiPoints.size())) {
        *lat = f->taxiPoints[static_cast<size_t>(c.routeIndex)].lat;
        *lon = f->taxiPoints[static_cast<size_t>(c.routeIndex)].lon;
    }
    return !(*lat == 0.0 && *lon == 0.0);
}

void holdShortLines(pilot* f) {
    const int i = f->currentCrossingIndex;
    const int n = static_cast<int>(f->runwayCrossings.size());
    double lat = 0.0, lon = 0.0;
    if (i < 0 || i >= n || f->runwayCrossings[static_cast<size_t>(i)].crossingCleared ||
        !crossingPosition(f, f->runwayCrossings[static_cast<size_t>(i)], &lat, &lon)) {
        text("next hold short: n/a");
        return;
    }
    const pilot::runwayCrossing& next = f->runwayCrossings[static_cast<size_t>(i)];
    const float d = distanceFromAircraftSingle(f, lat, lon);
    int more = 0;
    for (int j = i + 1; j < n; ++j)
        if (!f->runwayCrossings[static_cast<size_t>(j)].runwayVacated) ++more;
    if (more > 0)
        std::snprintf(buf, sizeof buf, "next hold short %s: %.1f NM (+%d more)", next.name.c_str(),
                      static_cast<double>(d), more);
    else
        std::snprintf(buf, sizeof buf, "next hold short %s: %.1f NM", next.name.c_str(), static_cast<double>(d));
    if (d < kBlinkHoldShortNm) {
        float white[3] = {1.0f, 1.0f, 1.0f};
        OSD_AddLineFlashValue(&flightInfoOSD, buf, white, 0);
    } else {
        text(buf);
    }
    for (int j = i + 1; j < n; ++j) {
        const pilot::runwayCrossing& c = f->runwayCrossings[static_cast<size_t>(j)];
        if (c.runwayVacated || !crossingPosition(f, c, &lat, &lon)) continue;
        line("  then hold short %s at %.1f NM", c.name.c_str(),
             static_cast<double>(distanceFromAircraftSingle(f, lat, lon)));
    }
}

bool belowDepartureHeight(const pilot* f) { return f->alt <= f->RunwayDeparture.heightft + 500.0f; }

int simulatorSeconds() { return CheckedInt(DataRefs_ReadFloat(oraSimulata, 0.0f)); }

void versionGroup() {
    line("Vorlane v%s", kPluginVersion);
    if (conflictingPluginDetected) {
        float red[3] = {1.0f, 0.2f, 0.2f};
        OSD_AddLineFlashing(&flightInfoOSD, "", red, 0);
        OSD_AddLineFlashing(&flightInfoOSD, "WARNING: conflicting plugin \"Pellwick\" detected and disabled", red, 0);
        OSD_AddLineFlashing(&flightInfoOSD, "Remove it from the plugins folder to avoid conflicts", red, 0);
        OSD_AddLineFlashing(&flightInfoOSD, "", red, 0);
    }
    text("");
}

void navigationGroup(pilot* f) {
    if (!panelShown()) return;
    text("Navigation");
    line("navdata: %s", earthNavDatVersion.c_str());
    line("fixdata: %s", earthFixDatVersion.c_str());
    line("aircraft heading: %i degrees", CheckedInt(f->heading));
    line("aircraft weight: %i kgs", CheckedInt(f->aircraftMassKg));
    line("aircraft position: %f %f", static_cast<double>(static_cast<float>(f->lat)),
         static_cast<double>(static_cast<float>(f->lon)));
    const int s = simulatorSeconds();
    line("simulator time: %02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    if (f->isFPFiled == 1) line("flight type: %s", f->vfrFlight ? "VFR" : "IFR");
    if (f->frequenzaObiettivoHandoffOnly != 0.0 && !f->handOffTo.empty())
        line("handover pending: %s", f->handOffTo.c_str());
}

void groundGroup(pilot* f) {
    text("Ground");
    runwayDistanceLine(f);
    holdShortLines(f);
    StampaPianoDiVoloAttuale(f, true);
    if (developerDEBUG) {
        StampaSids(f, false, true);
        StampaStars(f, false, true);
        StampaSidFixes(f, false, true);
        StampaStarFixes(f, false, true);
    }
}

void speedGroup(pilot* f) {
    text("");
    text("Speed");
    if (!machSpeedDataRef) machSpeedDataRef = XPLMFindDataRef("sim/flightmodel/misc/machno");
    if (!panelShown()) return;
    if (belowDepartureHeight(f)) {
        text("kias: -");
        text("ktas: -");
        text("ktgs: -");
        text("mach number: -");
        return;
    }
    line("kias: %.1f", static_cast<double>(f->kias));
    line("ktas: %.1f", static_cast<double>(f->trueAirSpeed * kKnotsPerMetreSecond));
    line("ktgs: %.1f", static_cast<double>(f->speed * kKnotsPerMetreSecond));
    line("mach number: %.2f", static_cast<double>(DataRefs_ReadFloat(machSpeedDataRef, 0.0f)));
}

void altitudeGroup(pilot* f) {
    text("");
    text("Altitude");
    line("current altitude: %i ft (temp. deviation %i)", CheckedInt(f->alt), CheckedInt(f->temperatureErrorMeters));
    line("cruise altitude: %i ft", f->plannedFL * 100);
    line("cleared altitude: %i ft", f->clearedFL * 100);
    if (developerDEBUG) {
        if (f->altezzaDiscesaFeet == 0)
            text("descent altitude: n/a");
        else
            line("descent altitude: %i ft", f->altezzaDiscesaFeet);
    }
}

void altimeterGroup() {
    if (!panelShown()) return;
    text("");
    text("Altimeter");
    text(printAltimeter(false).c_str());
}

void liveTrafficGroup() {
    if (!liveTrafficEnabled || !panelShown()) return;
    std::vector<LiveFlight> flights;
    LiveTraffic_GetFlights(flights);
    if (flights.empty()) return;
    text("");
    line("Live Traffic (%d)", static_cast<int>(flights.size()));
    int shown = 0;
    for (const LiveFlight& t : flights) {
        if (shown >= 5) break;
        if (t.callsign.empty()) continue;
        line("  %s  FL%03d  %dkt%s", t.callsign.c_str(), CheckedInt(t.altitudeFt / 100.0f), CheckedInt(t.groundSpeedKt),
             t.onGround ? " GND" : "");
        ++shown;
    }
}

void approachingRunwayLine(pilot* f) {
    const std::vector<Parser::runway>& runways = f->arrivalAirport.runways;
    if (f->clearedToLand == 1 && !runways.empty()) {
        const int k = std::min(static_cast<int>(runways.size()), 8);
        int counters[8] = {};
        if (f->landingRunwaySampleCount <= 0) {
            text("approaching runway: detecting...");
            return;
        }
        int best = -1, bestCount = 0;
        const int samples = std::min(f->landingRunwaySampleCount, 6);
        for (int i = 0; i < samples; ++i) {
            const int s = f->landingRunwaySamples[i];
            if (s < 0 || s >= k) continue;
            if (++counters[s] > bestCount) {
                bestCount = counters[s];
                best = s;
            }
        }
        if (best < 0)
            text("approaching runway: detecting...");
        else
            line("approaching runway: %s", runways[static_cast<size_t>(best)].name);
        return;
    }
    text(static_cast<int>(f->flightPhase) <= 2 ? "approaching runway: n/a" : "approaching runway: n/a (not cleared)");
}

void arrivalTimeLine(pilot* f) {
    const float knots = f->trueAirSpeed * kKnotsPerMetreSecond;
    // Without a true airspeed there is no finite estimate: the line shows a dash.
    const bool estimate = knots > kMinEtaKnots && std::isfinite(f->distanzaDestinazioneLinear);
    const float minutes = estimate ? f->distanzaDestinazioneLinear / knots * 60.0f : 0.0f;
    arrivalTime = minutes;
    if (belowDepartureHeight(f) || !estimate || std::fabs(minutes) > 1.0e6f) {
        text("eta: -");
        return;
    }
    int eta = CheckedInt(static_cast<float>(simulatorSeconds()) + minutes * 60.0f);
    if (CheckedInt(minutes) < 900 && eta >= kSecondsPerDay) eta -= kSecondsPerDay;
    line("eta: %02d:%02d (%i minutes)", eta / 3600, (eta / 60) % 60, CheckedInt(minutes));
}

void departureAndArrivalGroup(pilot* f) {
    if (f->isFPFiled != 1) return;
    text("");
    text("Departure informations");
    line("airport: %s", f->isIFRCleared == 0 ? f->depICAO.c_str() : "n/a");
    line("runway: %s", f->RunwayDeparture.name);
    // Only a selected index inside the list names a procedure.
    if (f->numeroDiSidTrovate > 0 && f->sidSelezionata && f->selectedSID >= 0 &&
        f->selectedSID < static_cast<int>(f->sids.size()))
        line("SID: %s", f->sids[static_cast<size_t>(f->selectedSID)].name.c_str());
    if (f->serviceTerminated) return;
    text("");
    text("Arrival informations");
    distanceToCoord d;
    CalcolaDistanzaCoordinata(f->lat, f->lon, f->RunwayArrival.lat, f->RunwayArrival.lon, &d, calculateWCA ? 1 : 0, f);
    line("airport: %s", f->arrICAO.c_str());
    line("runway: %s", f->RunwayArrival.name[0] ? f->RunwayArrival.name : "n/a");
    approachingRunwayLine(f);
    if (f->numeroDiStarTrovate > 0 && f->arrivalState == 2 && f->selectedSTAR >= 0 &&
        f->selectedSTAR < static_cast<int>(f->stars.size()))
        line("STAR: %s", f->stars[static_cast<size_t>(f->selectedSTAR)].name.c_str());
    // Both distances are negative until the first one is known.
    if (f->distanzaDestinazioneLinear >= 0)
        line("Direct Distance: %i nm", CheckedInt(f->distanzaDestinazioneLinear));
    else
        line("Direct Distance: n/a");
    if (f->distanzaDestinazioneTotale >= 0)
        line("Route Distance: %i nm", f->distanzaDestinazioneTotale);
    else
        line("Route Distance: n/a");
    const char* landing = "n/a";
    if (f->arrivalState == 2)
        landing = f->RunwayArrival.landingType == 4   ? "ILS"
                  : f->RunwayArrival.landingType == 5 ? "localizer"
                                                      : "visual";
    line("landing type: %s", landing);
    if (f->RunwayArrival.ilsFrequency > 0)
        line("ILS: %d.%02d  CRS: %03.0f\xC2\xB0", f->RunwayArrival.ilsFrequency / 100,
             f->RunwayArrival.ilsFrequency % 100, static_cast<double>(f->RunwayArrival.ilsCourse));
    arrivalTimeLine(f);
}

void radioGroup(pilot* f) {
    if (!panelShown()) return;
    text("");
    text("Radio");
    if (f->squawk != 0) {
        const int set = CodiceSquawk();
        if (set == f->squawk)
            line("transponder: %i", f->squawk);
        else
            line("transponder: %i (expect squawk: %i)", set, f->squawk);
    }
    if (f->frequenzaCenter == 0.0)
        text("Center: -");
    else
        line("%s: %s %s", f->nomeFreqCenter, printFrequenciesDecimals(f->frequenzaCenter).c_str(),
             f->frequenzaCenterIsfake ? "(unreal)" : "");
    const bool arrival = f->todReached != 0;
    const Parser& airport = arrival ? f->arrivalAirport : f->departureAirport;
    const char* icao = arrival ? f->arrICAO.c_str() : actualAptICAO;
    // A facility the airport has no frequency for shows the one that works in its place:
    // ground or the tower for delivery, the tower for ground, the Center for approach and
    // departures; an ATIS nobody stands in for shows "none".
    const auto frequency = [](double kHz, const char* standIn, double standInKHz) {
        if (kHz != 0.0) return printFrequenciesDecimals(kHz);
        if (standInKHz == 0.0) return std::string("none");
        return std::string(standIn) + " " + printFrequenciesDecimals(standInKHz);
    };
    const double gnd = airport.groundFrequency, twr = airport.towerFrequency, center = f->frequenzaCenter;
    const char* centerName = f->nomeFreqCenter[0] ? f->nomeFreqCenter : "Center";
    line("%s delivery: %s", icao,
         frequency(airport.deliveryFrequency, gnd != 0.0 ? "ground" : "tower", gnd != 0.0 ? gnd : twr).c_str());
    line("%s ground: %s", icao, frequency(gnd, "tower", twr).c_str());
    line("%s tower: %s", icao, frequency(twr, "", 0.0).c_str());
    line("%s approach: %s", icao, frequency(airport.approachFrequency, centerName, center).c_str());
    line("%s departures: %s", icao, frequency(airport.departureFrequency, centerName, center).c_str());
    line("%s atis: %s", icao, frequency(airport.atisFrequency, "", 0.0).c_str());
    line("tuned frequency: %s", printFrequenciesDecimals(f->actualFrequency).c_str());
    if (!f->serviceTerminated && f->frequenzaObiettivoHandoffOnly != 0.0 &&
        f->frequenzaObiettivoHandoffOnly != f->actualFrequency && static_cast<int>(f->flightPhase) > 0)
        line("not tuned %s: %.2f", f->handOffTo.c_str(), f->frequenzaObiettivoHandoffOnly / 1000.0);
}

// The wind kind and the crosswind side of a relative wind angle; the side is kept from the
// last crosswind.
void classifyWind(pilot* f) {
    const int a = f->windAngle;
    if ((a >= 1 && a <= 45) || (a >= 316 && a <= 360)) {
        f->windInfoText = "head";
    } else if (a >= 46 && a <= 135) {
        f->windInfoText = "cross";
        f->navInfoText = "right";
    } else if (a >= 136 && a <= 225) {
        f->windInfoText = "tail";
    } else if (a >= 226 && a <= 315) {
        f->windInfoText = "cross";
        f->navInfoText = "left";
    }
}

void weatherGroup(pilot* f) {
    text("");
    text("Weather");
    line("wind speed: %i", cachedWindSpeed);
    if (cachedWindSpeed <= 0) return;
    classifyWind(f);
    line("wind heading: %i", cachedWindHeading);
    line("%s wind: %i", f->windInfoText.c_str(), f->windAngle);
    if (!calculateWCA) return;
    if (f->windCorrectionActive && f->onGround == 0) {
        line("wca: %.2f %s", static_cast<double>(f->windCorrection), f->navInfoText.c_str());
    } else {
        text("wind heading: -");
        text("wind correction angle: -");
    }
}

bool validVersion(const std::string& v) {
    return v.size() >= 3 && std::isdigit(static_cast<unsigned char>(v[0])) &&
           std::isdigit(static_cast<unsigned char>(v[1])) && std::isdigit(static_cast<unsigned char>(v[2]));
}

}  // namespace

void FlightInformation_ClampFlightPlanIndex(pilot* f) {
    const int size = static_cast<int>(f->FlightPlan.size());
    if (size == 0) return;  // an empty plan keeps any index
    if (f->actualFlightPlanIndex < 0) {
        LogDebug(kTag, ">>> MARKER: CLAMPING actualFlightPlanIndex from %i to 0 (fpVecSize=%i)",
                 f->actualFlightPlanIndex, size);
        SetFlightPlanIndex(f, 0, "OSD printOnScreenInformations clamp lower");
    }
    if (f->actualFlightPlanIndex >= size) {
        LogDebug(kTag, ">>> MARKER: CLAMPING actualFlightPlanIndex from %i to %i (fpVecSize=%i)",
                 f->actualFlightPlanIndex, size - 1, size);
        SetFlightPlanIndex(f, size - 1, "OSD printOnScreenInformations clamp upper");
    }
}

void FlightInformation_NavDataCheck() {
    if (navDataChecked) return;
    if (XPLMGetElapsedTime() <= kNavDataCheckAfter) return;
    navDataChecked = true;
    if (validVersion(earthNavDatVersion) && validVersion(earthFixDatVersion)) return;
    OSD_HUD_FlashColor(&hudOSD, "Vorlane - WARNING: navdata not found, SID/STAR will not work", kNavDataWarningSeconds,
                       1.0f, 0.2f, 0.2f, true, false, 0);
}

void FlightInformation_ResetNavDataCheck() { navDataChecked = false; }

void FlightInformation_HeadingBar(pilot* f) {
    distanceToCoord d;
    bool target = false;
    const int applyWind = calculateWCA ? 1 : 0;
    if (f->onGround == 1) {
        CalcolaDistanzaCoordinata(f->lat, f->lon, f->RunwayDeparture.lat, f->RunwayDeparture.lon, &d, applyWind, f);
        target = true;
    } else if (static_cast<int>(f->flightPhase) > 0) {
        const int i = f->actualFlightPlanIndex;
        if (i >= 0 && i < static_cast<int>(f->FlightPlan.size())) {
            const pilot::flightPlanLoc& e = f->FlightPlan[static_cast<size_t>(i)];
            CalcolaDistanzaCoordinata(f->lat, f->lon, e.lat, e.lon, &d, applyWind, f);
            target = true;
        } else {
            StampaDebug("HUD", "Heading indicator: flightPlanVec empty, skipping (VFR, see 2a917b1)");
        }
    }
    const float targetHeading = !target ? 0.0f : f->windCorrectionActive ? d.correctedHeading : d.bearing;
    const float distance = target ? d.distance : 0.0f;
    const float deviation = GetHeadingDifference(f->heading, targetHeading);
    const bool show = f->isTaxiingApproved == 1 && headingIndicatorActive && !f->landedNotified &&
                      (f->clearedToTakeOff == 1 || f->onGround != 1);
    if (!show) {
        OSD_HUD_ClearHeading(&hudOSD);
        return;
    }
    const int side = GetLeftRightDirection(targetHeading, f->heading);
    const float groundSpeed = f->speed * kKnotsPerMetreSecond;
    const bool centered =
        f->onGround == 1 ? (distance < kCenteredOnGroundNm || f->isOnHoldingPoint == 1) : distance < kCenteredInAirNm;
    if (centered)
        OSD_HUD_SetHeading(&hudOSD, 0.0f, 0, 1, distance, groundSpeed);
    else
        OSD_HUD_SetHeading(&hudOSD, deviation, side, 0, distance, groundSpeed);
}

void FlightInformation_Refresh(pilot* f) {
    OSD_ClearLines(&flightInfoOSD);
    OSD_ClearSections(&flightInfoOSD);
    printOnScreenInformations(f);
}

void printOnScreenInformations(pilot* f) {
    if (!f) return;
    if (simulatorPauseDataRef) simulatorPause = DataRefs_ReadInt(simulatorPauseDataRef, simulatorPause);
    if (simulatorPause != 0) return;
    DebugPanel_Prepare();
    FlightInformation_ClampFlightPlanIndex(f);
    DebugPanel_StateGroups(f);
    FlightInformation_NavDataCheck();
    versionGroup();
    navigationGroup(f);
    groundGroup(f);
    speedGroup(f);
    altitudeGroup(f);
    altimeterGroup();
    liveTrafficGroup();
    DebugPanel_UserAndTraffic(f);
    departureAndArrivalGroup(f);
    radioGroup(f);
    weatherGroup(f);
    DebugPanel_WindLine(f);
    FlightInformation_HeadingBar(f);
}
