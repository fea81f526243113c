#include "snapshots/FlightStateRestore.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMPlanes.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "airport/AptDatIndex.h"
#include "airport/RouteGeometry.h"
#include "atc/DialogReconciler.h"
#include "atc/GroundApprovals.h"
#include "base/DataRefs.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "snapshots/FlightStateFile.h"
#include "windows/RunwayDialogs.h"

bool flightStateRestoreInProgress = false;
int pendingRestoreSlot = -1;

namespace {

constexpr const char* kTag = "FlightState";
constexpr double kFeetPerMetre = 3.28084;
constexpr int kEngineCount = 8;

void (*resetHook)() = nullptr;

// The load the restore's own teleport makes the simulator do: armed before the teleport,
// ended by the airport-loaded message or after kFlightStateLoadWindowSeconds of simulator
// time.
struct TeleportLoad {
    bool armed = false;
    float until = 0.0f;
    bool stopEngines = false;  // the snapshot's engines were off
};
TeleportLoad teleportLoad;

void stopEngines() {
    if (!acfEngineStartedRef) return;
    const int zeros[kEngineCount] = {};
    XPLMSetDatavi(acfEngineStartedRef, const_cast<int*>(zeros), 0, kEngineCount);
}

void endLoadWindowWhenDue() {
    if (teleportLoad.armed && XPLMGetElapsedTime() > teleportLoad.until) teleportLoad.armed = false;
}

using Ini = FlightStateIni;

int getInt(const Ini& ini, const char* section, const char* key, int fallback = 0) {
    return FlightState_GetInt(ini, section, key, fallback);
}
float getFloat(const Ini& ini, const char* section, const char* key, float fallback = 0.0f) {
    return FlightState_GetFloat(ini, section, key, fallback);
}
double getDouble(const Ini& ini, const char* section, const char* key) {
    return FlightState_GetDouble(ini, section, key);
}
bool getBool(const Ini& ini, const char* section, const char* key, bool fallback = false) {
    return FlightState_GetBool(ini, section, key, fallback);
}
std::string getString(const Ini& ini, const char* section, const char* key) {
    return FlightState_GetString(ini, section, key);
}
int16_t getShort(const Ini& ini, const char* section, const char* key) {
    const int v = getInt(ini, section, key);
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}
char getChar(const Ini& ini, const char* section, const char* key) {
    return static_cast<char>(static_cast<signed char>(getInt(ini, section, key) & 0xFF));
}

// The numbers n of the keys "<prefix><n>_..." the section holds, below limit, in order: a
// hand-edited count reads only the entries that are there, whatever it says.
std::set<int> presentEntries(const Ini& ini, const char* section, const char* prefix, int limit) {
    std::set<int> found;
    const auto s = ini.find(section);
    if (s == ini.end()) return found;
    const std::size_t len = std::strlen(prefix);
    for (auto it = s->second.lower_bound(prefix); it != s->second.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, len, prefix) != 0) break;
        long long n = 0;
        std::size_t i = len;
        for (; i < key.size() && key[i] >= '0' && key[i] <= '9' && n < limit; ++i) n = n * 10 + (key[i] - '0');
        if (i > len && i < key.size() && key[i] == '_' && n < limit) found.insert(static_cast<int>(n));
    }
    return found;
}

bool readAirport(Parser& model, const std::string& ident, float magVar) {
    const auto found = IcaoMap.find(ident);
    if (found == IcaoMap.end()) return false;
    model.readAptDat(ident, found->second.path, found->second.offset, magVar);
    return true;
}

