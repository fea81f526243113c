#include "snapshots/FlightStateRestore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMPlanes.h"
#include "XPLMPlugin.h"
#include "XPLMProcessing.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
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
#include "enroute/WeatherDeviation.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateJobs.h"
#include "windows/RunwayDialogs.h"

bool flightStateRestoreInProgress = false;
int pendingRestoreSlot = -1;

namespace {

constexpr const char* kTag = "FlightState";
constexpr double kFeetPerMetre = 3.28084;
constexpr int kEngineCount = 8;

void (*resetHook)() = nullptr;
void (*menuHook)() = nullptr;

// The load the restore's own teleport makes the simulator do: armed before the teleport,
// ended by the airport-loaded message or after kFlightStateLoadWindowSeconds of simulator
// time.
struct TeleportLoad {
    bool armed = false;
    float until = 0.0f;
    bool stopEngines = false;  // the snapshot's engines were off
};
TeleportLoad teleportLoad;

// A slot read for a restore, applied at the start of the frame after its read ended: the
// read's work and the restore's never share a frame.
struct ReadSlot {
    bool ready = false;
    int slot = -1;
    FlightStateJobResult result;
};
ReadSlot readSlot;

void stopEngines() {
    if (!acfEngineStartedRef) return;
    const int zeros[kEngineCount] = {};
    XPLMSetDatavi(acfEngineStartedRef, const_cast<int*>(zeros), 0, kEngineCount);
}

void endLoadWindowWhenDue() {
    if (teleportLoad.armed && XPLMGetElapsedTime() > teleportLoad.until) teleportLoad.armed = false;
}

using Ini = FlightStateIni;

// The values of a slot are read twice: once to check them, before anything of the running
// flight changes, then into the flight. While they are checked, the first value out of its
// range is noted here. A number is out of range when it is no finite number, or lies
// beyond the bounds its key is read with: by default any number the plugin ever holds.
constexpr double kAnyNumber = 1.0e7;
constexpr double kAnyAngle = 360.0;
// The altitudes the main tick keeps (feet), and a speed beyond any aircraft's (m/s).
constexpr double kLowestAltitudeFt = -2000.0;
constexpr double kHighestAltitudeFt = 60000.0;
constexpr double kFastestMetresPerSecond = 1000.0;
std::string* outOfRange = nullptr;

const std::string* valueOf(const Ini& ini, const char* section, const char* key) {
    return FlightState_Find(ini, section, key);
}

void check(const char* section, const char* key, const std::string& text, double value, double low, double high) {
    if (!outOfRange || !outOfRange->empty() || (std::isfinite(value) && value >= low && value <= high)) return;
    *outOfRange = std::string(section) + " " + key + "=" + text.substr(0, 24);
}

int getInt(const Ini& ini, const char* section, const char* key, int fallback = 0, double low = -kAnyNumber,
           double high = kAnyNumber) {
    const std::string* text = valueOf(ini, section, key);
    if (!text) return fallback;
    const int v = FlightState_IntOf(*text);
    check(section, key, *text, v, low, high);
    return v;
}
// A float or a double is checked as the value writes it, before the conversion could hide
// what it is.
float getFloat(const Ini& ini, const char* section, const char* key, float fallback = 0.0f, double low = -kAnyNumber,
               double high = kAnyNumber) {
    const std::string* text = valueOf(ini, section, key);
    if (!text) return fallback;
    check(section, key, *text, std::strtod(text->c_str(), nullptr), low, high);
    return FlightState_FloatOf(*text, fallback);
}
double getDouble(const Ini& ini, const char* section, const char* key, double low = -kAnyNumber,
                 double high = kAnyNumber) {
    const std::string* text = valueOf(ini, section, key);
    if (!text) return 0.0;
    check(section, key, *text, std::strtod(text->c_str(), nullptr), low, high);
    return FlightState_DoubleOf(*text);
}
float getAngle(const Ini& ini, const char* section, const char* key) {
    return getFloat(ini, section, key, 0.0f, -kAnyAngle, kAnyAngle);
}
float getLatitude(const Ini& ini, const char* section, const char* key) {
    return getFloat(ini, section, key, 0.0f, -90.0, 90.0);
}
float getLongitude(const Ini& ini, const char* section, const char* key) {
    return getFloat(ini, section, key, 0.0f, -180.0, 180.0);
}
bool getBool(const Ini& ini, const char* section, const char* key, bool fallback = false) {
    return FlightState_GetBool(ini, section, key, fallback);
}
std::string getString(const Ini& ini, const char* section, const char* key) {
    return FlightState_GetString(ini, section, key);
}
int16_t getShort(const Ini& ini, const char* section, const char* key, double low = -32768.0) {
    const int v = getInt(ini, section, key, 0, low, 32767.0);
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}
// A count only bounds the entries read (those the section holds), so any count will do.
int getCount(const Ini& ini, const char* section) {
    return getInt(ini, section, "count", 0, -2147483648.0, 2147483647.0);
}
char getChar(const Ini& ini, const char* section, const char* key) {
    return static_cast<char>(static_cast<signed char>(getInt(ini, section, key) & 0xFF));
}

// The globals a slot holds, read apart so that checking them changes nothing.
struct SavedGlobals {
    bool flightStatsIsActive = false;
    int pluginEnabled = 1;
    bool manualParkingSelection = true;
    bool manualRunwaySelection = true;
    int lookForSID = 1;
    int lookForSTAR = 1;
    int manualChooseSTAR = 0;
    int isDeparting = 0;
    int arrivalParkingMapDone = 0;
};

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

// The arrival airport: one larger than a frame's share of its file is read off the frame, its
// model taken on the frame the read lands; the flows that need it meanwhile wait for it.
bool readArrivalAirport(Parser& model, const std::string& ident, float magVar) {
    const auto found = IcaoMap.find(ident);
    if (found == IcaoMap.end()) return false;
    model = Parser();
    AptDat_ReadOrWait(model, ident, found->second.path, found->second.offset, magVar, "restored arrival", {});
    return true;
}

// The departure airport (the slot's checks found it in the index) and the arrival, both
// read as the arrival always was: an oversized one off the frame. The worker reads one
// airport at a time, so while an oversized departure is read the arrival's model stays
// empty and is asked for on the frame the departure lands. True when the arrival is in the
// index (the flight is to name it).
bool readAirports(pilot& p, const std::string& dep, const std::string& arr, float magVar) {
    const auto found = IcaoMap.find(dep);
    if (found != IcaoMap.end()) {
        p.departureAirport = Parser();
        if (!AptDat_ReadOrWait(p.departureAirport, dep, found->second.path, found->second.offset, magVar,
                               "restored departure", [arr, magVar] {
                                   if (!arr.empty() && pilotObj.arrICAO == arr)
                                       readArrivalAirport(pilotObj.arrivalAirport, arr, magVar);
                               })) {
            if (arr.empty() || IcaoMap.find(arr) == IcaoMap.end()) return false;
            p.arrivalAirport = Parser();
            return true;
        }
    }
    return !arr.empty() && readArrivalAirport(p.arrivalAirport, arr, magVar);
}

void readFlightData(const Ini& ini, pilot& p) {
    const char* s = "FlightData";
    p.plannedFL = getInt(ini, s, "plannedFL");
    p.clearedFL = getInt(ini, s, "clearedFL");
    p.actualFlightPlanIndex =
        getInt(ini, s, "actualFlightPlanIndex", 0, -1.0, static_cast<double>(kFlightStateMaxPlanEntries));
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
    p.LatDestino = getLatitude(ini, s, "LatDestino");
    p.LonDestino = getLongitude(ini, s, "LonDestino");
    p.vertDiff = getInt(ini, s, "vertDiff");
}

void readPosition(const Ini& ini, pilot& p) {
    const char* s = "Position";
    p.lat = getDouble(ini, s, "lat", -90.0, 90.0);
    p.lon = getDouble(ini, s, "lon", -180.0, 180.0);
    p.alt = getFloat(ini, s, "alt", 0.0f, kLowestAltitudeFt, kHighestAltitudeFt);
    p.agl = getFloat(ini, s, "agl");
    p.heading = getAngle(ini, s, "heading");
    p.speed = getFloat(ini, s, "speed", 0.0f, -kFastestMetresPerSecond, kFastestMetresPerSecond);
    p.trueAirSpeed = getFloat(ini, s, "trueAirSpeed");
    p.vSpeed = getFloat(ini, s, "vSpeed");
    p.kias = getFloat(ini, s, "kias");
    p.onGround = getInt(ini, s, "onGround");
    p.magneticVariation = getFloat(ini, s, "magneticVariation", 0.0f, -180.0, 180.0);
    p.roll = getAngle(ini, s, "roll");
    p.groundTrack = getAngle(ini, s, "groundTrack");
    p.actualNick = getAngle(ini, s, "actualNick");
}

void readClearances(const Ini& ini, pilot& p) {
    const char* s = "Clearances";
    p.isIFRCleared = getInt(ini, s, "isIFRCleared");
    p.isIFRRequested = getInt(ini, s, "isIFRRequested");
    p.isFPFiled = getInt(ini, s, "isFPFiled");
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
    p.headingTarget = getAngle(ini, s, "headingTarget");
    p.headingToTarget = getAngle(ini, s, "headingToTarget");
    p.headingError = getAngle(ini, s, "headingError");
    p.destraSinistra = getInt(ini, s, "destraSinistra");
    p.nameOfTarget = getString(ini, s, "nameOfTarget");
    p.isOnHoldingPoint = getInt(ini, s, "isOnHoldingPoint");
    p.waypointTerminati = getBool(ini, s, "waypointTerminati");
    p.isInHolding = getInt(ini, s, "isInHolding");
    p.holdingHeading = getInt(ini, s, "holdingHeading", 0, -kAnyAngle, kAnyAngle);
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

void readAtcState(const Ini& ini, pilot& p, SavedGlobals& g) {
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
    g.arrivalParkingMapDone = getBool(ini, s, "arrivalParkingMapDone") ? 1 : 0;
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

void readGlobals(const Ini& ini, SavedGlobals& g) {
    const char* s = "Globals";
    g.flightStatsIsActive = getBool(ini, s, "flightStatsIsActive");
    g.pluginEnabled = getInt(ini, s, "pluginEnabled", 1);
    g.manualParkingSelection = getBool(ini, s, "manualParkingSelection", true);
    g.manualRunwaySelection = getBool(ini, s, "manualRunwaySelection", true);
    g.lookForSID = getInt(ini, s, "lookForSID", 1);
    g.lookForSTAR = getInt(ini, s, "lookForSTAR", 1);
    g.manualChooseSTAR = getInt(ini, s, "manualChooseSTAR");
    g.isDeparting = getInt(ini, s, "isDeparting");
}

void applyGlobals(const SavedGlobals& g) {
    flightStatsIsActive = g.flightStatsIsActive;
    pluginEnabled = g.pluginEnabled;
    manualParkingSelection = g.manualParkingSelection;
    manualRunwaySelection = g.manualRunwaySelection;
    lookForSID = g.lookForSID;
    lookForSTAR = g.lookForSTAR;
    manualChooseSTAR = g.manualChooseSTAR;
    isDeparting = g.isDeparting;
    arrivalParkingMapDone = g.arrivalParkingMapDone;
}

void readSidStar(const Ini& ini, pilot& p) {
    const char* s = "SIDSTAR";
    p.sidSelezionata = getBool(ini, s, "sidSelezionata");
    p.starSelezionata = getBool(ini, s, "starSelezionata");
    p.sidFiled = getBool(ini, s, "sidFiled");
    p.starFiled = getBool(ini, s, "starFiled");
    p.selectedSID = getShort(ini, s, "selectedSID", -1.0);
    p.selectedSTAR = getShort(ini, s, "selectedSTAR", -1.0);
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
// name, the kept index while it lies in the list, else 0. A kept -1 (no procedure chosen)
// stays -1: the flight flies no procedure nobody chose.
int16_t chooseProcedure(const std::vector<pilot::sid>& list, const std::string& name, int16_t kept) {
    if (kept < 0 && name.empty()) return -1;
    if (list.empty()) return 0;
    if (!name.empty()) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name) return static_cast<int16_t>(i);
        return 0;
    }
    return static_cast<std::size_t>(kept) < list.size() ? kept : 0;
}

int16_t listSize(std::size_t n) { return static_cast<int16_t>(n > 32767 ? 32767 : n); }

void readProcedures(const Ini& ini, pilot& p) {
    const std::string sidName = getString(ini, "SIDSTAR", "sidName");
    const std::string starName = getString(ini, "SIDSTAR", "starName");
    const int16_t keptSid = p.selectedSID, keptStar = p.selectedSTAR;
    const bool sidChosen = p.sidSelezionata, starChosen = p.starSelezionata;
    if (!p.depICAO.empty() && p.departureRunway[0] != '\0') searchSID11(p.depICAO, p.departureRunway, &p, true);
    // A flight that uses no STAR ("Don't use STAR") gets no STAR list, as the arrival path
    // searches one only for a flight that uses it.
    p.stars.clear();
    p.starFixes.clear();
    if (lookForSTAR == 1 && !p.arrICAO.empty() && p.RunwayArrival.name[0] != '\0')
        searchSTAR11(p.arrICAO, p.RunwayArrival.name, &p, true);
    p.selectedSID = chooseProcedure(p.sids, sidName, keptSid);
    p.selectedSTAR = chooseProcedure(p.stars, starName, keptStar);
    p.numeroDiSidTrovate = listSize(p.sids.size());
    p.numeroDiStarTrovate = listSize(p.stars.size());
    p.sidSelezionata = sidChosen;
    p.starSelezionata = starChosen;
    LogDebug(kTag, "STEP5b: sids=%zu(sel=%d name='%s') stars=%zu(sel=%d name='%s')", p.sids.size(), p.selectedSID,
             sidName.c_str(), p.stars.size(), p.selectedSTAR, starName.c_str());
}

// The aircraft's elevation above mean sea level, metres: the simulator's, as the save took
// it; a slot of an earlier build holds only the altitude the plugin keeps (feet).
double savedElevationMetres(const Ini& ini, const pilot& p) {
    if (valueOf(ini, "Position", "elevationMeters"))
        return getDouble(ini, "Position", "elevationMeters", kLowestAltitudeFt / kFeetPerMetre,
                         kHighestAltitudeFt / kFeetPerMetre);
    return p.alt / kFeetPerMetre;
}

// The true heading: the plugin keeps the magnetic one (the simulator's true heading plus
// the magnetic variation it read with it).
float trueHeading(const pilot& p) {
    const float heading = std::fmod(p.heading - p.magneticVariation, 360.0f);
    return heading < 0.0f ? heading + 360.0f : heading;
}

// Moves the aircraft to the saved place unless it already stands there; the engines stop
// when the snapshot's were off. The simulator takes the place in true degrees and metres
// above mean sea level.
void teleport(const pilot& p, double elevationM) {
    PrintDebug(kTag, "STEP7: PRE-teleport");
    if (AircrafLatRef && AircrafLonRef) {
        const double lat = XPLMGetDatad(AircrafLatRef);
        const double lon = XPLMGetDatad(AircrafLonRef);
        const double dLat = 60.0 * (p.lat - lat);
        const double dLon = 60.0 * (p.lon - lon) * std::cos(lat * geo::kDegToRad);
        const double dist = std::sqrt(dLat * dLat + dLon * dLon);
        const double altDiff = acfHightRef ? std::fabs(elevationM - XPLMGetDatad(acfHightRef)) * kFeetPerMetre : 0.0;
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
    XPLMPlaceUserAtLocation(p.lat, p.lon, static_cast<float>(elevationM), trueHeading(p), p.speed);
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

void readRadioLog(const Ini& ini, std::vector<DialogueEntry>& lines) {
    const char* s = "RadioLog";
    const int count = getCount(ini, s);
    const float now = XPLMGetElapsedTime();
    char key[64];
    for (const int i : presentEntries(ini, s, "rl_", count)) {
        if (lines.size() >= kRadioLogMaxEntries) break;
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
        lines.push_back(e);
    }
}

// The weather deviation under way. The message queue is not saved, so an exchange that was
// under way is gone: an advisory not yet answered by a choice is dropped (the look-ahead
// finds the cell again), and a resume call not yet read back is made again once the flight
// is restored. The choice awaited is offered anew and its time starts again; the quiet
// time left runs from now.
void readWeatherDeviation(const Ini& ini, pilot& p) {
    const char* s = "WeatherDeviation";
    WeatherDeviationState& w = p.weatherDeviation;
    w = WeatherDeviationState{};
    if (ini.find(s) == ini.end()) return;
    const double lastIndex = static_cast<double>(kFlightStateMaxPlanEntries);
    w.advisoryGiven = getBool(ini, s, "advisoryGiven");
    w.choicePending = getBool(ini, s, "choicePending");
    w.deviating = getBool(ini, s, "deviating");
    w.resumed = getBool(ini, s, "resumed");
    w.wxFixIndex = getInt(ini, s, "wxFixIndex", -1, -1.0, lastIndex);
    w.rejoinIndex = getInt(ini, s, "rejoinIndex", -1, -1.0, lastIndex);
    w.deviationSide = getInt(ini, s, "deviationSide", 0, -1.0, 1.0);
    w.advisoryCount = getInt(ini, s, "advisoryCount");
    CopyText(w.wxFixName, getString(ini, s, "wxFixName"));
    CopyText(w.rejoinFixName, getString(ini, s, "rejoinFixName"));
    w.cellLat = getDouble(ini, s, "cellLat", -90.0, 90.0);
    w.cellLon = getDouble(ini, s, "cellLon", -180.0, 180.0);
    w.deviationPointLat = getDouble(ini, s, "deviationPointLat", -90.0, 90.0);
    w.deviationPointLon = getDouble(ini, s, "deviationPointLon", -180.0, 180.0);
    w.rejoinLat = getDouble(ini, s, "rejoinLat", -90.0, 90.0);
    w.rejoinLon = getDouble(ini, s, "rejoinLon", -180.0, 180.0);
    w.cellDistanceNm = getFloat(ini, s, "cellDistanceNm");
    w.cellBearing = getAngle(ini, s, "cellBearing");
    w.cellRadiusNm = getFloat(ini, s, "cellRadiusNm", 8.0f);
    w.cellSeverity = getFloat(ini, s, "cellSeverity");
    const float quiet = getFloat(ini, s, "quietSeconds", 0.0f, 0.0, kAnyNumber);
    const float now = XPLMGetElapsedTime();
    if (w.advisoryGiven && !w.choicePending && !w.deviating) w.advisoryGiven = false;
    w.choiceSince = w.choicePending ? now : 0.0f;
    w.quietUntil = quiet > 0.0f ? now + quiet : 0.0f;
}

// Every section of the slot, into the flight object given and the globals' record.
void readSections(const Ini& ini, pilot& p, SavedGlobals& g, std::vector<DialogueEntry>& radio) {
    FlightState_ReadPlan(ini, "FlightPlan", p.FlightPlan);
    FlightState_ReadPlan(ini, "FlightPlanBackup", p.FlightPlanBackup);
    readFlightData(ini, p);
    readPosition(ini, p);
    readClearances(ini, p);
    readFrequencies(ini, p);
    readNavigation(ini, p);
    readAtcState(ini, p, g);
    readGlobals(ini, g);
    readSidStar(ini, p);
    readDescent(ini, p);
    FlightState_ReadRunway(ini, "RunwayDeparture", p.RunwayDeparture);
    FlightState_ReadRunway(ini, "RunwayArrival", p.RunwayArrival);
    FlightState_ReadRunway(ini, "RunwayParking", p.RunwayParking);
    readWeatherDeviation(ini, p);
    readRadioLog(ini, radio);
}

// The first value of the slot out of its range, as "<section> <key>=<value>"; empty when
// every value is in range.
std::string firstValueOutOfRange(const Ini& ini) {
    std::string found;
    outOfRange = &found;
    auto flight = std::make_unique<pilot>();
    SavedGlobals globals;
    std::vector<DialogueEntry> radio;
    readSections(ini, *flight, globals, radio);
    savedElevationMetres(ini, *flight);
    outOfRange = nullptr;
    return found;
}

bool refuse(const char* message, float seconds) {
    FlashOSD(message, seconds);
    PrintDebug(kTag, message);
    return false;
}

// The checks a slot must pass before anything of the running flight changes.
bool slotAccepted(const FlightStateJobResult& r) {
    if (!r.slotFound) return refuse("Restore failed: slot empty", 3.0f);
    if (r.slotTooLarge) return refuse("Restore failed: slot too large", 3.0f);
    const Ini& ini = r.ini;
    if (ini.empty()) return refuse("Restore failed: slot has no data", 3.0f);
    if (getInt(ini, "Meta", "version") < 1) return refuse("Invalid save file version", 3.0f);
    const std::string dep = getString(ini, "Meta", "depICAO");
    if (dep.empty()) return refuse("Save file missing departure ICAO", 3.0f);
    char message[160];
    // Flying on without it would keep the airport of the flight before.
    if (IcaoMap.find(dep) == IcaoMap.end()) {
        std::snprintf(message, sizeof message, "Restore failed: airport %.8s is not in the scenery", dep.c_str());
        return refuse(message, 5.0f);
    }
    const std::string out = firstValueOutOfRange(ini);
    if (!out.empty()) {
        std::snprintf(message, sizeof message, "Restore failed: %s is out of range", out.c_str());
        LogError(kTag, "%s", message);
        return refuse(message, 5.0f);
    }
    return true;
}

void applyRestore(int slot, const Ini& ini) {
    // The reset, then the airports.
    PrintDebug(kTag, "Restoring state...");
    flightStateRestoreInProgress = true;
    if (resetHook) resetHook();
    alreadyChecked = true;
    pilot& p = pilotObj;

    const std::string dep = getString(ini, "Meta", "depICAO");
    const std::string arr = getString(ini, "Meta", "arrICAO");
    const float magVar = getFloat(ini, "Position", "magneticVariation");
    p.depICAO = dep;
    CopyText(p.depFullName, getString(ini, "Meta", "depFullName"));
    CopyText(actualAptICAO, dep);
    if (readAirports(p, dep, arr, magVar)) {
        p.arrICAO = arr;
        p.arrFullName = getString(ini, "Meta", "arrFullName");
    }

    // The sections.
    SavedGlobals globals;
    std::vector<DialogueEntry> radio;
    readSections(ini, p, globals, radio);
    applyGlobals(globals);
    if (menuHook) menuHook();
    char line[256];
    std::snprintf(line, sizeof line, "RESTORE CHECK: isIFRCleared=%d isFPFiled=%d (from INI: %s)", p.isIFRCleared,
                  p.isFPFiled, getString(ini, "Clearances", "isIFRCleared").c_str());
    PrintDebug(kTag, line);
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
    if (getString(ini, "Position", "lat").empty() || getString(ini, "Position", "lon").empty()) {
        LogError(kTag, "slot %d holds no position: the aircraft stays where it is", slot);
    } else {
        teleport(p, savedElevationMetres(ini, p));
    }
    tuneCom1(p);

    LogDebug(kTag, "STEP9: PRE-recalc (flightPlanVec.size=%zu, idx=%d)", p.FlightPlan.size(), p.actualFlightPlanIndex);
    if (!p.FlightPlan.empty()) {
        PrintDebug(kTag, "STEP9a: PRE-drawFlighLevels");
        drawFlighLevels(&p);
        PrintDebug(kTag, "STEP9b: PRE-calcolaDistanzaRimanente");
        calcolaDistanzaRimanente(&p);
        // A deviation under way keeps the active fix it was saved with: the weather
        // waypoint lies beside the route, where the nearest fix is often one the flight has
        // passed or the waypoint itself when the flight has passed it.
        const WeatherDeviationState& w = p.weatherDeviation;
        const bool deviationUnderWay = w.deviating && !w.resumed && p.actualFlightPlanIndex >= 0 &&
                                       p.actualFlightPlanIndex < static_cast<int>(p.FlightPlan.size());
        if (!deviationUnderWay) {
            PrintDebug(kTag, "STEP9c: PRE-cercaNuovoFlightPlanIndex");
            cercaNuovoFlightPlanIndex(&p);
        }
    }
    // A deviation whose waypoint lies behind (its resume call was lost with the queue):
    // ATC sends the aircraft on again.
    WeatherDeviation_OnFlightPlanIndexChanged(&p, -1, p.actualFlightPlanIndex);
    PrintDebug(kTag, "STEP9: POST-recalc");
    PrintDebug(kTag, "STEP10: PRE-radiolog");
    for (DialogueEntry& e : radio) {
        if (outputDialogues.size() >= kRadioLogMaxEntries) break;
        outputDialogues.push_back(std::move(e));
    }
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

}  // namespace

void FlightState_SetResetHook(void (*reset)()) { resetHook = reset; }

void FlightState_SetMenuHook(void (*refresh)()) { menuHook = refresh; }

void FlightState_ForgetRestore() {
    pendingRestoreSlot = -1;
    flightStateRestoreInProgress = false;
    teleportLoad = TeleportLoad();
    readSlot = ReadSlot();
    FlightState_DropFileWork();
}

void FlightState_ReadRunway(const FlightStateIni& ini, const char* section, pilot::runwayInfo& runway) {
    runway.id = getInt(ini, section, "id");
    const std::string name = getString(ini, section, "name");
    std::memset(runway.name, 0, sizeof runway.name);
    CopyText(runway.name, 5, name);  // at most 4 characters, the fifth byte cleared
    runway.lat = getLatitude(ini, section, "lat");
    runway.lon = getLongitude(ini, section, "lon");
    runway.heightft = getFloat(ini, section, "heightft");
    runway.orderID = getInt(ini, section, "orderID");
    runway.landingType = getInt(ini, section, "landingType");
    runway.thresholdMeters = getFloat(ini, section, "thresholdMeters");
    runway.heading = getAngle(ini, section, "heading");
    runway.ilsFrequency = getInt(ini, section, "ilsFrequency");
    runway.ilsCourse = getAngle(ini, section, "ilsCourse");
}

void FlightState_ReadPlan(const FlightStateIni& ini, const char* section, std::vector<pilot::flightPlanLoc>& plan) {
    plan.clear();
    const int count = getCount(ini, section);
    char key[64];
    for (const int i : presentEntries(ini, section, "wp_", count)) {
        if (plan.size() >= kFlightStateMaxPlanEntries) break;
        pilot::flightPlanLoc e;
        std::snprintf(key, sizeof key, "wp_%d_name", i);
        e.name = getString(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_lat", i);
        e.lat = getLatitude(ini, section, key);
        std::snprintf(key, sizeof key, "wp_%d_lon", i);
        e.lon = getLongitude(ini, section, key);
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
    FlightState_ReadRowsLater([slot](FlightStateJobResult& r) {
        if (r.rows.count(slot) > 0) {
            pendingRestoreSlot = slot;
            FlashOSD("Restoring state on next frame...", 2.0f);
        } else {
            FlashOSD("No saved state found", 3.0f);
        }
    });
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
    if (readSlot.ready) {
        ReadSlot read = std::move(readSlot);
        readSlot = ReadSlot();
        if (slotAccepted(read.result)) applyRestore(read.slot, read.result.ini);
        return;  // the file's work waits for the next frame
    }
    FlightState_RunFileWork();
    if (pendingRestoreSlot < 0) return;
    const int slot = pendingRestoreSlot;
    pendingRestoreSlot = -1;
    FlightState_ReadSlotLater(slot, [slot](FlightStateJobResult& r) {
        readSlot.ready = true;
        readSlot.slot = slot;
        readSlot.result = std::move(r);
    });
}
