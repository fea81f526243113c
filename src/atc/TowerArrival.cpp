/*
 * Words and sends the tower exchanges of an arrival: the first call on final, the landing
 * clearance, the vacate instruction and the missed approach. Each message names in onProcessed the
 * method that carries the exchange on and, where a readback is due, in onSayAgain the one that
 * asks for a repeat. The lasting changes to the landing clearance are made in the readbacks, not
 * when the tower speaks. Whether the airport has a ground frequency, whether the tower was ever
 * called and which frequency is tuned decide the wording of the vacate exchange and where it is
 * heard.
 */
#include "atc/TowerArrival.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/ArrivalGround.h"
#include "atc/RunwayRadioMessages.h"
#include "base/AircraftProfile.h"
#include "base/DataRefs.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "base/TickState.h"
#include "flightplan/ArrivalPath.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/PlayOut.h"
#include "radio/Speech.h"
#include "traffic/ClearanceChannel.h"
#include "traffic/TrafficProviderReaders.h"

using namespace runwayradio;

namespace {

constexpr const char* kTag = "TowerArrival";
constexpr int kInitialCallId = 710;
// Tower_MissedApproach removes waiting messages by these two ids, so a landing message sent under
// another id would outlive the go-around.
constexpr int kLandingClearanceId = 760, kLandingSayAgainId = 750;
constexpr int kVacateGroundId = 790, kVacateParkingId = 820, kVacateSayAgainId = 770;
constexpr int kGoingAroundId = 910, kGoAroundId = 920, kGoAroundSayAgainId = 900;
constexpr float kCalmWindKt = 2.0f;
constexpr float kFeetPerMetre = 3.28084f;
constexpr float kWaypointSkipQuietSeconds = 120.0f;

std::string dayTime() { return Utils_GetDayTime(DataRefs_ReadFloat(oraSimulata, 0.0f)); }

// Starts from the empty message, so a field not set here or by the caller stays blank. The tower
// filter is only a default: the vacate exchange widens it to any frequency in some cases. Messages
// with id 0 close an exchange and get no handlers.
messaggio towerMessage(int id, bool isPilot) {
    messaggio m = kEmptyMessage;
    m.id = id;
    m.isPilot = isPilot;
    m.frequencyFilter = FrequencyFilterType::TOWER;
    return m;
}

// A frequency of zero means the airport has no ground, and the vacate exchange then sends the
// pilot to parking directly.
bool hasGround(const pilot* f) { return f->arrivalAirport.groundFrequency > 0.0; }
bool tunedToGround(const pilot* f) {
    // Both frequencies are floating-point numbers, so a difference under 0.5 counts as tuned.
    // Without a ground frequency the answer is false, whatever is tuned.
    return hasGround(f) && std::fabs(f->actualFrequency - f->arrivalAirport.groundFrequency) < 0.5;
}
std::string groundMHz(const pilot* f) { return printFrequenciesDecimals(f->arrivalAirport.groundFrequency); }

// A pilot who landed without ever calling the tower is still on another frequency: the
// answer to that landing, its readback and a say-again are heard on whichever is tuned.
bool towerNeverCalled(const pilot* f) { return f->targetAirportTowerInitialCallDone != 1; }

// A parking named a gate, terminal or ramp is said as it is; any other is "parking <name>".
// The test is case-sensitive, as the names are written in the scenery.
bool namedAsStand(const std::string& parking) {
    return parking.find("gate") != std::string::npos || parking.find("terminal") != std::string::npos ||
           parking.find("ramp") != std::string::npos;
}

// Rounds up to a multiple of step and leaves exact multiples alone: with a step of 500, 6230 gives
// 6500 and 6500 stays 6500. For zero or less, plain division already rounds towards zero, so -120
// gives 0.
int roundUp(int value, int step) { return value <= 0 ? value / step * step : (value + step - 1) / step * step; }

// The vacate instruction held for its readback: 790 with the vacate readback, 820 with the
// arrival ground readback of the taxi instruction.
void sendVacate(pilot* f, messaggio& m, const char* source) {
    // The id picks the readback, so the caller must have settled it before calling.
    m.confirm = true;
    if (m.id == kVacateGroundId)
        m.onProcessed = Tower_RunwayVacatedReadback;
    else
        m.onProcessed = Ground_InitialCallReadback;
    m.onSayAgain = Tower_RunwayVacatedSayAgain;
    pipeline.dispatch(f, m, source);
}

}  // namespace

