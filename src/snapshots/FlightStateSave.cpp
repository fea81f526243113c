/*
 * Turns the flight under way, held in pilotObj and a few plugin globals, into the ini text of one
 * snapshot slot and hands it to the snapshot file's job queue. FlightState_Save is the way in: it
 * has FlightState_BuildSlotText run the section writers one after another into a single stream, so
 * the text is complete before the job is queued. The job's callback only reports the outcome and
 * touches no flight data. Section and key names are the contract with the restore, which looks
 * values up by them, so renaming one here needs the same change on the reading side.
 */
#include "snapshots/FlightStateSave.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "XPLMDataAccess.h"
#include "base/DataRefs.h"
#include "base/FilingState.h"
#include "base/Log.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/RadioLog.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateJobs.h"
#include "snapshots/FlightStateText.h"
#include "windows/RunwayDialogs.h"

namespace {

constexpr const char* kTag = "FlightState";
// Counted in bytes, not characters: a name made of two-byte UTF-8 letters reaches the limit after
// 20 of them. FlightState_Save and FlightState_BuildSlotText cut with the same limit, so the row
// and the slot text carry the same name.
constexpr std::size_t kCustomNameBytes = 40;

// A fixed character array up to its terminator (or its end).
template <std::size_t N>
std::string fixedText(const char (&text)[N]) {
    // The array comes in by reference, so N is its real size and a plain pointer does not compile.
    // strnlen stops at N: a char[5] filled with five letters and no terminator gives those five
    // letters and nothing beyond the array is read.
    return std::string(text, strnlen(text, N));
}

// Lines written after a header belong to that section until the next header, so each writer calls
// this before its first key.
void section(std::ostream& out, const char* name) { out << "\n[" << name << "]\n"; }

// The name of the procedure at index in the list, empty when the index is outside it.
std::string procedureName(const std::vector<pilot::sid>& list, int index) {
    // A list of three accepts 0 to 2; an index of -1 or 3, or any index into an empty list, gives
    // the empty name. The sign is tested before the cast because a negative int turns into a huge
    // unsigned number.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::string();
    return list[static_cast<std::size_t>(index)].name;
}

// customName arrives already cut by FlightState_BuildSlotText. Members that are std::string go to
// the writer directly, while fixed character arrays pass through fixedText first; the later
// sections follow the same split.
void writeMeta(std::ostream& out, const pilot& p, const std::string& customName, std::time_t now) {
    section(out, "Meta");
    FlightState_WriteInt(out, "version", 1);
    // Only the low 32 bits go into this key, as it is written as an int; 1700000000, for example,
    // passes unchanged. The uncut 64-bit value stands in the comment line that opens the slot
    // text.
    FlightState_WriteInt(out, "timestamp", static_cast<int>(static_cast<int64_t>(now) & 0xFFFFFFFF));
    FlightState_WriteText(out, "customName", customName);
    FlightState_WriteText(out, "depICAO", p.depICAO);
    FlightState_WriteText(out, "arrICAO", p.arrICAO);
    FlightState_WriteText(out, "arrFullName", p.arrFullName);
    FlightState_WriteText(out, "depFullName", fixedText(p.depFullName));
    FlightState_WriteInt(out, "flightPhase", static_cast<int>(p.flightPhase));
    FlightState_WriteText(out, "nomeVolo", fixedText(p.nomeVolo));
    // FlightState_Summary reads pilotObj itself instead of p. The two describe the same flight
    // only because FlightState_BuildSlotText passes pilotObj as p, so a caller with another pilot
    // would get a mixed section.
    FlightState_WriteText(out, "summary", FlightState_Summary(now));
}

void writePosition(std::ostream& out, const pilot& p) {
    section(out, "Position");
    FlightState_WriteDouble(out, "lat", p.lat);
    FlightState_WriteDouble(out, "lon", p.lon);
    FlightState_WriteFloat(out, "alt", p.alt);
    FlightState_WriteFloat(out, "agl", p.agl);
    FlightState_WriteFloat(out, "heading", p.heading);
    FlightState_WriteFloat(out, "speed", p.speed);
    FlightState_WriteFloat(out, "trueAirSpeed", p.trueAirSpeed);
    FlightState_WriteFloat(out, "vSpeed", p.vSpeed);
    FlightState_WriteFloat(out, "kias", p.kias);
    FlightState_WriteInt(out, "onGround", p.onGround);
    FlightState_WriteFloat(out, "magneticVariation", p.magneticVariation);
    FlightState_WriteFloat(out, "roll", p.roll);
    FlightState_WriteFloat(out, "groundTrack", p.groundTrack);
    FlightState_WriteFloat(out, "actualNick", p.actualNick);
    // Where the simulator has the aircraft, metres above mean sea level: alt is the
    // altitude the plugin flies by (pressure altitude above the transition level).
    const double elevationM = acfHightRef ? XPLMGetDatad(acfHightRef) : p.alt / 3.28084;
    // Without the dataref the height falls back to alt converted from feet: 3280.84 ft is written
    // as 1000 m. The restore places the aircraft by metres above mean sea level, so the unit of
    // this key must not change, although alt in the same section is in feet.
    FlightState_WriteDouble(out, "elevationMeters", elevationM);
}

// Values are copied as they stand, with nothing recomputed. The writer called follows the member's
// kind: true/false members use FlightState_WriteBool, while flags kept as numbers use
// FlightState_WriteInt, so a value other than 0 or 1 is not flattened.
void writeFlightData(std::ostream& out, const pilot& p) {
    section(out, "FlightData");
    FlightState_WriteInt(out, "plannedFL", p.plannedFL);
    FlightState_WriteInt(out, "clearedFL", p.clearedFL);
    FlightState_WriteInt(out, "actualFlightPlanIndex", p.actualFlightPlanIndex);
    FlightState_WriteInt(out, "tdDistance", p.tdDistance);
    FlightState_WriteFloat(out, "arrAirportHeightFt", p.arrAirportHeightFt);
    FlightState_WriteFloat(out, "temperatureErrorMeters", p.temperatureErrorMeters);
    FlightState_WriteInt(out, "distanzaDestinazioneTotale", p.distanzaDestinazioneTotale);
    FlightState_WriteFloat(out, "distanzaDestinazioneLinear", p.distanzaDestinazioneLinear);
    FlightState_WriteText(out, "pianoDiVolo", p.pianoDiVolo);
    FlightState_WriteBool(out, "vfrFlight", p.vfrFlight);
    FlightState_WriteInt(out, "ostacoloMassimoFt", p.ostacoloMassimoFt);
    FlightState_WriteInt(out, "needPushBack", p.needPushBack);
    FlightState_WriteInt(out, "parteDaGate", p.parteDaGate);
    FlightState_WriteFloat(out, "orarioDiDecollo", p.orarioDiDecollo);
    FlightState_WriteInt(out, "massimaVelRaggiunta", p.massimaVelRaggiunta);
    FlightState_WriteFloat(out, "LatDestino", p.LatDestino);
    FlightState_WriteFloat(out, "LonDestino", p.LonDestino);
    FlightState_WriteInt(out, "vertDiff", p.vertDiff);
}

// The approvals are written as numbers, not as booleans, so a member that holds more than two
// states keeps its exact value in the file.
void writeClearances(std::ostream& out, const pilot& p) {
    section(out, "Clearances");
    FlightState_WriteInt(out, "isIFRCleared", p.isIFRCleared);
    FlightState_WriteInt(out, "isIFRRequested", p.isIFRRequested);
    FlightState_WriteInt(out, "isFPFiled", p.isFPFiled);
    FlightState_WriteInt(out, "isPBApproved", p.isPBApproved);
    FlightState_WriteInt(out, "isPushedBack", p.isPushedBack);
    FlightState_WriteInt(out, "isEngStartApproved", p.isEngStartApproved);
    FlightState_WriteInt(out, "isTaxiingApproved", p.isTaxiingApproved);
    FlightState_WriteInt(out, "clearedToTakeOff", p.clearedToTakeOff);
    FlightState_WriteInt(out, "clearedToLand", p.clearedToLand);
    FlightState_WriteInt(out, "clearanceRequestedOnGround", p.clearanceRequestedOnGround);
    FlightState_WriteInt(out, "squawk", p.squawk);
    FlightState_WriteText(out, "departureRunway", fixedText(p.departureRunway));
    FlightState_WriteText(out, "clearedSID", p.clearedSID);
    FlightState_WriteInt(out, "isRadioBusy", p.isRadioBusy);
}

// Frequencies go out as doubles next to the names that belong to them. The two center names are
// fixed arrays and need fixedText; the other names here are passed on directly.
void writeFrequencies(std::ostream& out, const pilot& p) {
    section(out, "Frequencies");
    FlightState_WriteDouble(out, "actualFrequency", p.actualFrequency);
    FlightState_WriteText(out, "actualFrequencyName", p.actualFrequencyName);
    FlightState_WriteText(out, "nextFrequencyName", p.nextFrequencyName);
    FlightState_WriteText(out, "handOffTo", p.handOffTo);
    FlightState_WriteDouble(out, "frequenzaObiettivo", p.frequenzaObiettivo);
    FlightState_WriteDouble(out, "frequenzaObiettivoHandoffOnly", p.frequenzaObiettivoHandoffOnly);
    FlightState_WriteDouble(out, "frequenzaCenter", p.frequenzaCenter);
    FlightState_WriteBool(out, "frequenzaCenterIsfake", p.frequenzaCenterIsfake);
    FlightState_WriteText(out, "nomeFreqCenter", fixedText(p.nomeFreqCenter));
    FlightState_WriteDouble(out, "centerCandidateFreq", p.centerCandidateFreq);
    FlightState_WriteText(out, "centerCandidateName", fixedText(p.centerCandidateName));
    FlightState_WriteInt(out, "centerCandidateConfirmCount", p.centerCandidateConfirmCount);
}

void writeNavigation(std::ostream& out, const pilot& p) {
    section(out, "Navigation");
    // The phase is also in the Meta section. Both copies come from the same pilot within one
    // build, so they agree in a freshly written slot; a change to how the phase is stored has to
    // be made in both places.
    FlightState_WriteInt(out, "flightPhase", static_cast<int>(p.flightPhase));
    FlightState_WriteInt(out, "arrivalState", p.arrivalState);
    FlightState_WriteInt(out, "vNavActivated", p.vNavActivated);
    FlightState_WriteInt(out, "todReached", p.todReached);
    FlightState_WriteInt(out, "faseDiscesa", p.faseDiscesa);
    FlightState_WriteInt(out, "altezzaDiscesaFeet", p.altezzaDiscesaFeet);
    FlightState_WriteFloat(out, "headingTarget", p.headingTarget);
    FlightState_WriteFloat(out, "headingToTarget", p.headingToTarget);
    FlightState_WriteFloat(out, "headingError", p.headingError);
    FlightState_WriteInt(out, "destraSinistra", p.destraSinistra);
    FlightState_WriteText(out, "nameOfTarget", p.nameOfTarget);
    FlightState_WriteInt(out, "isOnHoldingPoint", p.isOnHoldingPoint);
    FlightState_WriteBool(out, "waypointTerminati", p.waypointTerminati);
    FlightState_WriteInt(out, "isInHolding", p.isInHolding);
    FlightState_WriteInt(out, "holdingHeading", p.holdingHeading);
    FlightState_WriteFloat(out, "holdingUntil", p.holdingUntil);
    FlightState_WriteInt(out, "wasAtManualFL", p.wasAtManualFL);
    FlightState_WriteFloat(out, "lastDistanceToActWP", p.lastDistanceToActWP);
    FlightState_WriteFloat(out, "distanzaMinimaWaypoint", p.distanzaMinimaWaypoint);
    FlightState_WriteFloat(out, "ultimaAnnuncioNuovoFix", p.ultimaAnnuncioNuovoFix);
    FlightState_WriteBool(out, "siAllontanaDalFix", p.siAllontanaDalFix);
    FlightState_WriteInt(out, "switchToNextPoint", p.switchToNextPoint);
    FlightState_WriteBool(out, "switchToNextPointFromUser", p.switchToNextPointFromUser);
    FlightState_WriteFloat(out, "ultimaVoltaInDirContraria", p.ultimaVoltaInDirContraria);
    FlightState_WriteFloat(out, "ultimaVoltaInCourse", p.ultimaVoltaInCourse);
    FlightState_WriteBool(out, "prossimoFixTrigged", p.prossimoFixTrigged);
    FlightState_WriteBool(out, "controllaAltitudine", p.controllaAltitudine);
    FlightState_WriteBool(out, "primoHeadingAnnunciato", p.primoHeadingAnnunciato);
    FlightState_WriteBool(out, "annuncioVirata", p.annuncioVirata);
    FlightState_WriteBool(out, "approachAnnunciato", p.approachAnnunciato);
    FlightState_WriteBool(out, "nuovaAltitudineAnnunciata", p.nuovaAltitudineAnnunciata);
    FlightState_WriteBool(out, "autopilotaAttivo", p.autopilotaAttivo);
}

void writeAtcState(std::ostream& out, const pilot& p) {
    section(out, "ATCState");
    FlightState_WriteBool(out, "HandoffTorreComunicato", p.HandoffTorreComunicato);
    FlightState_WriteInt(out, "targetAirportTowerInitialCallDone", p.targetAirportTowerInitialCallDone);
    FlightState_WriteInt(out, "targetAirportApproachInitialCallDone", p.targetAirportApproachInitialCallDone);
    FlightState_WriteInt(out, "informazioniDiAtterraggioComunicate", p.informazioniDiAtterraggioComunicate);
    FlightState_WriteInt(out, "informazioniDiAtterraggioComunicateOnDescent",
                         p.informazioniDiAtterraggioComunicateOnDescent);
    FlightState_WriteInt(out, "cicloMissed", p.cicloMissed);
    FlightState_WriteInt(out, "cicloFrequenzaCenter", p.cicloFrequenzaCenter);
    FlightState_WriteBool(out, "landedNotified", p.landedNotified);
    FlightState_WriteBool(out, "actualLandingRunwayDetected", p.actualLandingRunwayDetected);
    FlightState_WriteBool(out, "landedOnWrongRunway", p.landedOnWrongRunway);
    FlightState_WriteText(out, "clearedRunwayName", fixedText(p.clearedRunwayName));
    FlightState_WriteBool(out, "towerVacateMessageSent", p.towerVacateMessageSent);
    FlightState_WriteInt(out, "targetRunwayVacated", p.targetRunwayVacated);
    FlightState_WriteBool(out, "serviceTerminated", p.serviceTerminated);
    FlightState_WriteBool(out, "ifrCancelled", p.ifrCancelled);
    // This one is a plugin global, not a member of the pilot, although it sits among the pilot's
    // values. It is reduced to true or false, so a value of 2 is saved the same as 1.
    FlightState_WriteBool(out, "arrivalParkingMapDone", arrivalParkingMapDone != 0);
    FlightState_WriteText(out, "finalParkingName", p.finalParkingName);
    FlightState_WriteInt(out, "engineRunning", p.engineRunning);
    FlightState_WriteBool(out, "ilsPathCreated", p.ilsPathCreated);
    FlightState_WriteBool(out, "ilsAltitudeReached", p.ilsAltitudeReached);
    FlightState_WriteBool(out, "QuotaIntercILSAnnunciata", p.QuotaIntercILSAnnunciata);
    FlightState_WriteBool(out, "emergencyDeclared", p.emergencyDeclared);
    FlightState_WriteBool(out, "pendingILSFlash", p.pendingILSFlash);
    FlightState_WriteBool(out, "destroyMissedApproach", p.destroyMissedApproach);
    FlightState_WriteBool(out, "distruggereFinestraTower", p.distruggereFinestraTower);
    FlightState_WriteBool(out, "startedOnRunway", p.startedOnRunway);
    FlightState_WriteBool(out, "unauthorizedTakeoffDetected", p.unauthorizedTakeoffDetected);
    FlightState_WriteInt(out, "isAcfLinedUp", p.isAcfLinedUp);
    FlightState_WriteBool(out, "isRunwayChange", p.isRunwayChange);
    FlightState_WriteInt(out, "lastAnnouncedTargetAlt", p.lastAnnouncedTargetAlt);
    FlightState_WriteInt(out, "belowAbove", p.belowAbove);
    FlightState_WriteInt(out, "currentCrossingIndex", p.currentCrossingIndex);
    FlightState_WriteInt(out, "preferedDepRwyID", p.preferedDepRwyID);
    FlightState_WriteInt(out, "preferedArrRwyID", p.preferedArrRwyID);
}

// Takes no pilot because these values live in plugin-wide variables. A restore of the pilot alone
// would miss them, which is why they have a section of their own.
void writeGlobals(std::ostream& out) {
    section(out, "Globals");
    FlightState_WriteBool(out, "flightStatsIsActive", flightStatsIsActive);
    FlightState_WriteInt(out, "pluginEnabled", pluginEnabled);
    FlightState_WriteBool(out, "manualParkingSelection", manualParkingSelection);
    FlightState_WriteBool(out, "manualRunwaySelection", manualRunwaySelection);
    FlightState_WriteInt(out, "lookForSID", lookForSID);
    FlightState_WriteInt(out, "lookForSTAR", lookForSTAR);
    FlightState_WriteInt(out, "manualChooseSTAR", manualChooseSTAR);
    FlightState_WriteInt(out, "isDeparting", isDeparting);
}

void writeSidStar(std::ostream& out, const pilot& p) {
    section(out, "SIDSTAR");
    FlightState_WriteBool(out, "sidSelezionata", p.sidSelezionata);
    FlightState_WriteBool(out, "starSelezionata", p.starSelezionata);
    FlightState_WriteBool(out, "sidFiled", p.sidFiled);
    FlightState_WriteBool(out, "starFiled", p.starFiled);
    FlightState_WriteInt(out, "selectedSID", p.selectedSID);
    FlightState_WriteInt(out, "selectedSTAR", p.selectedSTAR);
    FlightState_WriteInt(out, "numeroDiSidTrovate", p.numeroDiSidTrovate);
    FlightState_WriteInt(out, "numeroDiStarTrovate", p.numeroDiStarTrovate);
    FlightState_WriteBool(out, "realSTARS", p.realSTARS);
    // The index alone is not enough: the restore reads the airports again and finds the procedures
    // by name. With selectedSID at 2 in a list of five, the third entry's name is written; with -1
    // the key is written with an empty name.
    FlightState_WriteText(out, "sidName", procedureName(p.sids, p.selectedSID));
    FlightState_WriteText(out, "starName", procedureName(p.stars, p.selectedSTAR));
}

// These figures are the pilot's latest results, taken over without being worked out again, and
// kept as doubles except for the category and the mountain flag.
void writeDescent(std::ostream& out, const pilot& p) {
    section(out, "Descent");
    FlightState_WriteInt(out, "category", p.category);
    FlightState_WriteDouble(out, "todDistanceNm", p.todDistanceNm);
    FlightState_WriteDouble(out, "todAltitudeFt", p.todAltitudeFt);
    FlightState_WriteDouble(out, "targetAltitudeFt", p.targetAltitudeFt);
    FlightState_WriteDouble(out, "approachAltitudeFt", p.approachAltitudeFt);
    FlightState_WriteDouble(out, "savedCruiseAlt", p.savedCruiseAlt);
    FlightState_WriteDouble(out, "distRemainingNm", p.distRemainingNm);
    FlightState_WriteDouble(out, "effectiveDescentRate", p.effectiveDescentRate);
    FlightState_WriteDouble(out, "terrainMaxAheadFt", p.terrainMaxAheadFt);
    FlightState_WriteDouble(out, "terrainSafeAltitudeFt", p.terrainSafeAltitudeFt);
    FlightState_WriteBool(out, "terrainIsMountainous", p.terrainIsMountainous);
    FlightState_WriteDouble(out, "windComponentKt", p.windComponentKt);
}

// The weather deviation under way (the developer's storm is not part of the flight).
void writeWeatherDeviation(std::ostream& out, const pilot& p, float now) {
    // Here now is the simulator's elapsed time in seconds, not the calendar time that writeMeta
    // gets under the same name. It serves only the quiet time at the end: quietUntil 500 at now
    // 380 saves 120 seconds, and a quietUntil already reached saves 0, never a negative number.
    const WeatherDeviationState& w = p.weatherDeviation;
    section(out, "WeatherDeviation");
    FlightState_WriteBool(out, "advisoryGiven", w.advisoryGiven);
    FlightState_WriteBool(out, "choicePending", w.choicePending);
    FlightState_WriteBool(out, "deviating", w.deviating);
    FlightState_WriteBool(out, "resumeQueued", w.resumeQueued);
    FlightState_WriteBool(out, "resumed", w.resumed);
    FlightState_WriteInt(out, "wxFixIndex", w.wxFixIndex);
    FlightState_WriteInt(out, "rejoinIndex", w.rejoinIndex);
    FlightState_WriteInt(out, "deviationSide", w.deviationSide);
    FlightState_WriteInt(out, "advisoryCount", w.advisoryCount);
    // Both fixes are saved by name as well as by the index written above, so an index can be
    // checked against the plan entry it is meant to point at.
    FlightState_WriteText(out, "wxFixName", fixedText(w.wxFixName));
    FlightState_WriteText(out, "rejoinFixName", fixedText(w.rejoinFixName));
    FlightState_WriteDouble(out, "cellLat", w.cellLat);
    FlightState_WriteDouble(out, "cellLon", w.cellLon);
    FlightState_WriteDouble(out, "deviationPointLat", w.deviationPointLat);
    FlightState_WriteDouble(out, "deviationPointLon", w.deviationPointLon);
    FlightState_WriteDouble(out, "rejoinLat", w.rejoinLat);
    FlightState_WriteDouble(out, "rejoinLon", w.rejoinLon);
    FlightState_WriteFloat(out, "cellDistanceNm", w.cellDistanceNm);
    FlightState_WriteFloat(out, "cellBearing", w.cellBearing);
    FlightState_WriteFloat(out, "cellRadiusNm", w.cellRadiusNm);
    FlightState_WriteFloat(out, "cellSeverity", w.cellSeverity);
    // The look-ahead's quiet time left, in seconds: the simulator's clock restarts.
    FlightState_WriteFloat(out, "quietSeconds", w.quietUntil > now ? w.quietUntil - now : 0.0f);
}

// The radio-log lines worth keeping: not an action entry, no readback buttons, more than
// one character; numbered by the lines written.
void writeRadioLog(std::ostream& out) {
    section(out, "RadioLog");
    // Counts the lines kept, not the entries looked at, so the key numbers have no gaps. A log of
    // line, action entry, line gives rl_0 and rl_1 and a count of 2.
    int written = 0;
    char key[64];
    for (const DialogueEntry& e : outputDialogues) {
        // The size is in bytes, so empty and one-byte texts are dropped. The skip comes before any
        // key is written and leaves the number unused for the next entry that is kept.
        if (e.isActionEntry || e.hasReadbackButtons || e.text.size() <= 1) continue;
        std::snprintf(key, sizeof key, "rl_%d_text", written);
        FlightState_WriteText(out, key, e.text);
        std::snprintf(key, sizeof key, "rl_%d_r", written);
        FlightState_WriteFloat(out, key, e.r);
        std::snprintf(key, sizeof key, "rl_%d_g", written);
        FlightState_WriteFloat(out, key, e.g);
        std::snprintf(key, sizeof key, "rl_%d_b", written);
        FlightState_WriteFloat(out, key, e.b);
        std::snprintf(key, sizeof key, "rl_%d_prefLen", written);
        FlightState_WriteInt(out, key, e.prefLen);
        ++written;
    }
    // Written last because the number of kept lines is known only after the loop; a log with
    // nothing worth keeping still gets its section, with a count of 0.
    FlightState_WriteInt(out, "count", written);
}

}  // namespace