void readFlightData(const Ini& ini, pilot& p) {
    const char* s = "FlightData";
    p.plannedFL = getInt(ini, s, "plannedFL");
    p.clearedFL = getInt(ini, s, "clearedFL");
    p.actualFlightPlanIndex = getInt(ini, s, "actualFlightPlanIndex");
    p.tdDistance = getInt(ini, s, "tdDistance");
    p.arrAirportHeightFt = getFloat(ini, s, "arrAirportHeightFt");
    p.temperatureErrorMeters = getFloat(ini, s, "temperatureErrorMeters");
    p.distanzaDestinazioneTotale = getInt(ini, s, "distanzaDestinazioneTotale", -1);
    p.distanzaDestinazioneLinear = getFloat(ini, s, "distanzaDestinazioneLinear", -1.0f);
    p.pianoDiVolo = getString(ini, s, "pianoDiVolo");
    p.vfrFlight = getBool(ini, s, "vfrFlight");
    p.ostacoloMassimoFt = getInt(ini, s, "ostacoloMassimoFt");
    p.needPushBack = getInt(ini, s, "needPushBack");
    p.parteDaGate = getInt(ini, s, "parteDaGate");
    p.orarioDiDecollo = getFloat(ini, s, "orarioDiDecollo");
    p.massimaVelRaggiunta = getInt(ini, s, "massimaVelRaggiunta");
    p.LatDestino = getFloat(ini, s, "LatDestino");
    p.LonDestino = getFloat(ini, s, "LonDestino");
    p.vertDiff = getInt(ini, s, "vertDiff");
}

void readPosition(const Ini& ini, pilot& p) {
    const char* s = "Position";
    p.lat = getDouble(ini, s, "lat");
    p.lon = getDouble(ini, s, "lon");
    p.alt = getFloat(ini, s, "alt");
    p.agl = getFloat(ini, s, "agl");
    p.heading = getFloat(ini, s, "heading");
    p.speed = getFloat(ini, s, "speed");
    p.trueAirSpeed = getFloat(ini, s, "trueAirSpeed");
    p.vSpeed = getFloat(ini, s, "vSpeed");
    p.kias = getFloat(ini, s, "kias");
    p.onGround = getInt(ini, s, "onGround");
    p.magneticVariation = getFloat(ini, s, "magneticVariation");
    p.roll = getFloat(ini, s, "roll");
    p.groundTrack = getFloat(ini, s, "groundTrack");
    p.actualNick = getFloat(ini, s, "actualNick");
}

void readClearances(const Ini& ini, pilot& p) {
    const char* s = "Clearances";
    p.isIFRCleared = getInt(ini, s, "isIFRCleared");
    p.isIFRRequested = getInt(ini, s, "isIFRRequested");
    p.isFPFiled = getInt(ini, s, "isFPFiled");
    char line[256];
    std::snprintf(line, sizeof line, "RESTORE CHECK: isIFRCleared=%d isFPFiled=%d (from INI: %s)", p.isIFRCleared,
                  p.isFPFiled, getString(ini, s, "isIFRCleared").c_str());
    PrintDebug(kTag, line);
    p.isPBApproved = getInt(ini, s, "isPBApproved");
    p.isPushedBack = getInt(ini, s, "isPushedBack");
    p.isEngStartApproved = getInt(ini, s, "isEngStartApproved");
    p.isTaxiingApproved = getInt(ini, s, "isTaxiingApproved");
    p.clearedToTakeOff = getInt(ini, s, "clearedToTakeOff");
    p.clearedToLand = getInt(ini, s, "clearedToLand");
    p.clearanceRequestedOnGround = getInt(ini, s, "clearanceRequestedOnGround");
    p.squawk = getInt(ini, s, "squawk");
    CopyText(p.departureRunway, getString(ini, s, "departureRunway"));
    p.clearedSID = getString(ini, s, "clearedSID");
    p.isRadioBusy = getInt(ini, s, "isRadioBusy");
}

void readFrequencies(const Ini& ini, pilot& p) {
    const char* s = "Frequencies";
    p.actualFrequency = getDouble(ini, s, "actualFrequency");
    p.actualFrequencyName = getString(ini, s, "actualFrequencyName");
    p.nextFrequencyName = getString(ini, s, "nextFrequencyName");
    p.handOffTo = getString(ini, s, "handOffTo");
    p.frequenzaObiettivo = getDouble(ini, s, "frequenzaObiettivo");
    p.frequenzaObiettivoHandoffOnly = getDouble(ini, s, "frequenzaObiettivoHandoffOnly");
    p.frequenzaCenter = getDouble(ini, s, "frequenzaCenter");
    p.frequenzaCenterIsfake = getBool(ini, s, "frequenzaCenterIsfake");
    CopyText(p.nomeFreqCenter, getString(ini, s, "nomeFreqCenter"));
    p.centerCandidateFreq = getDouble(ini, s, "centerCandidateFreq");
    CopyText(p.centerCandidateName, getString(ini, s, "centerCandidateName"));
    p.centerCandidateConfirmCount = getInt(ini, s, "centerCandidateConfirmCount");
}