// ---- first call on final ------------------------------------------------------------------

void TowerArrival_InitialCall(pilot* f) {
    if (!f) return;
    CambiaVoceRandom();
    const char* airport = f->arrFullName.c_str();
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    messaggio m = towerMessage(kInitialCallId, true);
    switch (Draw(4, 5)) {
        case 0:
            // In all the texts here runway designators stand between stars, and headings and
            // frequencies between hashes. A new wording should keep to that.
            FormatMessageText(m, "%s Tower, good %s, %s, established runway *%s*", airport, dayTime().c_str(), cs, rwy);
            break;
        case 1:
            FormatMessageText(m, "%s Tower, %s, final runway *%s*", airport, cs, rwy);
            break;
        case 2:
            FormatMessageText(m, "%s Tower, %s, runway *%s* approach", airport, cs, rwy);
            break;
        case 3:
            FormatMessageText(m, "%s Tower, %s, visual runway *%s*", airport, cs, rwy);
            break;
        default:
            FormatMessageText(m, "%s Tower, %s, with you final *%s*", airport, cs, rwy);
            break;
    }
    m.onProcessed = TowerArrival_InitialCallResponse;
    pipeline.dispatch(f, m, "TowerArrival_InitialCall");
}

void TowerArrival_InitialCallResponse(pilot* f) {
    if (!f) return;
    // The pilot is talking to the tower now, so a hand-off frequency still pending is dropped.
    f->frequenzaObiettivoHandoffOnly = 0.0;
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    messaggio m = towerMessage(0, false);
    switch (Draw(3, 4)) {
        case 0:
            FormatMessageText(m, "%s, continue approach runway *%s*", cs, rwy);
            break;
        case 1:
            FormatMessageText(m, "%s, identified, continue approach runway *%s*", cs, rwy);
            break;
        case 2:
            // This variant and the next leave out the runway, which the pilot has just named in
            // his own call.
            FormatMessageText(m, "%s, continue approach", cs);
            break;
        default:
            FormatMessageText(m, "%s, continue, expect late landing clearance", cs);
            break;
    }
    pipeline.dispatch(f, m, "TowerArrival_InitialCallResponse");
    // From here on towerNeverCalled is false, so the vacate messages are kept to the tower's
    // frequency unless the pilot has tuned ground.
    f->targetAirportTowerInitialCallDone = 1;
    f->isRadioBusy = 0;
}

// ---- landing clearance ----------------------------------------------------------------------