const char* FlightState_PhaseName(int phase) {
    // The position in this table is the phase number: 0 is Departure, 2 is Enroute, 5 is Arrival.
    // A reordering of the phases has to be repeated here. The strings are static, so the returned
    // pointer stays valid for good.
    static const char* const kNames[] = {"Departure", "Airborne", "Enroute", "Approach", "Landing", "Arrival"};
    // The limit 6 is the length of kNames written out by hand; the two must change together.
    // Numbers outside the table, such as -1 or 6, give "?" instead of a read past its end, so
    // callers can pass any int.
    return phase >= 0 && phase < 6 ? kNames[phase] : "?";
}

// Builds the one-line label of a slot: route, planned level and phase, then local time, parted by
// middle dots, as in "LIRF → EGLL · FL350 Enroute · 05 Jan 14:30". It reads pilotObj at the moment
// of the call, so the label fits the saved flight only when made together with the slot text.
std::string FlightState_Summary(std::time_t now) {
    const pilot& p = pilotObj;
    char route[64];
    // These point into the strings of pilotObj and are good only while those stay unchanged, which
    // holds within this function.
    const char* dep = p.depICAO.c_str();
    const char* arr = p.arrICAO.c_str();
    // The cases run from most to least known: both airports, departure alone, arrival alone with
    // "?" in front, then the flight's name, and at last the word "Snapshot". The route is
    // therefore never empty. A text longer than 63 bytes is cut by snprintf.
    if (!p.depICAO.empty() && !p.arrICAO.empty())
        std::snprintf(route, sizeof route, "%s \xE2\x86\x92 %s", dep, arr);
    else if (!p.depICAO.empty())
        std::snprintf(route, sizeof route, "%s", dep);
    else if (!p.arrICAO.empty())
        std::snprintf(route, sizeof route, "? \xE2\x86\x92 %s", arr);
    else if (p.nomeVolo[0] != '\0')
        std::snprintf(route, sizeof route, "%s", fixedText(p.nomeVolo).c_str());
    else
        std::snprintf(route, sizeof route, "Snapshot");

    // Starts empty so that a failed localtime_r leaves an empty time in the label. When strftime
    // returns 0 the buffer's content is undefined, hence the reset to empty after it.
    char when[64] = "";
    struct tm local;
    if (localtime_r(&now, &local) != nullptr && std::strftime(when, sizeof when, "%d %b %H:%M", &local) == 0)
        when[0] = '\0';

    char summary[128];
    // The route takes at most 63 bytes. With two separators of 4 bytes, "FL350", a space,
    // "Departure" and a 12-byte time the line comes to 98 bytes, inside the 128.
    std::snprintf(summary, sizeof summary, "%s \xC2\xB7 FL%d %s \xC2\xB7 %s", route, p.plannedFL,
                  FlightState_PhaseName(static_cast<int>(p.flightPhase)), when);
    return summary;
}