void readNavigation(const Ini& ini, pilot& p) {
    const char* s = "Navigation";
    const int phase = getInt(ini, s, "flightPhase");
    p.flightPhase = phase >= 0 && phase <= 5 ? static_cast<FlightPhase>(phase) : FlightPhase::Departure;
    p.arrivalState = getInt(ini, s, "arrivalState");
    p.vNavActivated = getInt(ini, s, "vNavActivated");
    p.todReached = getInt(ini, s, "todReached");
    p.faseDiscesa = getInt(ini, s, "faseDiscesa");
    p.altezzaDiscesaFeet = getInt(ini, s, "altezzaDiscesaFeet");
    p.headingTarget = getFloat(ini, s, "headingTarget");
    p.headingToTarget = getFloat(ini, s, "headingToTarget");
    p.headingError = getFloat(ini, s, "headingError");
    p.destraSinistra = getInt(ini, s, "destraSinistra");
    p.nameOfTarget = getString(ini, s, "nameOfTarget");
    p.isOnHoldingPoint = getInt(ini, s, "isOnHoldingPoint");
    p.waypointTerminati = getBool(ini, s, "waypointTerminati");
    p.isInHolding = getInt(ini, s, "isInHolding");
    p.holdingHeading = getInt(ini, s, "holdingHeading");
    p.holdingUntil = getFloat(ini, s, "holdingUntil");
    p.wasAtManualFL = getInt(ini, s, "wasAtManualFL");
    p.lastDistanceToActWP = getFloat(ini, s, "lastDistanceToActWP");
    p.distanzaMinimaWaypoint = getFloat(ini, s, "distanzaMinimaWaypoint");
    p.ultimaAnnuncioNuovoFix = getFloat(ini, s, "ultimaAnnuncioNuovoFix");
    p.siAllontanaDalFix = getBool(ini, s, "siAllontanaDalFix");
    p.switchToNextPoint = getInt(ini, s, "switchToNextPoint");
    p.switchToNextPointFromUser = getBool(ini, s, "switchToNextPointFromUser");
    p.ultimaVoltaInDirContraria = getFloat(ini, s, "ultimaVoltaInDirContraria");
    p.ultimaVoltaInCourse = getFloat(ini, s, "ultimaVoltaInCourse");
    p.prossimoFixTrigged = getBool(ini, s, "prossimoFixTrigged");
    p.controllaAltitudine = getBool(ini, s, "controllaAltitudine");
    p.primoHeadingAnnunciato = getBool(ini, s, "primoHeadingAnnunciato");
    p.annuncioVirata = getBool(ini, s, "annuncioVirata");
    p.approachAnnunciato = getBool(ini, s, "approachAnnunciato");
    p.nuovaAltitudineAnnunciata = getBool(ini, s, "nuovaAltitudineAnnunciata");
    p.autopilotaAttivo = getBool(ini, s, "autopilotaAttivo");
}