void ComunicaClearedToLand(pilot* f) {
    if (!f) return;
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    // Drawn one time in four, and empty otherwise so that its %s adds nothing. Only variants 0 and
    // 3 have a place for it, so in the others a drawn greeting goes unsaid.
    const std::string greeting = Random_Draw() % 4 == 0 ? "good " + dayTime() + ", " : std::string();
    const char* g = greeting.c_str();
    const int dir = cachedWindHeading;
    const int kt = cachedWindSpeed;
    messaggio m = towerMessage(kLandingClearanceId, false);
    const int r = Draw(3, 5);
    // A wind of exactly 2 knots is still called calm; from 3 knots on the direction and speed are
    // said.
    if (static_cast<float>(cachedWindSpeed) > kCalmWindKt) {
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, %s'wind' #%i# degrees %i knots, runway *%s*, cleared to land", cs, g, dir, kt,
                                  rwy);
                break;
            case 1:
                FormatMessageText(m, "Runway *%s*, 'wind' #%i# degrees %i knots, cleared to land, %s", rwy, dir, kt,
                                  cs);
                break;
            case 2:
                FormatMessageText(m, "%s, cleared to land runway *%s*, 'wind' #%i# degrees %i knots", cs, rwy, dir, kt);
                break;
            case 3:
                FormatMessageText(m, "%s, %s'wind' #%i# degrees %i knots, cleared to land runway *%s*", cs, g, dir, kt,
                                  rwy);
                break;
            default:
                FormatMessageText(m, "%s, runway *%s*, 'wind' #%i# degrees %i knots, cleared to land, no delay", cs,
                                  rwy, dir, kt);
                break;
        }
    } else {
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, %s'wind' calm, runway *%s*, cleared to land", cs, g, rwy);
                break;
            case 1:
                FormatMessageText(m, "Runway *%s*, 'wind' calm, cleared to land, %s", rwy, cs);
                break;
            case 2:
                FormatMessageText(m, "%s, cleared to land runway *%s*, 'wind' calm", cs, rwy);
                break;
            case 3:
                FormatMessageText(m, "%s, %s'wind' calm, cleared to land runway *%s*", cs, g, rwy);
                break;
            default:
                // The one calm variant that doesn't mention the wind at all.
                FormatMessageText(m, "%s, runway *%s*, cleared to land, no delay", cs, rwy);
                break;
        }
    }
    m.confirm = true;
    // clearedToLand is not set here but in the readback, so the flight counts as cleared only once
    // the pilot has answered. A say-again comes back to this method, which draws a new wording and
    // takes the wind as it is by then.
    m.onProcessed = ComunicaClearedToLandReadback;
    m.onSayAgain = ComunicaClearedToLandSayAgain;
    const int slot = VFT_LookupSlotByCallsign(f->nomeVolo);
    // Skipped when the callsign has no slot, which the lookup reports as a negative number. Only
    // the slot and the runway carry information; the other arguments are filled with null, -1 or
    // zero.
    if (slot >= 0) Clearance_PublishDiscrete(slot, rwy, nullptr, -1, -1, -1, -1, nullptr, 0.0f, 0.0f);
    pipeline.dispatch(f, m, "ComunicaClearedToLand");
    // Runs again each time the clearance is repeated, as the say-again leads back here.
    AssignArrivalParking(f);
}

void ComunicaClearedToLandReadback(pilot* f) {
    if (!f) return;
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    messaggio m = towerMessage(0, true);
    switch (Draw(2, 3)) {
        case 0:
            FormatMessageText(m, "Runway *%s*, cleared to land, %s", rwy, cs);
            break;
        case 1:
            FormatMessageText(m, "Cleared to land runway *%s*, %s", rwy, cs);
            break;
        default:
            FormatMessageText(m, "Landing runway *%s*, %s", rwy, cs);
            break;
    }
    pipeline.dispatch(f, m, "ComunicaClearedToLandReadback");
    // Besides granting the clearance, this ends an earlier go-around: the two missed approach
    // marks, set by Tower_MissedApproach and its readback, are cleared so that the new landing
    // starts fresh.
    f->clearedToLand = 1;
    f->cicloMissed = 0;
    f->destroyMissedApproach = false;
    // The exchange ends with the readback: the radio is the pilot's again (a missed approach
    // may be reported at once).
    f->isRadioBusy = 0;
}

void ComunicaClearedToLandSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = towerMessage(kLandingSayAgainId, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    // The repeat is not a stored text: the clearance method runs again from the start, here as in
    // the other say-again methods.
    m.onProcessed = ComunicaClearedToLand;
    pipeline.dispatch(f, m, "ComunicaClearedToLandSayAgain");
}

// ---- after touchdown ------------------------------------------------------------------------