// The name parameter is the section, not the runway's own name, which is a key inside it. The
// three runways share the same keys and differ only by section, so a new key here needs its
// counterpart in FlightState_ReadRunway.
void FlightState_WriteRunway(std::ostream& out, const char* name, const pilot::runwayInfo& runway) {
    section(out, name);
    FlightState_WriteInt(out, "id", runway.id);
    FlightState_WriteText(out, "name", fixedText(runway.name));
    FlightState_WriteFloat(out, "lat", runway.lat);
    FlightState_WriteFloat(out, "lon", runway.lon);
    FlightState_WriteFloat(out, "heightft", runway.heightft);
    FlightState_WriteInt(out, "orderID", runway.orderID);
    FlightState_WriteInt(out, "landingType", runway.landingType);
    FlightState_WriteFloat(out, "thresholdMeters", runway.thresholdMeters);
    FlightState_WriteFloat(out, "heading", runway.heading);
    FlightState_WriteInt(out, "ilsFrequency", runway.ilsFrequency);
    FlightState_WriteFloat(out, "ilsCourse", runway.ilsCourse);
}

// Serves both the active plan and its backup, told apart by the section name. Entries are numbered
// from 0 in plan order, and the number is part of the key: the second entry's latitude is
// wp_1_lat.
void FlightState_WritePlan(std::ostream& out, const char* name, const std::vector<pilot::flightPlanLoc>& plan) {
    section(out, name);
    // The count can stand first because no entry is skipped, unlike in the radio log. It is the
    // plan's full size, while the reader keeps at most kFlightStateMaxPlanEntries; an empty plan
    // gives a section with only a count of 0.
    FlightState_WriteInt(out, "count", static_cast<int>(plan.size()));
    char key[64];
    int i = 0;
    for (const pilot::flightPlanLoc& e : plan) {
        std::snprintf(key, sizeof key, "wp_%d_name", i);
        FlightState_WriteText(out, key, e.name);
        std::snprintf(key, sizeof key, "wp_%d_lat", i);
        FlightState_WriteFloat(out, key, e.lat);
        std::snprintf(key, sizeof key, "wp_%d_lon", i);
        FlightState_WriteFloat(out, key, e.lon);
        std::snprintf(key, sizeof key, "wp_%d_order", i);
        FlightState_WriteInt(out, key, e.order);
        std::snprintf(key, sizeof key, "wp_%d_fl", i);
        FlightState_WriteInt(out, key, e.fl);
        std::snprintf(key, sizeof key, "wp_%d_flSrc", i);
        FlightState_WriteInt(out, key, e.flSrc);
        std::snprintf(key, sizeof key, "wp_%d_rest", i);
        FlightState_WriteInt(out, key, e.rest);
        std::snprintf(key, sizeof key, "wp_%d_restT", i);
        // Saved as a number, not as a character: 'A' is written as 65. Plain char is signed on
        // some platforms and unsigned on others; going through signed char makes the byte 0xFF
        // come out as -1 on both, so a snapshot reads the same across them. spdT below is handled
        // alike.
        FlightState_WriteInt(out, key, static_cast<int>(static_cast<signed char>(e.restT)));
        std::snprintf(key, sizeof key, "wp_%d_spd", i);
        FlightState_WriteInt(out, key, e.spd);
        std::snprintf(key, sizeof key, "wp_%d_spdT", i);
        FlightState_WriteInt(out, key, static_cast<int>(static_cast<signed char>(e.spdT)));
        std::snprintf(key, sizeof key, "wp_%d_flags", i);
        FlightState_WriteInt(out, key, e.flags);
        std::snprintf(key, sizeof key, "wp_%d_nav", i);
        FlightState_WriteInt(out, key, e.nav);
        std::snprintf(key, sizeof key, "wp_%d_forced", i);
        FlightState_WriteBool(out, key, e.forced);
        ++i;
    }
}

