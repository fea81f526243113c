// The debug panel's content and the developer's periodic status log. Outside developer mode
// only the user-debug block (with the userDebug setting) and the live-traffic marker line
// reach the panel; the developer lines are formatted only while the panel can take them.
#include "atc/ATCFlowState.h"
#include "base/CheckedNumbers.h"
#include "base/AircraftProfile.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/Overlay.h"
#include "enroute/AltitudeController.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "radio/Speech.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"
#include "traffic/TrafficProviderReaders.h"
#include "ui/MuiWindow.h"
#include "ui/Theme.h"
#include "ui/WarningWindow.h"

#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

bool rotellinaHeaderAdded = false;

namespace {

constexpr float kPeriodicLogSeconds = 300.0f;
constexpr int kMaxTrafficRows = 5;
constexpr int kMaxFlowRows = 8;

float lastPeriodicLog = 0.0f;
char buf[4096];

const char* yesNo(bool v) { return v ? "YES" : "no"; }
const char* trueFalse(bool v) { return v ? "true" : "false"; }

const char* format(const char* fmt, ...) VORLANE_PRINTF_FORMAT(1, 2);
const char* format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// A developer line of the panel (StampaDebug adds it only in developer mode, with the
// flight statistics shown and the simulator running).
void dev(const char* text) { StampaDebug(text); }

// Whether developer lines can reach the panel: outside developer mode, or with the flight
// statistics hidden, StampaDebug drops them, so they are not formatted.
bool devLinesTaken() { return developerDEBUG && flightStatsIsActive; }

const char* phaseName(int phase) {
    static const char* const kNames[] = {"DEPARTURE", "AIRBORNE", "ENROUTE", "APPROACH", "LANDING", "ARRIVAL"};
    return phase >= 0 && phase <= 5 ? kNames[phase] : "???";
}

const char* arrivalStateName(int state) {
    static const char* const kNames[] = {"IDLE", "WAIT", "READY"};
    return state >= 0 && state <= 2 ? kNames[state] : "???";
}

bool sameFrequency(double a, double b) { return b > 0.0 && a == b; }

void radioGroups(pilot* f) {
    if (!devLinesTaken()) return;
    dev("Radio");
    dev(format("translatedFreqName: %s", f->actualFrequencyName.c_str()));
    dev(format("actualFreqName: %s", actualFrequencyName.c_str()));
    dev(format("actualFrequency: %f", actualFrequency));
    dev(format("frequenzaObiettivoHandoffOnly: %f", f->frequenzaObiettivoHandoffOnly));
    dev(format("utenteSuCenter: %s", trueFalse(utenteSuCenter)));
    dev(format("switchToCenter: %i", f->switchToNextPoint));
    dev("Clearance");
    dev(format("serviceTerminated: %s", trueFalse(f->serviceTerminated)));
    dev(format("isFPFiled: %i", isFPFiled));
    dev(format("isIFRCleared: %i", f->isIFRCleared));
    dev(format("isPBApproved: %i", f->isPBApproved));
    dev(format("isTaxiingApproved: %i", f->isTaxiingApproved));
    dev(format("sidSelezionata: %s", trueFalse(f->sidSelezionata)));
    dev(format("arrivalState: %d", f->arrivalState));
}

void groundGroup(pilot* f) {
    // The distance to the departure runway slot: computed in every mode, its wind figures
    // are the flight panel's when nothing later computes a distance.
    distanceToCoord d;
    CalcolaDistanzaCoordinata(f->lat, f->lon, f->RunwayDeparture.lat, f->RunwayDeparture.lon, &d, calculateWCA ? 1 : 0,
                              f);
    if (!devLinesTaken()) return;
    dev("Ground");
    dev(format("isOnGround: %i", f->onGround));
    dev(format("engineRunning: %i", f->engineRunning));
    dev(format("clearedToTakeOff: %i", f->clearedToTakeOff));
    dev(format("isOnHoldingPoint: %i", f->isOnHoldingPoint));
    dev(format("holdingPtDist: %.4f / %.4f", static_cast<double>(d.distance), static_cast<double>(holdingPointRadius)));
    dev(format("parkingId: %i", f->RunwayParking.id));
}

void windowsAndFrequencyGroups(pilot* f) {
    dev("Windows");
    dev(format("dialogIsOpen: %d  readbackWin: %d  freqSelector: %d", dialogIsOpen, readbackWinIsOpen,
               FinestraFrequenzeAperta));
    dev(format("chooseRwy: %d  options: %d", muiChooseRunwayWin.isOpen, OSD_OptionsWindowOpen()));
    dev(format("flightPlanWin: %d  atcDialog: %d  warning: %d", fileFlightPlanWinIsOpen, AtcDialogIsOpen,
               warningIsOpen));
    dev("Frequency");
    dev(format("tuned: %.3f (%s)", f->actualFrequency / 1000.0, f->actualFrequencyName.c_str()));
    dev(format("center: %.3f (%s)%s", f->frequenzaCenter / 1000.0, f->nomeFreqCenter,
               f->frequenzaCenterIsfake ? " [FAKE]" : ""));
    dev(format("target: %.3f \xE2\x86\x92 %s", f->frequenzaObiettivoHandoffOnly / 1000.0,
               f->nextFrequencyName.c_str()));
    dev(format("freqAvail: %s  handoffTo: %s", IsFrequencyAvailable() ? "YES" : "NO", f->handOffTo.c_str()));
}

void queueAndClearanceGroups(pilot* f, float now) {
    dev("Message Queue");
    dev(format("isRadioBusy: %d (since %.0fs ago)  readbackMsg: %d", f->isRadioBusy,
               f->isRadioBusy ? static_cast<double>(now - radioBusySince) : 0.0, readbackMessage));
    dev(format("readBackCmd: %s  handoffTrig: %s", yesNo(readbackWinIsOpen == 1), yesNo(handoffTriggeredReadback)));
    dev(format("queueSize: %d  waitConfirm: %s", pipeline.size(), yesNo(pipeline.isWaitingForConfirm())));
    pipeline.debugDump();
    dev("Clearances");
    dev(format("IFR: %d  PB: %d  eng: %d  taxi: %d  tkoff: %d  land: %d", f->isIFRCleared, f->isPBApproved,
               f->isEngStartApproved, f->isTaxiingApproved, f->clearedToTakeOff, f->clearedToLand));
    dev(format("clearedFL: %d  altDiscesa: %d ft  plannedFL: %d", f->clearedFL, f->altezzaDiscesaFeet, f->plannedFL));
}

void phaseAndPlanGroups(pilot* f) {
    const int phase = static_cast<int>(f->flightPhase);
    const double app = f->arrivalAirport.approachFrequency;
    dev("Flight Phase");
    dev(format("phase: %d (%s)", phase, phaseName(phase)));
    dev(format("onCenter: %s  onApproach: %s  cicloMissed: %d",
               yesNo(sameFrequency(f->actualFrequency, f->frequenzaCenter) ||
                     sameFrequency(f->frequenzaObiettivoHandoffOnly, f->frequenzaCenter)),
               yesNo(sameFrequency(f->actualFrequency, app) || sameFrequency(f->frequenzaObiettivoHandoffOnly, app)),
               f->cicloMissed));
    dev(format("handoffTower: %s  towerInitial: %d  approachInitial: %d", yesNo(f->HandoffTorreComunicato),
               f->targetAirportTowerInitialCallDone, f->targetAirportApproachInitialCallDone));
    dev(format("TODReached: %d  ilsAltReached: %s  ILSannounced: %s", f->todReached, yesNo(f->ilsAltitudeReached),
               yesNo(f->QuotaIntercILSAnnunciata)));
    dev(format("atcFlow: %s (%.0fs)  xing: %s[%d]", ATCFlowState::PhaseName(atcFlow.phase),
               static_cast<double>(atcFlow.phaseElapsed()), ATCFlowState::CrossingStateName(atcFlow.crossing),
               atcFlow.crossingIndex));
    const int size = static_cast<int>(f->FlightPlan.size());
    const int index = f->actualFlightPlanIndex;
    dev("Flight Plan");
    dev(format("filed: %d  VFR: %d  fpSize: %d  fpIdx: %d  remaining: %d", f->isFPFiled, f->vfrFlight ? 1 : 0, size,
               index, size - index));
    dev(format("SID: %s (#%d/%d)  ARR: %s (#%d/%d)", f->sidSelezionata ? "yes" : "no", f->selectedSID,
               f->numeroDiSidTrovate, arrivalStateName(f->arrivalState), f->selectedSTAR, f->numeroDiStarTrovate));
    if (index >= 0 && index < size) {
        const pilot::flightPlanLoc& e = f->FlightPlan[static_cast<size_t>(index)];
        dev(format("nextWP: %s FL%d ord=%d dist=%.1fnm", e.name.c_str(), e.fl, e.order,
                   static_cast<double>(f->distanzaDestinazioneTotale)));
    }
}

template <typename Rule>
void flowRows(const char* kind, const std::vector<Rule>& rules) {
    int n = 0;
    for (const Rule& r : rules) {
        if (n >= kMaxFlowRows) break;
        const bool active = HeadingInRange(cachedWindHeading, r.headingFrom, r.headingTo);
        dev(format("%s[%d] %-5s [%03d-%03d] %s", kind, n, r.runway, r.headingFrom, r.headingTo,
                   active ? "[ACTIVE]" : "[skip]"));
        ++n;
    }
}

void flowsSpeechAndTaxi(pilot* f) {
    const Parser& dep = f->departureAirport;
    const Parser& arr = f->arrivalAirport.runways.empty() ? dep : f->arrivalAirport;
    dev("Flows");
    dev(format("wind: %d/%dkt  depFlows: %d  arrFlows: %d", cachedWindHeading, cachedWindSpeed,
               static_cast<int>(dep.runwayInUseDepartures.size()), static_cast<int>(arr.runwayInUseArrivals.size())));
    flowRows("DEP", dep.runwayInUseDepartures);
    flowRows("ARR", arr.runwayInUseArrivals);
    dev(format("depRwy: %-5s  arrRwy: %s", f->RunwayDeparture.name[0] ? f->RunwayDeparture.name : "none",
               f->RunwayArrival.name[0] ? f->RunwayArrival.name : "none"));
    dev("Speech");
    dev(format("speech: %s  azure: %s  disableOnRB: %d  releaseRadio: %d", isSpeechActivated ? "ON" : "off",
               azureTtsOn ? "ON" : "off", disableVoiceOnReadBack ? 1 : 0, releaseRadioBetweenDialogs ? 1 : 0));

    StampaDebug("Taxi", format("drawTaxiGuide: %i", drawTaxiGuide));
    StampaDebug("Taxi", format("taxiPoints: %i", static_cast<int>(f->taxiPoints.size())));
    StampaDebug("Taxi", format("taxiGuide: %i", static_cast<int>(taxiGuide.size())));
    StampaDebug("Taxi", format("currentCrossingIndex: %i", f->currentCrossingIndex));
    int pending = 0;
    for (const pilot::runwayCrossing& c : f->runwayCrossings)
        if (!c.runwayVacated) ++pending;
    StampaDebug("Taxi", format("pendingCrossings: %i", pending));
    const int i = f->currentCrossingIndex;
    if (i >= 0 && i < static_cast<int>(f->runwayCrossings.size())) {
        const pilot::runwayCrossing& c = f->runwayCrossings[static_cast<size_t>(i)];
        StampaDebug("Taxi", format("crossing rwy: %s", c.name.c_str()));
        StampaDebug("Taxi", format("distToHS: %.4fnm", c.distHoldShort));
        StampaDebug("Taxi", format("hsReached=%d dialog=%d cleared=%d vacated=%d vacRep=%d", c.holdShortReached,
                                   c.dialogShown, c.crossingCleared, c.runwayVacated, c.vacatedReported));
        StampaDebug("Taxi", format("isect: %.6f,%.6f", c.isectLat, c.isectLon));
        StampaDebug("Taxi", format("holdShortGuideIdx: %i", c.guideIndex));
        StampaDebug("Taxi", format("barPos: %.6f,%.6f", c.holdShortLat, c.holdShortLon));
    }
    StampaDebug("Taxi", format("isTaxiingApproved: %i", f->isTaxiingApproved));
    // The outside traffic provider's intents and reservations: none while its support is off.
    // The counts may exceed the arrays: only what the arrays hold is listed.
    VFTIntentSlot slots[8];
    const int slotCount = VFT_GetIntentSlots(slots, 8);
    StampaDebug("Traffic Intent", format("active intent slots: %d", slotCount));
    for (int k = 0; k < std::clamp(slotCount, 0, 8); ++k) {
        const VFTIntentSlot& s = slots[k];
        StampaDebug("Traffic Intent", format("s%02d %-10s ctrl=%d phase=%d taxi=%s rwy=%s/%s caps=%x", s.slot,
                                             s.callsign[0] ? s.callsign : "-", s.controllable, s.phase,
                                             VFT_TaxiStateName(s.taxiState), VFT_RunwayRoleName(s.runwayRole),
                                             s.runway[0] ? s.runway : "-", static_cast<unsigned>(s.capabilities)));
    }
    VFTReservation reservations[10];
    const int reservationCount = VFT_GetReservations(reservations, 10);
    StampaDebug("Traffic Reservations", format("active reservations: %d", reservationCount));
    for (int k = 0; k < std::clamp(reservationCount, 0, 10); ++k) {
        const VFTReservation& r = reservations[k];
        StampaDebug("Traffic Reservations",
                    format("%-10s %-16s eta %.1f..%.1f at %.1f hdg %.0f %s", r.callsign, r.name,
                           static_cast<double>(r.etaFrom), static_cast<double>(r.etaTo), static_cast<double>(r.at),
                           static_cast<double>(r.hdg), r.text));
    }
}

void arrivalHeadingMisc(pilot* f, float now) {
    dev("Arrival");
    dev(format("targetRunwayVacated: %i", f->targetRunwayVacated));
    dev(format("landingInfoSent: %i", f->informazioniDiAtterraggioComunicate));
    dev(format("arrivalState: %d (0=IDLE,1=WAIT,2=READY)", f->arrivalState));
    dev("Heading");
    dev(format("angoloDiVirata: %f", static_cast<double>(f->angoloDiVirata)));
    dev(format("headingPrecedente: %f", static_cast<double>(f->headingPrecedente)));
    dev(format("headingAttuale: %f", static_cast<double>(f->heading)));
    dev(format("autopilotState: %i", f->autopilot_state));
    dev("Misc");
    dev(format("elapsedTime: %.0f", static_cast<double>(now)));
    dev(format("respectRestrictions: %i  totalTrip: %i", respectRestrictions ? 1 : 0, f->distanzaDestinazioneTotale));
    dev(format("errorDelta: %i  emergencyDeclared: %s", f->errorDelta, yesNo(f->emergencyDeclared)));
    dev(format("destroyTower: %s  destroyMissed: %s", yesNo(f->distruggereFinestraTower),
               yesNo(f->destroyMissedApproach)));
    dev(format("timeSinceTakeoff: %.0fs  vertChange: %.0fs ago",
               f->orarioDiDecollo > 0.0f ? static_cast<double>(now - f->orarioDiDecollo) : 0.0,
               static_cast<double>(now - f->lastInstructionTime)));
    dev(format("skipWP: %.0fs ago  distMinWP: %.2f", static_cast<double>(now - f->lastFixSwitchTime),
               static_cast<double>(f->distanzaMinimaWaypoint)));
    dev(format("manualSID/STAR: %s/%s  lookFor: %s/%s", manualChooseSID ? "Y" : "n", manualChooseSTAR ? "Y" : "n",
               lookForSID ? "Y" : "n", lookForSTAR ? "Y" : "n"));
    dev(format("landedNotified: %s  serviceTerminated: %s", yesNo(f->landedNotified), yesNo(f->serviceTerminated)));
}

const char* categoryShortName(int c) {
    static const char* const kNames[] = {"GND", "TAXI", "DEP", "ENRT", "DESC", "APPR", "FINAL", "LNDD", "?"};
    return kNames[std::clamp(c, 0, 8)];
}

const char* categoryFacility(int c) {
    static const char* const kNames[] = {"GND", "GND", "TWR", "CTR", "CTR", "APP", "TWR", "TWR", "?"};
    return kNames[std::clamp(c, 0, 8)];
}

void periodicLine(const char* fmt, ...) VORLANE_PRINTF_FORMAT(1, 2);
void periodicLine(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char out[600];
    std::snprintf(out, sizeof out, "Vorlane:%s\n", text);
    LogRaw("%s", out);
}

}  // namespace