namespace {

// The vacate instruction, heard on `heardOn`: the tower's frequency, or any when the pilot
// asked for it again from ground's.
void announceVacate(pilot* f, FrequencyFilterType heardOn, const char* source) {
    // Also reached when the instruction is repeated, so the transition to LANDED may be asked for
    // more than once in a landing.
    atcFlow.Transition(ATCPhase::LANDED);
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    const bool ground = hasGround(f);
    const std::string gnd = ground ? groundMHz(f) : std::string();
    const std::string& parking = f->finalParkingName;
    // Only set when there is a ground to hand over to; otherwise the old value stays.
    if (ground) f->handOffTo = "ground";
    messaggio m = towerMessage(ground ? kVacateGroundId : kVacateParkingId, false);
    m.frequencyFilter = heardOn;

    if (f->landedOnWrongRunway) {
        // Set even without a ground frequency, where the id was 820, so that the readback is the
        // tower's vacate readback and not the arrival ground one. This case comes before the
        // phraseology setting and the parking are looked at, so neither changes its wording.
        // RunwayArrival names the runway landed on and clearedRunwayName the one that was cleared.
        m.id = kVacateGroundId;
        if (ground)
            FormatMessageText(m,
                              "%s, landing runway *%s* was not authorized, you were cleared runway *%s*. Vacate "
                              "immediately, contact ground on #%s# when vacated",
                              cs, rwy, f->clearedRunwayName, gnd.c_str());
        else
            FormatMessageText(m,
                              "%s, landing runway *%s* was not authorized, you were cleared runway *%s*. Vacate "
                              "immediately",
                              cs, rwy, f->clearedRunwayName);
        LogInfo(kTag, "landed on runway %s, cleared for %s", rwy, f->clearedRunwayName);
        sendVacate(f, m, source);
        return;
    }

    const char* pk = parking.c_str();
    // With standard phraseology there is one fixed wording for each case and no random draw.
    // Ground comes first: a parking is named only when there is no ground frequency, since
    // otherwise ground gives the taxi instruction.
    if (!allowNonStandardPhraseology) {
        if (ground)
            FormatMessageText(m, "%s, vacate runway *%s*, contact ground on #%s# when vacated", cs, rwy, gnd.c_str());
        else if (parking.empty())
            FormatMessageText(m, "%s, vacate runway *%s*, taxi to parking", cs, rwy);
        else if (namedAsStand(parking))
            FormatMessageText(m, "%s, vacate runway *%s*, taxi to %s", cs, rwy, pk);
        else
            FormatMessageText(m, "%s, vacate runway *%s*, taxi to parking %s", cs, rwy, pk);
        sendVacate(f, m, source);
        return;
    }

    // One draw serves the three groups below, for ground, a known parking and no parking. In each
    // of them variant 0 welcomes the pilot to the airport, while variants 2 and 3 leave out the
    // runway designator.
    const int r = Random_Draw() % 4;
    const char* airport = f->arrFullName.c_str();
    if (ground) {
        const char* g = gnd.c_str();
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, welcome to %s, vacate runway *%s*, contact ground on #%s# when vacated", cs,
                                  airport, rwy, g);
                break;
            case 1:
                FormatMessageText(m, "%s, vacate runway *%s*, contact ground on #%s# when vacated", cs, rwy, g);
                break;
            case 2:
                FormatMessageText(m, "%s, exit runway when able, contact ground on #%s# when vacated", cs, g);
                break;
            default:
                FormatMessageText(m, "%s, next available exit, ground on #%s# when clear", cs, g);
                break;
        }
    } else if (!parking.empty()) {
        // Settled once for the four wordings below: a parking called "gate 12" gives "taxi to gate
        // 12", one called "12" gives "taxi to parking 12".
        const char* to = namedAsStand(parking) ? "taxi to" : "taxi to parking";
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, welcome to %s, vacate runway *%s*, %s %s", cs, airport, rwy, to, pk);
                break;
            case 1:
                FormatMessageText(m, "%s, vacate runway *%s*, %s %s", cs, rwy, to, pk);
                break;
            case 2:
                FormatMessageText(m, "%s, exit runway when able, %s %s", cs, to, pk);
                break;
            default:
                FormatMessageText(m, "%s, next available exit, %s %s", cs, to, pk);
                break;
        }
    } else {
        switch (r) {
            case 0:
                FormatMessageText(m, "%s, welcome to %s, vacate runway *%s*, taxi to parking of your choice", cs,
                                  airport, rwy);
                break;
            case 1:
                FormatMessageText(m, "%s, vacate runway *%s*, taxi to parking", cs, rwy);
                break;
            case 2:
                FormatMessageText(m, "%s, exit runway when able, taxi to parking of your choice", cs);
                break;
            default:
                FormatMessageText(m, "%s, next available exit, taxi to parking", cs);
                break;
        }
    }
    sendVacate(f, m, source);
}