void readAtcState(const Ini& ini, pilot& p) {
    const char* s = "ATCState";
    p.HandoffTorreComunicato = getBool(ini, s, "HandoffTorreComunicato");
    p.targetAirportTowerInitialCallDone = getInt(ini, s, "targetAirportTowerInitialCallDone");
    p.targetAirportApproachInitialCallDone = getInt(ini, s, "targetAirportApproachInitialCallDone");
    p.informazioniDiAtterraggioComunicate = getInt(ini, s, "informazioniDiAtterraggioComunicate");
    p.informazioniDiAtterraggioComunicateOnDescent = getInt(ini, s, "informazioniDiAtterraggioComunicateOnDescent");
    p.cicloMissed = getInt(ini, s, "cicloMissed");
    p.cicloFrequenzaCenter = getInt(ini, s, "cicloFrequenzaCenter");
    p.landedNotified = getBool(ini, s, "landedNotified");
    p.actualLandingRunwayDetected = getBool(ini, s, "actualLandingRunwayDetected");
    p.landedOnWrongRunway = getBool(ini, s, "landedOnWrongRunway");
    CopyText(p.clearedRunwayName, getString(ini, s, "clearedRunwayName"));
    p.towerVacateMessageSent = getBool(ini, s, "towerVacateMessageSent");
    p.targetRunwayVacated = getInt(ini, s, "targetRunwayVacated");
    p.serviceTerminated = getBool(ini, s, "serviceTerminated");
    p.ifrCancelled = getBool(ini, s, "ifrCancelled");
    arrivalParkingMapDone = getBool(ini, s, "arrivalParkingMapDone") ? 1 : 0;
    p.finalParkingName = getString(ini, s, "finalParkingName");
    p.engineRunning = getInt(ini, s, "engineRunning");
    p.ilsPathCreated = getBool(ini, s, "ilsPathCreated");
    p.ilsAltitudeReached = getBool(ini, s, "ilsAltitudeReached");
    p.QuotaIntercILSAnnunciata = getBool(ini, s, "QuotaIntercILSAnnunciata");
    p.emergencyDeclared = getBool(ini, s, "emergencyDeclared");
    p.pendingILSFlash = getBool(ini, s, "pendingILSFlash");
    p.destroyMissedApproach = getBool(ini, s, "destroyMissedApproach");
    p.distruggereFinestraTower = getBool(ini, s, "distruggereFinestraTower");
    p.startedOnRunway = getBool(ini, s, "startedOnRunway");
    p.unauthorizedTakeoffDetected = getBool(ini, s, "unauthorizedTakeoffDetected");
    p.isAcfLinedUp = getInt(ini, s, "isAcfLinedUp");
    p.isRunwayChange = getBool(ini, s, "isRunwayChange");
    p.lastAnnouncedTargetAlt = getInt(ini, s, "lastAnnouncedTargetAlt");
    p.belowAbove = getInt(ini, s, "belowAbove");
    p.currentCrossingIndex = getInt(ini, s, "currentCrossingIndex", -1);
    p.preferedDepRwyID = getInt(ini, s, "preferedDepRwyID");
    p.preferedArrRwyID = getInt(ini, s, "preferedArrRwyID");
}

void readGlobals(const Ini& ini) {
    const char* s = "Globals";
    flightStatsIsActive = getBool(ini, s, "flightStatsIsActive");
    pluginEnabled = getInt(ini, s, "pluginEnabled", 1);
    manualParkingSelection = getBool(ini, s, "manualParkingSelection", true);
    manualRunwaySelection = getBool(ini, s, "manualRunwaySelection", true);
    lookForSID = getInt(ini, s, "lookForSID", 1);
    lookForSTAR = getInt(ini, s, "lookForSTAR", 1);
    manualChooseSTAR = getInt(ini, s, "manualChooseSTAR");
    isDeparting = getInt(ini, s, "isDeparting");
}

void readSidStar(const Ini& ini, pilot& p) {
    const char* s = "SIDSTAR";
    p.sidSelezionata = getBool(ini, s, "sidSelezionata");
    p.starSelezionata = getBool(ini, s, "starSelezionata");
    p.sidFiled = getBool(ini, s, "sidFiled");
    p.starFiled = getBool(ini, s, "starFiled");
    p.selectedSID = getShort(ini, s, "selectedSID");
    p.selectedSTAR = getShort(ini, s, "selectedSTAR");
    p.numeroDiSidTrovate = getShort(ini, s, "numeroDiSidTrovate");
    p.numeroDiStarTrovate = getShort(ini, s, "numeroDiStarTrovate");
    p.realSTARS = getBool(ini, s, "realSTARS");
}