// Only builds the text and touches no file. It reads the live pilot by reference, so the slot
// shows one moment as long as nothing changes the flight during the call. It also calls the
// simulator's SDK and therefore belongs on the main thread.
std::string FlightState_BuildSlotText(const char* customName, std::time_t now) {
    const pilot& p = pilotObj;
    // A null name counts as an empty one. The cut is made here as well as in FlightState_Save, so
    // a direct caller gets the same limit.
    const std::string name = FlightState_CutUtf8(customName ? customName : "", kCustomNameBytes);
    std::ostringstream out;
    // The leading semicolon makes this an ini comment, placed ahead of the first section header.
    // The time is widened to 64 bits so that it prints the same whatever the size of time_t.
    out << "; FlightState checkpoint \xE2\x80\x94 generated " << static_cast<int64_t>(now) << "\n";
    // Each writer opens its own section, so keys such as lat, heading and flightPhase can occur in
    // several of them without clashing. A new writer must do the same, or its keys would fall into
    // the section before it.
    writeMeta(out, p, name, now);
    writePosition(out, p);
    writeFlightData(out, p);
    writeClearances(out, p);
    writeFrequencies(out, p);
    writeNavigation(out, p);
    writeAtcState(out, p);
    writeGlobals(out);
    writeSidStar(out, p);
    writeDescent(out, p);
    // The deviation needs the simulator's clock, which its quietUntil is compared with; the
    // calendar time in now would make the remaining time meaningless.
    writeWeatherDeviation(out, p, XPLMGetElapsedTime());
    FlightState_WriteRunway(out, "RunwayDeparture", p.RunwayDeparture);
    FlightState_WriteRunway(out, "RunwayArrival", p.RunwayArrival);
    FlightState_WriteRunway(out, "RunwayParking", p.RunwayParking);
    FlightState_WritePlan(out, "FlightPlan", p.FlightPlan);
    FlightState_WritePlan(out, "FlightPlanBackup", p.FlightPlanBackup);
    writeRadioLog(out);
    return out.str();
}