// The vacate instruction again for a pilot who asked for it from ground's frequency, heard
// there. (Its own source: the language model's check drops a vacate instruction sent under
// the first one's once the pilot is on ground's frequency.)
void repeatVacateOnGround(pilot* f) {
    if (f) announceVacate(f, FrequencyFilterType::ALL, "Tower_RunwayVacatedRepeat");
}

}  // namespace

void Tower_RunwayVacated(pilot* f) {
    if (f) announceVacate(f, FrequencyFilterType::TOWER, "Tower_RunwayVacated");
}

void Tower_RunwayVacatedResponse(pilot* f) {
    if (!f) return;
    const char* cs = f->nomeVolo;
    const std::string& parking = f->finalParkingName;
    messaggio m = towerMessage(kVacateParkingId, false);
    // A pilot who never called the tower may be on any frequency, and an answer limited to the
    // tower's might not be heard.
    if (towerNeverCalled(f)) m.frequencyFilter = FrequencyFilterType::ALL;
    if (hasGround(f)) {
        f->handOffTo = "ground";
        // The id changes together with the wording: 790 brings the vacate readback, while the
        // parking instructions below keep 820 and bring the arrival ground readback.
        m.id = kVacateGroundId;
        FormatMessageText(m, "%s, contact ground on #%s#", cs, groundMHz(f).c_str());
    } else if (parking.empty()) {
        FormatMessageText(m, "%s, taxi to parking of your choice", cs);
    } else if (namedAsStand(parking)) {
        FormatMessageText(m, "%s, taxi to %s", cs, parking.c_str());
    } else {
        FormatMessageText(m, "%s, taxi to parking %s", cs, parking.c_str());
    }
    sendVacate(f, m, "Tower_RunwayVacatedResponse");
}

void Tower_RunwayVacatedReadback(pilot* f) {
    if (!f) return;
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    messaggio m = towerMessage(0, true);
    // A pilot who switched to ground before reading back (allowed once off the runway) is
    // heard there: the readback waiting for the tower's frequency would hold ground's
    // exchange behind it for good.
    const bool onGround = tunedToGround(f);
    if (towerNeverCalled(f) || onGround) m.frequencyFilter = FrequencyFilterType::ALL;
    if (hasGround(f)) {
        const std::string gnd = groundMHz(f);
        if (f->landedOnWrongRunway)
            FormatMessageText(m, "Vacating runway *%s* immediately, ground on #%s# when vacated, %s", rwy, gnd.c_str(),
                              cs);
        else
            FormatMessageText(m, "Vacating runway *%s*, ground on #%s#, %s", rwy, gnd.c_str(), cs);
        f->nextFrequencyName = "GROUND";
        // Once off the runway the hand-off is due now (a pilot already on ground's frequency
        // has reached it); before, the landing-runway watch makes it when the aircraft
        // leaves the runway.
        if (f->targetRunwayVacated == 1)
            f->frequenzaObiettivoHandoffOnly = onGround ? 0.0 : f->arrivalAirport.groundFrequency;
    } else {
        FormatMessageText(m, "Vacating runway *%s* immediately, %s", rwy, cs);
    }
    pipeline.dispatch(f, m, "Tower_RunwayVacatedReadback");
    // Gives the radio back to the pilot, so the next call, such as the first one to ground, can
    // begin.
    f->isRadioBusy = 0;
}