void readDescent(const Ini& ini, pilot& p) {
    const char* s = "Descent";
    p.category = getInt(ini, s, "category");
    p.todDistanceNm = getDouble(ini, s, "todDistanceNm");
    p.todAltitudeFt = getDouble(ini, s, "todAltitudeFt");
    p.targetAltitudeFt = getDouble(ini, s, "targetAltitudeFt");
    p.approachAltitudeFt = getDouble(ini, s, "approachAltitudeFt");
    p.savedCruiseAlt = getDouble(ini, s, "savedCruiseAlt");
    p.distRemainingNm = getDouble(ini, s, "distRemainingNm");
    p.effectiveDescentRate = getDouble(ini, s, "effectiveDescentRate");
    p.terrainMaxAheadFt = getDouble(ini, s, "terrainMaxAheadFt");
    p.terrainSafeAltitudeFt = getDouble(ini, s, "terrainSafeAltitudeFt");
    p.terrainIsMountainous = getBool(ini, s, "terrainIsMountainous");
    p.windComponentKt = getDouble(ini, s, "windComponentKt");
}

// The index of the procedure named name in the list (0 when it is not there); without a
// name, the kept index while it lies in the list, else 0.
int16_t chooseProcedure(const std::vector<pilot::sid>& list, const std::string& name, int16_t kept) {
    if (list.empty()) return 0;
    if (!name.empty()) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name) return static_cast<int16_t>(i);
        return 0;
    }
    return kept >= 0 && static_cast<std::size_t>(kept) < list.size() ? kept : 0;
}

int16_t listSize(std::size_t n) { return static_cast<int16_t>(n > 32767 ? 32767 : n); }

void readProcedures(const Ini& ini, pilot& p) {
    const std::string sidName = getString(ini, "SIDSTAR", "sidName");
    const std::string starName = getString(ini, "SIDSTAR", "starName");
    const int16_t keptSid = p.selectedSID, keptStar = p.selectedSTAR;
    const bool sidChosen = p.sidSelezionata, starChosen = p.starSelezionata;
    if (!p.depICAO.empty() && p.departureRunway[0] != '\0') searchSID11(p.depICAO, p.departureRunway, &p, true);
    if (!p.arrICAO.empty() && p.RunwayArrival.name[0] != '\0') searchSTAR11(p.arrICAO, p.RunwayArrival.name, &p, true);
    p.selectedSID = chooseProcedure(p.sids, sidName, keptSid);
    p.selectedSTAR = chooseProcedure(p.stars, starName, keptStar);
    p.numeroDiSidTrovate = listSize(p.sids.size());
    p.numeroDiStarTrovate = listSize(p.stars.size());
    p.sidSelezionata = sidChosen;
    p.starSelezionata = starChosen;
    LogDebug(kTag, "STEP5b: sids=%zu(sel=%d name='%s') stars=%zu(sel=%d name='%s')", p.sids.size(), p.selectedSID,
             sidName.c_str(), p.stars.size(), p.selectedSTAR, starName.c_str());
}

// Moves the aircraft to the saved place unless it already stands there; the engines stop
// when the snapshot's were off.
void teleport(const pilot& p) {
    PrintDebug(kTag, "STEP7: PRE-teleport");
    if (AircrafLatRef && AircrafLonRef) {
        const double lat = XPLMGetDatad(AircrafLatRef);
        const double lon = XPLMGetDatad(AircrafLonRef);
        const double dLat = 60.0 * (p.lat - lat);
        const double dLon = 60.0 * (p.lon - lon) * std::cos(lat * geo::kDegToRad);
        const double dist = std::sqrt(dLat * dLat + dLon * dLon);
        const double altDiff =
            acfHightRef ? std::fabs(static_cast<double>(p.alt) - XPLMGetDatad(acfHightRef) * kFeetPerMetre) : 0.0;
        char line[192];
        if (dist < 0.1 && altDiff < 100.0) {
            std::snprintf(line, sizeof line,
                          "STEP7: SKIP teleport \xE2\x80\x94 already at saved position (dist=%.2fnm altDiff=%.0fft)",
                          dist, altDiff);
            PrintDebug(kTag, line);
            PrintDebug(kTag, "STEP7: POST-teleport");
            return;
        }
        std::snprintf(line, sizeof line, "STEP7: teleporting (dist=%.2fnm altDiff=%.0fft)", dist, altDiff);
        PrintDebug(kTag, line);
    }
    // The simulator loads the aircraft and the airport anew for this move, inside the call
    // or on later frames: those messages belong to the restore.
    teleportLoad.armed = true;
    teleportLoad.until = XPLMGetElapsedTime() + kFlightStateLoadWindowSeconds;
    teleportLoad.stopEngines = p.engineRunning == 0;
    XPLMPlaceUserAtLocation(p.lat, p.lon, static_cast<float>(p.alt / kFeetPerMetre), p.heading, p.speed);
    if (p.engineRunning == 0) stopEngines();
    PrintDebug(kTag, "STEP7: POST-teleport");
}