void DebugPanel_Prepare() {
    OSD_ClearLines(&debugInfoOSD);
    OSD_ClearSections(&debugInfoOSD);
    rotellinaHeaderAdded = false;
    Rotellina("ATC Logic Alive");
}

void DebugPanel_StateGroups(pilot* f) {
    const float now = XPLMGetElapsedTime();
    radioGroups(f);
    groundGroup(f);
    if (!developerDEBUG) return;  // the rest is diagnosis only
    windowsAndFrequencyGroups(f);
    queueAndClearanceGroups(f, now);
    phaseAndPlanGroups(f);
    flowsSpeechAndTaxi(f);
    arrivalHeadingMisc(f, now);
}

void DebugPanel_UserAndTraffic(pilot* f) {
    float white[3] = {1.0f, 1.0f, 1.0f};
    if (developerDEBUG || userDebug) {
        OSD_AddLine(&debugInfoOSD, "Azure TTS", white, 0);
        OSD_AddLine(&debugInfoOSD, format("user voice: %s", userVoice), white, 0);
        OSD_AddLine(&debugInfoOSD, format("random voice: %s", voceRandomAttuale), white, 0);
        OSD_AddLine(&debugInfoOSD, format("engine status: %i", f->engineRunning), white, 0);
        OSD_AddLine(&debugInfoOSD, format("checkGroundElevation: %i", checkGroundElevation ? 1 : 0), white, 0);
        OSD_AddLine(&debugInfoOSD, format("highestObstacle: %i", f->ostacoloMassimoFt), white, 0);
        OSD_AddLine(&debugInfoOSD, format("taxi points size: %zu", f->taxiPoints.size()), white, 0);
        OSD_AddLine(&debugInfoOSD, format("taxi guide size: %zu", taxiGuide.size()), white, 0);
    }
    dev("Live Traffic");
    dev(format("enabled: %s", trueFalse(liveTrafficEnabled)));
    if (!liveTrafficEnabled) return;
    std::vector<LiveFlight> flights;
    LiveTraffic_GetFlights(flights);
    dev(format("flights: %d", static_cast<int>(flights.size())));
    double refLat = 0.0, refLon = 0.0;
    LiveTraffic_ClassificationReference(*f, &refLat, &refLon);
    int rows = 0;
    for (const LiveFlight& t : flights) {
        if (rows >= kMaxTrafficRows) break;
        if (t.callsign.empty()) continue;
        const int c = std::min(static_cast<int>(ClassifyTraffic(t, refLat, refLon)), 8);
        dev(format("  %s [%s] FL%03d %dkt hdg%.0f vr=%+.0f %s @%s", t.callsign.c_str(), t.modeS,
                   CheckedInt(t.altitudeFt / 100.0f), CheckedInt(t.groundSpeedKt), static_cast<double>(t.heading),
                   static_cast<double>(t.verticalSpeedFpm), categoryShortName(c), categoryFacility(c)));
        ++rows;
    }
    float accent[3] = {themeAccent[0], themeAccent[1], themeAccent[2]};
    if (static_cast<int>(flights.size()) > rows)
        OSD_AddLine(&debugInfoOSD, format("  \xE2\x96\xB6 Show all %d flights", static_cast<int>(flights.size())),
                    accent, 0);
    else
        OSD_AddLine(&debugInfoOSD, "  \xE2\x96\xB6 Show flight details", accent, 0);
}