void Tower_RunwayVacatedSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = towerMessage(kVacateSayAgainId, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    // The usual case, a pilot still on the tower's frequency who hears the whole instruction
    // again. The two branches below replace it.
    m.onProcessed = Tower_RunwayVacated;
    // Tested before the ground frequency, so a pilot who never called the tower gets the shorter
    // answer of Tower_RunwayVacatedResponse even when ground is tuned.
    if (towerNeverCalled(f)) {
        m.frequencyFilter = FrequencyFilterType::ALL;
        m.onProcessed = Tower_RunwayVacatedResponse;
    } else if (tunedToGround(f)) {
        // A pilot who switched to ground before reading back (allowed once off the runway)
        // asks there, and hears the answer there, as his readback is heard there.
        m.frequencyFilter = FrequencyFilterType::ALL;
        m.onProcessed = repeatVacateOnGround;
    }
    pipeline.dispatch(f, m, "Tower_RunwayVacatedSayAgain");
}

// ---- missed approach ------------------------------------------------------------------------

int Tower_MissedApproachAltitude(pilot* f, int obstacleFt) {
    // Stays zero when no obstacle is given, and then has no say in the maximum below; the flight's
    // terrain fields also keep their old values.
    int terrainSafe = 0;
    if (obstacleFt >= 1) {
        const AircraftCategoryProfile* p = DescentController_GetProfile(f->category);
        const bool mountainous = static_cast<double>(obstacleFt) > p->mountainThresholdFt;
        double margin = mountainous ? p->terrainMarginMountainFt : p->terrainMarginFlatFt;
        // The larger of the terrain margin and the obstacle clearance is used. With an obstacle at
        // 2015 ft and a larger value of 1000 ft, the safe altitude is 3015 ft, rounded up to 3500.
        if (p->obstacleClearanceFt > margin) margin = p->obstacleClearanceFt;
        f->terrainMaxAheadFt = obstacleFt;
        f->terrainSafeAltitudeFt = obstacleFt + margin;
        f->terrainIsMountainous = mountainous;
        terrainSafe = roundUp(static_cast<int>(f->terrainSafeAltitudeFt), 500);
    }
    // A runway height under 1 ft is taken as unknown and the airport's height is used instead.
    const float runwayFt = f->RunwayArrival.heightft >= 1.0f ? f->RunwayArrival.heightft : f->arrAirportHeightFt;
    // 7,000 ft above the runway rounded up to a whole thousand, or the flight's own cruise
    // level when that is lower (a short hop is sent around no higher than it flew).
    int base = (static_cast<int>(runwayFt) + 7999) / 1000 * 1000;
    // The cap lowers only the base. The present altitude and the terrain are compared after it and
    // can still take the result above the planned level.
    if (f->plannedFL > 0 && f->plannedFL * 100 < base) base = f->plannedFL * 100;
    const int current = roundUp(static_cast<int>(f->alt), 500);
    // The highest of three values wins, so the aircraft is never sent below where it is now or
    // below the safe altitude. A runway at 640 ft gives a base of 8000; with the aircraft at 6230
    // ft (6500) and terrain needing 3500, the answer is 8000. With a planned level of 60 the base
    // drops to 6000 and the answer is 6500.
    int altitude = base;
    if (current > altitude) altitude = current;
    if (terrainSafe > altitude) altitude = terrainSafe;
    // Needed for a planned level that is no multiple of 500 ft: level 58 gives 5800, said as 6000.
    return roundUp(altitude, 500);
}