void tuneCom1(const pilot& p) {
    XPLMDataRef com1 = actualFrequencyRef ? actualFrequencyRef
                                          : XPLMFindDataRef("sim/cockpit2/radios/actuators/com1_frequency_hz_833");
    if (com1 && p.actualFrequency > 0.0 && p.actualFrequency < 2147483647.0)
        XPLMSetDatai(com1, static_cast<int>(p.actualFrequency));
    PrintDebug(kTag, "STEP8: POST-COM1");
}

void rebuildRadioLog(const Ini& ini) {
    const char* s = "RadioLog";
    const int count = getInt(ini, s, "count");
    const float now = XPLMGetElapsedTime();
    char key[64];
    for (const int i : presentEntries(ini, s, "rl_", count)) {
        if (outputDialogues.size() >= kRadioLogMaxEntries) break;
        DialogueEntry e{};
        std::snprintf(key, sizeof key, "rl_%d_text", i);
        e.text = getString(ini, s, key);
        std::snprintf(key, sizeof key, "rl_%d_r", i);
        e.r = getFloat(ini, s, key, 1.0f);
        std::snprintf(key, sizeof key, "rl_%d_g", i);
        e.g = getFloat(ini, s, key, 1.0f);
        std::snprintf(key, sizeof key, "rl_%d_b", i);
        e.b = getFloat(ini, s, key, 1.0f);
        std::snprintf(key, sizeof key, "rl_%d_prefLen", i);
        e.prefLen = getInt(ini, s, key);
        e.timeAdded = now;
        outputDialogues.push_back(e);
    }
}

}  // namespace

void FlightState_SetResetHook(void (*reset)()) { resetHook = reset; }

void FlightState_ForgetRestore() {
    pendingRestoreSlot = -1;
    flightStateRestoreInProgress = false;
    teleportLoad = TeleportLoad();
}

void FlightState_ReadRunway(const FlightStateIni& ini, const char* section, pilot::runwayInfo& runway) {
    runway.id = getInt(ini, section, "id");
    const std::string name = getString(ini, section, "name");
    std::memset(runway.name, 0, sizeof runway.name);
    CopyText(runway.name, 5, name);  // at most 4 characters, the fifth byte cleared
    runway.lat = getFloat(ini, section, "lat");
    runway.lon = getFloat(ini, section, "lon");
    runway.heightft = getFloat(ini, section, "heightft");
    runway.orderID = getInt(ini, section, "orderID");
    runway.landingType = getInt(ini, section, "landingType");
    runway.thresholdMeters = getFloat(ini, section, "thresholdMeters");
    runway.heading = getFloat(ini, section, "heading");
    runway.ilsFrequency = getInt(ini, section, "ilsFrequency");
    runway.ilsCourse = getFloat(ini, section, "ilsCourse");
}