void FlightState_Save(int slot, const char* customName, FlightStateJobDone then) {
    // A slot out of range ends the call silently: no message is shown and then is not called, so a
    // caller must not wait for it in that case.
    if (slot < 0 || slot >= kFlightStateSlotCount) return;
    // Read once and used for both the row and the slot text. Two readings could fall on either
    // side of a minute and give the row another time than the file's summary.
    const std::time_t now = std::time(nullptr);
    FlightStateRow row;
    // The row repeats the name and summary that the slot text holds in its Meta section, made from
    // the same inputs.
    row.customName = FlightState_CutUtf8(customName ? customName : "", kCustomNameBytes);
    row.summary = FlightState_Summary(now);
    const pilot& p = pilotObj;
    char saved[256];
    std::snprintf(saved, sizeof saved, "State saved to slot %d (%s \xE2\x86\x92 %s FL%d %s)", slot, p.depICAO.c_str(),
                  p.arrICAO.c_str(), p.plannedFL, FlightState_PhaseName(static_cast<int>(p.flightPhase)));
    // The message is the flight's as it was saved, shown when the file is written.
    const std::string savedMessage = saved;
    // The slot text is built while the arguments are evaluated, before the job is handed over, so
    // later changes to the flight do not reach the file. The callback holds its own copies of
    // savedMessage and then, since the locals of this function may be gone when it runs.
    FlightState_WriteSlotLater(
        slot, FlightState_BuildSlotText(customName, now), row, [savedMessage, then](FlightStateJobResult& r) {
            char message[256];
            // Failure is tested first, so the other two branches can rely on the slot having been
            // written. The second is also a success and differs only in telling where the
            // unreadable older file went.
            if (!r.written) {
                std::snprintf(message, sizeof message, "Save failed: %s", r.error.c_str());
                PrintError(kTag, message);
                FlashOSD(message, 5.0f);
            } else if (!r.keptAs.empty()) {
                // Told once: from now on the file decodes again.
                const std::size_t slash = r.keptAs.find_last_of("/\\");
                // Only the file name is shown, not the folders. For "a/b/old.ini" the last slash
                // is at 3 and the text starts at 4, "old.ini"; with no slash the offset is 0 and
                // the whole string is used.
                std::snprintf(message, sizeof message,
                              "%s; the old snapshot file could not be read and is kept as %s", savedMessage.c_str(),
                              r.keptAs.c_str() + (slash == std::string::npos ? 0 : slash + 1));
                PrintDebug(kTag, message);
                FlashOSD(message, 10.0f);
            } else {
                PrintDebug(kTag, savedMessage.c_str());
                FlashOSD(savedMessage.c_str(), 5.0f);
            }
            // Called after the message in each of the three outcomes, failure included, so the
            // caller has to look at r.written before treating the slot as saved. An empty then is
            // allowed.
            if (then) then(r);
        });
}