void Tower_MissedApproach(pilot* f) {
    if (!f) return;
    atcFlow.Transition(ATCPhase::DEPARTURE);
    static const int kLandingIds[] = {kLandingSayAgainId, kLandingClearanceId, 600, 610};
    // Done before the go-around is sent, so that a landing clearance or say-again still waiting is
    // not heard after it.
    pipeline.purgeByMessageIds(kLandingIds, 4);
    f->destroyMissedApproach = true;
    BuildImmediateArrivalPath(f, "Missed approach \xE2\x80\x94 rebuild immediate approach", true, false);

    // A VFR flight gets no new altitude here; the tower's answer then says altezzaDiscesaFeet as
    // it stands.
    if (!f->vfrFlight) {
        const int route = CalcolaAltezzaOstacoliPercorso(f, 0.1f);
        // The stored maximum is only ever raised here, so a higher obstacle found earlier still
        // counts.
        if (route > f->ostacoloMassimoFt) f->ostacoloMassimoFt = route;
        // The height of the ground under the aircraft, in feet: the altitude is already in feet,
        // the height above ground is in metres. At 3000 ft and 300 m above ground this gives 2015.
        // A height of zero or less gives no usable figure, and 0 is used.
        const int below = f->agl > 0.0f ? static_cast<int>(f->alt - f->agl * kFeetPerMetre) : 0;
        const int obstacle = f->ostacoloMassimoFt > below ? f->ostacoloMassimoFt : below;
        const int altitude = Tower_MissedApproachAltitude(f, obstacle);
        if (altitude > 0) {
            // The same altitude goes into each of these fields so that they agree, and into
            // clearedFL in hundreds of feet: 8000 gives 80. Tower_MissedApproachResponse later
            // reads altezzaDiscesaFeet, so it must be set before that answer is worded.
            f->altezzaDiscesaFeet = altitude;
            f->lastAnnouncedTargetAlt = altitude;
            f->targetAltitudeFt = altitude;
            f->clearedFL = altitude / 100;
            f->nuovaAltitudineAnnunciata = false;
        }
        LogInfo(kTag, "missed approach: obstacle %d ft, climb to %d ft", obstacle, altitude);
    }

    const char* airport = f->arrFullName.c_str();
    const char* cs = f->nomeVolo;
    messaggio m = towerMessage(kGoingAroundId, true);
    switch (Draw(2, 3)) {
        case 0:
            FormatMessageText(m, "%s Tower, %s going around", airport, cs);
            break;
        case 1:
            FormatMessageText(m, "%s Tower, %s, missed approach", airport, cs);
            break;
        default:
            FormatMessageText(m, "Tower, %s going around", cs);
            break;
    }
    // Only the pilot's report goes out here. The landing clearance is withdrawn later, in the
    // readback of the tower's answer.
    m.onProcessed = Tower_MissedApproachResponse;
    pipeline.dispatch(f, m, "Tower_MissedApproach");
    // Fixes are not skipped as passed while the aircraft turns onto the new arrival.
    f->lastFixSwitchTime = XPLMGetElapsedTime() + kWaypointSkipQuietSeconds;
}