void FlightState_ReadPlan(const FlightStateIni& ini, const char* section, std::vector<pilot::flightPlanLoc>& plan) {
    plan.clear();
    const int count = getInt(ini, section, "count");
    char key[64];
    for (const int i : presentEntries(ini, section, "wp_", count)) {
        if (plan.size() >= kFlightStateMaxPlanEntries) break;
        pilot::flightPlanLoc e;
        std::snprintf(key, sizeof key, "wp_%d_name", i);
        e.name = getString(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_lat", i);
        e.lat = getFloat(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_lon", i);
        e.lon = getFloat(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_order", i);
        e.order = getInt(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_fl", i);
        e.fl = getInt(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_flSrc", i);
        e.flSrc = getInt(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_rest", i);
        e.rest = getInt(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_restT", i);
        e.restT = getChar(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_spd", i);
        e.spd = getInt(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_spdT", i);
        e.spdT = getChar(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_flags", i);
        e.flags = getInt(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_nav", i);
        e.nav = getInt(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_forced", i);
        e.forced = getBool(ini, section, key);
        plan.push_back(e);
    }
}

void FlightState_Restore(int slot) {
    if (slot < 0 || slot >= kFlightStateSlotCount) return;
    if (FlightState_SlotExists(slot)) {
        pendingRestoreSlot = slot;
        FlashOSD("Restoring state on next frame...", 2.0f);
    } else {
        FlashOSD("No saved state found", 3.0f);
    }
}

bool FlightState_TakeLoadMessage(int message) {
    if (message != XPLM_MSG_PLANE_LOADED && message != XPLM_MSG_AIRPORT_LOADED) return false;
    endLoadWindowWhenDue();
    if (!teleportLoad.armed) return false;
    if (message == XPLM_MSG_PLANE_LOADED) {
        PrintDebug(kTag, "plane loaded by the restore's teleport: the restored flight stays");
        if (teleportLoad.stopEngines) stopEngines();
        return true;
    }
    if (message == XPLM_MSG_AIRPORT_LOADED) {
        PrintDebug(kTag, "airport loaded by the restore's teleport: the restored flight stays");
        if (teleportLoad.stopEngines) stopEngines();
        teleportLoad.armed = false;
        return true;
    }
    return false;
}

void FlightState_ProcessPendingRestore() {
    endLoadWindowWhenDue();
    if (pendingRestoreSlot < 0) return;
    const int slot = pendingRestoreSlot;
    pendingRestoreSlot = -1;

    // Validation: nothing of the flight changes until all of it passed.
    const FlightStateSlots slots = FlightState_ReadSlots();
    const auto found = slots.find(slot);
    if (found == slots.end()) {
        FlashOSD("Restore failed: slot empty", 3.0f);
        return;
    }
    const FlightStateIni ini = FlightState_ParseIni(found->second);
    if (ini.empty()) {
        FlashOSD("Restore failed: slot has no data", 3.0f);
        return;
    }
    if (getInt(ini, "Meta", "version") < 1) {
        FlashOSD("Invalid save file version", 3.0f);
        return;
    }
    const std::string dep = getString(ini, "Meta", "depICAO");
    const std::string arr = getString(ini, "Meta", "arrICAO");
    if (dep.empty()) {
        FlashOSD("Save file missing departure ICAO", 3.0f);
        return;
    }

    // The reset, then the airports.
    PrintDebug(kTag, "Restoring state...");
    flightStateRestoreInProgress = true;
    if (resetHook) resetHook();
    alreadyChecked = true;
    pilot& p = pilotObj;

    const float magVar = getFloat(ini, "Position", "magneticVariation");
    if (readAirport(p.departureAirport, dep, magVar)) {
        p.depICAO = dep;
        CopyText(p.depFullName, getString(ini, "Meta", "depFullName"));
        CopyText(actualAptICAO, dep);
    } else {
        char message[128];
        std::snprintf(message, sizeof message, "Airport %s not found in IcaoMap", dep.c_str());
        FlashOSD(message, 5.0f);
    }
    if (!arr.empty() && readAirport(p.arrivalAirport, arr, magVar)) {
        p.arrICAO = arr;
        p.arrFullName = getString(ini, "Meta", "arrFullName");
    }

    // The sections.
    FlightState_ReadPlan(ini, "FlightPlan", p.FlightPlan);
    FlightState_ReadPlan(ini, "FlightPlanBackup", p.FlightPlanBackup);
    readFlightData(ini, p);
    readPosition(ini, p);
    readClearances(ini, p);
    readFrequencies(ini, p);
    readNavigation(ini, p);
    readAtcState(ini, p);
    readGlobals(ini);
    readSidStar(ini, p);
    readDescent(ini, p);
    FlightState_ReadRunway(ini, "RunwayDeparture", p.RunwayDeparture);
    FlightState_ReadRunway(ini, "RunwayArrival", p.RunwayArrival);
    FlightState_ReadRunway(ini, "RunwayParking", p.RunwayParking);
    readProcedures(ini, p);

    // The globals the rest of the plugin tests, and the fix-ups.
    isFPFiled = p.isFPFiled;
    isPBApproved = p.isPBApproved;
    isEngStartApproved = p.isEngStartApproved;
    isTaxiingApproved = p.isTaxiingApproved;
    actualFrequency = p.actualFrequency;
    engineRunning = p.engineRunning;
    // The reset emptied the message queue: no exchange of the saved flight is under way, so
    // the radio is free rather than held until the safety net lets it go.
    if (pipeline.isEmpty()) p.isRadioBusy = 0;
    p.SetPilotName(getString(ini, "Meta", "nomeVolo").c_str());
    if (p.frequenzaObiettivoHandoffOnly != 0.0 && p.frequenzaObiettivoHandoffOnly == p.actualFrequency)
        p.frequenzaObiettivoHandoffOnly = 0.0;

    // A slot without its position (a hand-edited one) would put the aircraft at 0, 0.
    if (FlightState_GetString(ini, "Position", "lat").empty() ||
        FlightState_GetString(ini, "Position", "lon").empty()) {
        LogError(kTag, "slot %d holds no position: the aircraft stays where it is", slot);
    } else {
        teleport(p);
    }
    tuneCom1(p);

    LogDebug(kTag, "STEP9: PRE-recalc (flightPlanVec.size=%zu, idx=%d)", p.FlightPlan.size(), p.actualFlightPlanIndex);
    if (!p.FlightPlan.empty()) {
        PrintDebug(kTag, "STEP9a: PRE-drawFlighLevels");
        drawFlighLevels(&p);
        PrintDebug(kTag, "STEP9b: PRE-calcolaDistanzaRimanente");
        calcolaDistanzaRimanente(&p);
        PrintDebug(kTag, "STEP9c: PRE-cercaNuovoFlightPlanIndex");
        cercaNuovoFlightPlanIndex(&p);
    }
    PrintDebug(kTag, "STEP9: POST-recalc");
    PrintDebug(kTag, "STEP10: PRE-radiolog");
    rebuildRadioLog(ini);
    LogDebug(kTag, "STEP10: POST-radiolog (rlCount=%d, outputDialogues.size=%zu)", getInt(ini, "RadioLog", "count"),
             outputDialogues.size());
    PrintDebug(kTag, "STEP11: PRE-ForceReeval");
    DialogReconciler_ForceReeval();
    PrintDebug(kTag, "STEP11: POST-ForceReeval");

    LogDebug(kTag,
             "RESTORE FINAL CHECK: ifrClr=%d fpFiled=%d clearedTO=%d phase=%d freq=%.0f handoff=%.0f onGround=%d "
             "holdPt=%d flightStats=%d pluginEn=%d manualPark=%d",
             p.isIFRCleared, p.isFPFiled, p.clearedToTakeOff, static_cast<int>(p.flightPhase), p.actualFrequency,
             p.frequenzaObiettivoHandoffOnly, p.onGround, p.isOnHoldingPoint, flightStatsIsActive ? 1 : 0,
             pluginEnabled, manualParkingSelection ? 1 : 0);
    char message[256];
    std::snprintf(message, sizeof message, "State restored: %s (slot %d)", getString(ini, "Meta", "summary").c_str(),
                  slot);
    PrintDebug(kTag, message);
    FlashOSD(message, 5.0f);
    flightStateRestoreInProgress = false;
}