void DebugPanel_WindLine(pilot* f) {
    if (cachedWindSpeed <= 0 || !developerDEBUG) return;
    dev(format("WCA: %.2f %s  hdgOk: %s  wind: %d/%d", static_cast<double>(f->windCorrection), f->navInfoText.c_str(),
               f->windCorrectionActive ? "Y" : "n", cachedWindHeading, f->windAngle));
}

void OSD_PeriodicFlightLog(pilot* f) {
    if (!f || !developerDEBUG || f->clearedToTakeOff == 0) return;
    const float now = XPLMGetElapsedTime();
    if (now - lastPeriodicLog < kPeriodicLogSeconds) return;
    lastPeriodicLog = now;
    const int s = CheckedInt(DataRefs_ReadFloat(oraSimulata, 0.0f));
    const int size = static_cast<int>(f->FlightPlan.size());
    const int index = f->actualFlightPlanIndex;
    periodicLine("===== PERIODIC STATUS [sim %02d:%02d:%02d elapsed %.0fs] =====", s / 3600, (s / 60) % 60, s % 60,
                 static_cast<double>(now));
    periodicLine("POS lat=%.4f lon=%.4f alt=%dft FL%d clearedFL=%d onGround=%d AGL=%.0f", f->lat, f->lon,
                 CheckedInt(f->alt), CheckedInt(f->alt / 100.0f), f->clearedFL, f->onGround,
                 static_cast<double>(f->agl));
    periodicLine("SPD kias=%.0f gs=%.0fkt hdg=%d", static_cast<double>(f->kias),
                 static_cast<double>(f->speed * 1.9438444924406f), CheckedInt(f->heading));
    periodicLine("ATC freq=%.3f (%s) target=%.3f (%s) handoff=%s", f->actualFrequency / 1000.0,
                 f->actualFrequencyName.c_str(), f->frequenzaObiettivoHandoffOnly / 1000.0,
                 f->nextFrequencyName.c_str(), f->handOffTo.c_str());
    periodicLine("DEST lat=%.4f lon=%.4f distLinear=%.1fnm", static_cast<double>(f->LatDestino),
                 static_cast<double>(f->LonDestino), static_cast<double>(f->distanzaDestinazioneLinear));
    periodicLine("FP idx=%d/%d distDest=%dnm SID=%s ARR=%d VFR=%d", index, size, f->distanzaDestinazioneTotale,
                 f->clearedSID.c_str(), f->arrivalState, f->vfrFlight ? 1 : 0);
    if (index >= 0 && index < size)
        periodicLine("WP next=%s FL%d", f->FlightPlan[static_cast<size_t>(index)].name.c_str(),
                     f->FlightPlan[static_cast<size_t>(index)].fl);
    periodicLine(
        "DESCENT TOD=%d ilsAlt=%d cat=%d(%s) TODdist=%.1fnm TODalt=%.0fft targetAlt=%.0fft appAlt=%.0fft "
        "distRemain=%.1fnm",
        f->todReached, f->ilsAltitudeReached ? 1 : 0, f->category, DescentController_CategoryName(f->category),
        f->todDistanceNm, f->todAltitudeFt, f->targetAltitudeFt, f->approachAltitudeFt, f->distRemainingNm);
    periodicLine(
        "DESCENT TODReached=%d ilsAltReached=%d descentAlt=%dft effRate=%.0ffpm wind=%.0fkt "
        "terrain=%.0fft(safe=%.0fft) mountain=%s warning=%s",
        f->todReached, f->ilsAltitudeReached ? 1 : 0, f->altezzaDiscesaFeet, f->effectiveDescentRate,
        f->windComponentKt, f->terrainMaxAheadFt, f->terrainSafeAltitudeFt, yesNo(f->terrainIsMountainous),
        yesNo(f->belowTerrainSafe));
    periodicLine("ALTITUDE phase=%s clearedFL=%d delta=%+.0fft converging=%s decision=%s",
                 AltitudeController_PhaseName(f->altMonitorPhase), f->clearedFL,
                 static_cast<double>(f->alt - static_cast<float>(f->clearedFL) * 100.0f), yesNo(f->convergingToLevel),
                 f->altMonitorReason.empty() ? "\xE2\x80\x94" : f->altMonitorReason.c_str());
    periodicLine("STATE IFRclr=%d flightPhase=%d handoffTower=%d ILSannounced=%d", f->isIFRCleared,
                 static_cast<int>(f->flightPhase), f->HandoffTorreComunicato ? 1 : 0,
                 f->QuotaIntercILSAnnunciata ? 1 : 0);
    periodicLine("QUEUE size=%d isRadioBusy=%d", pipeline.size(), f->isRadioBusy);
}

void OSD_PeriodicFlightLog_Reset() { lastPeriodicLog = 0.0f; }