void Tower_MissedApproachResponse(pilot* f) {
    if (!f) return;
    // The missed approach is flown straight out along the runway: its heading (true in the
    // runway slot, spoken magnetic), or the present heading when no arrival runway is known.
    // The rebuilt arrival's first fix may lie behind the aircraft; it is flown to later.
    float heading = f->heading;
    const pilot::runwayInfo& rwy = f->RunwayArrival;
    // Either a name or a position is enough for the runway to count as known. Adding the variation
    // turns its true heading into the magnetic one that is spoken.
    if (rwy.name[0] != '\0' || rwy.lat != 0.0f || rwy.lon != 0.0f) heading = rwy.heading + f->magneticVariation;
    heading = std::fmod(heading, 360.0f);
    // fmod keeps the sign, so a runway heading of 5 with a variation of -8 gives -3, which becomes
    // 357.
    if (heading < 0.0f) heading += 360.0f;
    int hdg = static_cast<int>(std::lround(heading));
    // Rounded to the nearest five degrees unless precise headings are wanted: 272 gives 270 and
    // 273 gives 275.
    if (!preciseHeading) hdg = (hdg + 2) / 5 * 5;
    hdg = HeadingAsSaid(hdg);
    if (!preciseHeading) f->turnDirectionText = GetLeftRightDirectionStringa(f->heading, static_cast<float>(hdg));
    const std::string hdgText = FormatHeading(hdg, 3);
    const std::string altitude = Utils_FeetsOrFL(f->altezzaDiscesaFeet);
    const char* cs = f->nomeVolo;
    // On the heading flown already the aircraft is told to fly it, not to turn onto it.
    const std::string turnOrFly =
        Heading_IsTurn(f->heading, static_cast<float>(hdg))
            ? "turn " + GetLeftRightDirectionStringa(f->heading, static_cast<float>(hdg)) + " heading"
            : "fly heading";
    messaggio m = towerMessage(kGoAroundId, false);
    switch (Draw(2, 3)) {
        case 0:
            FormatMessageText(m, "%s, go around, %s #%s#, climb and maintain %s", cs, turnOrFly.c_str(),
                              hdgText.c_str(), altitude.c_str());
            break;
        case 1:
            FormatMessageText(m, "%s, go around, fly heading #%s#, climb and maintain %s", cs, hdgText.c_str(),
                              altitude.c_str());
            break;
        default:
            FormatMessageText(m, "%s, go around now, heading #%s#, climb %s", cs, hdgText.c_str(), altitude.c_str());
            break;
    }
    // One readback serves the three variants, so it says the turn or "fly heading" even where the
    // drawn text has another phrase. It is built from the same heading and altitude strings, so
    // the numbers agree, and snprintf cuts it to the size of the field.
    std::snprintf(m.response, sizeof m.response, "Going around, %s #%s#, climb and maintain %s, %s", turnOrFly.c_str(),
                  hdgText.c_str(), altitude.c_str(), cs);
    m.confirm = true;
    m.onProcessed = Tower_MissedApproachReadback;
    m.onSayAgain = Tower_MissedApproachSayAgain;
    pipeline.dispatch(f, m, "Tower_MissedApproachResponse");
}

void Tower_MissedApproachReadback(pilot* f) {
    if (!f) return;
    // From here a new landing clearance is needed before the flight counts as cleared again.
    f->clearedToLand = 0;
    f->flightPhase = FlightPhase::Airborne;
    atcFlow.Transition(ATCPhase::DEPARTURE);
    // Stays 1 until the next landing clearance is read back.
    f->cicloMissed = 1;
    f->HandoffTorreComunicato = false;
    f->ilsAltitudeReached = false;
    // A top of descent already reached is kept only when arrivalState is 2 and the flight plan has
    // entries; in every other case it is set to zero and has to be reached again.
    if (!(f->todReached == 1 && f->arrivalState == 2 && !f->FlightPlan.empty())) f->todReached = 0;
    // This and the terrain scan time go back to zero, so neither carries over from the abandoned
    // approach.
    f->lastDescentCallTime = 0.0;
    f->lastTerrainScanTime = 0.0;
    messaggio m = towerMessage(0, true);
    // Passed through "%s" and not used as the format itself, so a percent sign in the text does no
    // harm.
    FormatMessageText(m, "%s", response);
    pipeline.dispatch(f, m, "Tower_MissedApproachReadback");
    f->isRadioBusy = 0;
}

void Tower_MissedApproachSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = towerMessage(kGoAroundSayAgainId, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    // The tower's answer is worked out again with the heading flown by then, so a repeat may say
    // "fly heading" where the first said "turn".
    m.onProcessed = Tower_MissedApproachResponse;
    pipeline.dispatch(f, m, "Tower_MissedApproachSayAgain");
}
