/*
 * Carries the talk in which a pilot asks for a route clearance, receives it, reads it back and is
 * confirmed, on the ground or in the air. Messages go to the pipeline with the next step as their
 * onProcessed callback, so control normally runs request, response, readback, squawk check,
 * confirmation, RequestIFRClearanceGot. The pilot holds the levels, flags and squawk;
 * ifrClearanceKept holds the wording variant and the expected level, speed and fix, refilled by
 * the response. IFRClearance_InitialLevel therefore has to run before the clearance or readback
 * text is assembled. A change of departure runway joins the same chain at the request or the
 * response, then lays a new taxi route.
 */
#include "atc/IFRClearance.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/CenterFrequencies.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "airport/RouteTerrain.h"
#include "airport/RunwaySelection.h"
#include "atc/ATCFlowState.h"
#include "atc/CenterCalls.h"
#include "atc/DepartureTaxiRoute.h"
#include "base/AutoFlyLink.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "base/TickState.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/PlayOut.h"
#include "radio/Speech.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"

// One instance shared by whichever pilot is being cleared. The response resets and fills it, and
// the readback reads it later, so the pilot repeats the variant and expected level that were
// actually spoken.
IFRClearanceKept ifrClearanceKept;

namespace {

constexpr const char* kTag = "IFRClearance";
// In hundreds of feet, like the other levels here: 30 is 3,000 ft. The response raises a lower
// initial level to this before it looks at terrain.
constexpr int kFloorFL = 30;

// ---- text assembly ----------------------------------------------------------------------------

// The values a clearance or readback text is assembled from, one per placeholder kind.
enum Field { CALLSIGN, DAYTIME, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, SPEED, FIX, EXPECT, DEPFREQ, SQUAWK };

// The fields stand in the order of the placeholders in the text, one for each. A field added to or
// moved in one has to be matched in the other, or the values after it land in the wrong places.
struct Template {
    const char* text;  // each %s or %i takes the next field
    std::vector<Field> fields;
};

// Replaces each %s / %i of the template by the next field's text. Values are inserted as
// they stand, so a name holding '%' cannot act as a directive.
std::string assemble(const Template& t, const std::vector<std::string>& values) {
    // values is indexed by Field, while next walks the template's own list. A placeholder beyond
    // the end of that list puts nothing in the text. Both %s and %i take a string, so the squawk
    // arrives already converted.
    std::string out;
    std::size_t next = 0;
    for (const char* p = t.text; *p; ++p) {
        // Reading p[1] is within bounds even when '%' is the last character, since it then meets
        // the terminating zero. Such a '%' is copied as it stands.
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'i')) {
            if (next < t.fields.size()) out += values[static_cast<std::size_t>(t.fields[next])];
            ++next;
            ++p;
            continue;
        }
        out += *p;
    }
    return out;
}

// Compares to the nearest whole unit, so two values that differ by a rounding error, such as
// 12180.0 and 12180.3, count as the same frequency. An exact comparison of doubles could miss
// them.
bool sameFrequency(double a, double b) { return std::llround(a) == std::llround(b); }

const std::vector<pilot::sid>& sidList(const pilot* f) { return f->sids; }

// A negative selectedSID turns into a huge index in the cast, so the single bound check catches it
// as well and gives an empty name.
std::string sidName(const pilot* f) {
    const std::size_t i = static_cast<std::size_t>(f->selectedSID);
    return i < sidList(f).size() ? sidList(f)[i].name : std::string();
}

std::string dayTime() { return Utils_GetDayTime(DataRefs_ReadFloat(oraSimulata)); }

// Gathers a value for each placeholder kind, whether or not the chosen template uses it. Level and
// squawk are read from the pilot, so they must be set before this is called.
std::vector<std::string> fieldValues(const pilot* f, const std::string& daytime, const std::string& depFreq) {
    // The size relies on SQUAWK being the last Field. A new field has to go before it, or its
    // value would be written past the end.
    std::vector<std::string> v(SQUAWK + 1);
    v[CALLSIGN] = f->nomeVolo;
    v[DAYTIME] = daytime;
    // Carries its own comma and trailing space, so that "%scleared" reads correctly with or
    // without it. The departure frequency text handed in as depFreq follows the same pattern.
    v[PREFIX] = f->isRunwayChange ? "runway change approved, " : "";
    v[ARRIVAL] = f->arrFullName;
    v[SID] = sidName(f);
    v[RUNWAY] = f->departureRunway;
    v[LEVEL] = Utils_FeetsOrFL(f->clearedFL * 100);
    v[SPEED] = ifrClearanceKept.speedText;
    v[FIX] = ifrClearanceKept.expectFix;
    v[EXPECT] = ifrClearanceKept.expectText;
    v[DEPFREQ] = depFreq;
    v[SQUAWK] = std::to_string(f->squawk);
    return v;
}

// Seconds a pilot-side transmission keeps the frequency busy.
int talkTime(const char* text) {
    // With speech on, the time follows the phrase length: a length of 70 gives 10 seconds. Without
    // speech it is 3 to 12 seconds for a non-negative draw, or none at all in developer mode.
    if (isSpeechActivated) return calcolaLunghezzaFrase(text) / 7;
    if (developerDEBUG) return 0;
    return 3 + Random_Draw() % 10;
}

// The text passes through "%s" and not as the format itself, so a '%' in an airport name is
// printed and not interpreted. Callers add the callbacks and busy time afterwards; what they leave
// out keeps its kEmptyMessage value.
messaggio message(int id, const std::string& text, FrequencyFilterType facility, bool isPilot) {
    messaggio m = kEmptyMessage;
    m.id = id;
    FormatMessageText(m, "%s", text.c_str());
    SetFrequencyFilter(m.frequencyFilter, facility);
    m.isPilot = isPilot;
    return m;
}

// A clearance asked for on the ground stays on the ground side even if the aircraft has lifted off
// by the readback, because sendRequest noted where it was asked for.
bool groundSide(const pilot* f) { return f->clearanceRequestedOnGround == 1 || f->onGround == 1; }

// ---- airports -----------------------------------------------------------------------------

struct AirportFound {
    bool found = false;
    // heightM is in metres, as the simulator gives it; the departure branch of the request
    // converts it to feet.
    float lat = 0.0f, lon = 0.0f, heightM = 0.0f;
    std::string name;
};

// The airport of this ident in the simulator's navigation database, nearest to the last
// plan entry (or to the aircraft when asked and the plan is empty).
AirportFound findAirport(const pilot* f, const std::string& icao, bool nearAircraftWhenNoPlan) {
    // An empty ident or a failed search returns this untouched, with found false and zero
    // coordinates, so callers test found before they use the rest.
    AirportFound a;
    if (icao.empty()) return a;
    float lat = 0.0f, lon = 0.0f;
    bool withRef = true;
    if (!f->FlightPlan.empty()) {
        lat = f->FlightPlan.back().lat;
        lon = f->FlightPlan.back().lon;
    } else if (nearAircraftWhenNoPlan) {
        lat = static_cast<float>(f->lat);
        lon = static_cast<float>(f->lon);
    } else {
        // Without a plan or a wanted aircraft position there is no reference point. Both pointers
        // are then passed as null, so that latitude and longitude 0 are not mistaken for a real
        // place.
        withRef = false;
    }
    const XPLMNavRef ref =
        FindNavAidByIdent(icao.c_str(), withRef ? &lat : nullptr, withRef ? &lon : nullptr, xplm_Nav_Airport);
    if (ref == XPLM_NAV_NOT_FOUND) return a;
    char name[256] = {};
    XPLMGetNavAidInfo(ref, nullptr, &a.lat, &a.lon, &a.heightM, nullptr, nullptr, nullptr, name, nullptr);
    a.found = true;
    a.name = name;
    return a;
}

// ---- the request text -------------------------------------------------------------------

// The pilot's request on the ground (delivery, else ground, else tower) or to Center in the
// air, sent with the clearance as its completion.
void sendRequest(pilot* f, const char* resetReason) {
    // Kept for groundSide, which the readback asks later, when onGround may have changed.
    f->clearanceRequestedOnGround = f->onGround;
    const char* kind = f->vfrFlight ? "VFR" : "IFR";
    char text[512];
    FrequencyFilterType facility = FrequencyFilterType::ALL;
    if (f->onGround == 1) {
        DepartureTaxi_ResetBeforeGroundClearance(f, resetReason);
        const Parser& apt = f->departureAirport;
        // A frequency of zero or less means the airport lacks that position, and the call falls to
        // the next one: with no delivery and ground at a positive frequency, the pilot calls
        // ground.
        const char* who = apt.deliveryFrequency > 0.0 ? "delivery" : apt.groundFrequency > 0.0 ? "ground" : "tower";
        std::snprintf(text, sizeof text, "%s %s, good %s, %s request %s clearance to %s as filed", f->depFullName, who,
                      dayTime().c_str(), f->nomeVolo, kind, f->arrFullName.c_str());
    } else {
        std::snprintf(text, sizeof text, "%s, good %s, %s request %s clearance to %s as filed", f->nomeFreqCenter,
                      dayTime().c_str(), f->nomeVolo, kind, f->arrFullName.c_str());
        facility = FrequencyFilterType::CENTER;
    }
    messaggio m = message(20, text, facility, true);
    m.onProcessed = FlightPlanning_RequestIFRClearanceResponse;
    // Has to follow the building of the message, since the time is worked out from the text stored
    // in it.
    m.busy = talkTime(m.text);
    pipeline.dispatch(f, m, "FlightPlanning_RequestIFRClearance");
}

// ---- templates ----------------------------------------------------------------------------

const Template& sidClearanceTemplate(int variant, bool greeting, bool expect, bool speed) {
    // Static, because the function returns a reference to one of the entries. The switch below
    // picks by position, so an entry inserted or moved here shifts the indexes it uses.
    static const Template t[] = {
        {"%s, good %s, cleared to %s via #%s#, runway *%s* departure. Initial altitude %s. squawk #%i#.",
         {CALLSIGN, DAYTIME, ARRIVAL, SID, RUNWAY, LEVEL, SQUAWK}},
        {"%s, good %s, cleared to %s via #%s#, runway *%s* departure. Initial altitude %s, expect %s. squawk #%i#.",
         {CALLSIGN, DAYTIME, ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, SQUAWK}},
        {"%s, cleared to %s via #%s#, runway *%s* departure. Initial altitude %s. squawk #%i#.",
         {CALLSIGN, ARRIVAL, SID, RUNWAY, LEVEL, SQUAWK}},
        {"%s, cleared to %s via #%s#, runway *%s* departure. Initial altitude %s, expect %s. squawk #%i#.",
         {CALLSIGN, ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, SQUAWK}},
        // 4: variant 1
        {"%s, %scleared to %s via the #%s# departure. Runway *%s*. Maintain %s. squawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, SQUAWK}},
        {"%s, %scleared to %s via the #%s# departure. Runway *%s*. Maintain %s, expect %s. squawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, SQUAWK}},
        // 6: variant 2
        {"%s, %scleared to %s via the #%s# departure, runway *%s*. Climb and maintain %s, and %s until #%s#. "
         "Expect %s. %ssquawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, SPEED, FIX, EXPECT, DEPFREQ, SQUAWK}},
        {"%s, %scleared to %s via the #%s# departure, runway *%s*. Climb and maintain %s. %ssquawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, DEPFREQ, SQUAWK}},
        {"%s, %scleared to %s via the #%s# departure, runway *%s*. Climb and maintain %s. Expect %s. %ssquawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, DEPFREQ, SQUAWK}},
        // 9: variant 3 with greeting
        {"%s, good %s, cleared to %s via #%s# departure. Runway *%s*. Maintain %s, speed %s until #%s#, expect %s. "
         "%ssquawk #%i#.",
         {CALLSIGN, DAYTIME, ARRIVAL, SID, RUNWAY, LEVEL, SPEED, FIX, EXPECT, DEPFREQ, SQUAWK}},
        {"%s, good %s, cleared to %s via #%s# departure. Runway *%s*. Maintain %s. %ssquawk #%i#.",
         {CALLSIGN, DAYTIME, ARRIVAL, SID, RUNWAY, LEVEL, DEPFREQ, SQUAWK}},
        {"%s, good %s, cleared to %s via #%s# departure. Runway *%s*. Maintain %s, expect %s. %ssquawk #%i#.",
         {CALLSIGN, DAYTIME, ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, DEPFREQ, SQUAWK}},
        // 12: variant 3 without greeting
        {"%s, %scleared to %s via the #%s# departure. Runway *%s*. Maintain %s, speed %s until #%s#, expect %s. "
         "%ssquawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, SPEED, FIX, EXPECT, DEPFREQ, SQUAWK}},
        {"%s, %scleared to %s via the #%s# departure. Runway *%s*. Maintain %s. %ssquawk #%i#. Verify information, "
         "please.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, DEPFREQ, SQUAWK}},
        {"%s, %scleared to %s via the #%s# departure. Runway *%s*. Maintain %s, expect %s. %ssquawk #%i#. Verify "
         "information, please.",
         {CALLSIGN, PREFIX, ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, DEPFREQ, SQUAWK}},
    };
    // Variant 0 adds two offsets: no greeting with an expected level gives 2 + 1, entry 3. Variant
    // 3 starts at 9 with a greeting and at 12 without: no greeting, expected level but no speed
    // gives 12 + 2, entry 14.
    switch (variant) {
        case 0:
            return t[(greeting ? 0 : 2) + (expect ? 1 : 0)];
        case 1:
            return t[expect ? 5 : 4];
        case 2:
            // A speed is spoken only together with an expected level, because the one template
            // with a speed here also names the expectation. With a speed alone, entry 7 is used
            // and the speed is left out.
            return expect && speed ? t[6] : t[expect ? 8 : 7];
        default: {
            const int base = greeting ? 9 : 12;
            if (!expect) return t[base + 1];
            return t[speed ? base : base + 2];
        }
    }
}

// The counterpart for a clearance "as filed". These phrasings have no place for a SID, speed or
// expected level, so whatever is kept of those goes unspoken. A greeting changes the choice for
// variant 0 and for the default case.
const Template& noSidClearanceTemplate(int variant, bool greeting) {
    static const Template t[] = {
        {"%s, good %s, cleared to %s as filed, runway *%s* departure. Initial altitude %s. squawk #%i#.",
         {CALLSIGN, DAYTIME, ARRIVAL, RUNWAY, LEVEL, SQUAWK}},
        {"%s, cleared to %s as filed, runway *%s* departure. Initial altitude %s. squawk #%i#.",
         {CALLSIGN, ARRIVAL, RUNWAY, LEVEL, SQUAWK}},
        {"%s, %scleared to %s. Runway *%s* departure. Maintain %s. squawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, RUNWAY, LEVEL, SQUAWK}},
        {"%s, %scleared to %s as filed. Runway *%s* departure. Climb and maintain %s. squawk #%i#.",
         {CALLSIGN, PREFIX, ARRIVAL, RUNWAY, LEVEL, SQUAWK}},
        {"%s, good %s, cleared to %s as filed, runway *%s* departure. Maintain %s. %ssquawk #%i#.",
         {CALLSIGN, DAYTIME, ARRIVAL, RUNWAY, LEVEL, DEPFREQ, SQUAWK}},
        {"%s, cleared to %s as filed, runway *%s* departure. Maintain %s. %ssquawk #%i#.",
         {CALLSIGN, ARRIVAL, RUNWAY, LEVEL, DEPFREQ, SQUAWK}},
    };
    switch (variant) {
        case 0:
            return t[greeting ? 0 : 1];
        case 1:
            return t[2];
        case 2:
            return t[3];
        default:
            return t[greeting ? 4 : 5];
    }
}

// Picks the pilot's words to match the controller's variant. Callsign comes last in each entry,
// where the clearance has it first.
const Template& readbackTemplate(bool hasSid, int variant, bool expect) {
    static const Template sid[] = {
        {"Cleared to %s via #%s#, runway *%s* departure. Initial altitude %s. squawk #%i#, %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, SQUAWK, CALLSIGN}},
        {"Cleared to %s via #%s#, runway *%s* departure. Initial altitude %s, expect %s. squawk #%i#, %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, SQUAWK, CALLSIGN}},
        {"Cleared to %s, #%s# departure runway *%s*. Maintain %s. squawk #%i#. %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, SQUAWK, CALLSIGN}},
        {"Cleared to %s, #%s# departure runway *%s*. Maintain %s, expect %s. squawk #%i#. %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, SQUAWK, CALLSIGN}},
        {"Copy, cleared to %s via #%s#, runway *%s*. %s. %ssquawk #%i#. %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, DEPFREQ, SQUAWK, CALLSIGN}},
        {"Copy, cleared to %s via #%s#, runway *%s*. %s, expect %s. %ssquawk #%i#. %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, DEPFREQ, SQUAWK, CALLSIGN}},
        {"Cleared %s, #%s#, runway *%s*. %s. %ssquawking #%i#. %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, DEPFREQ, SQUAWK, CALLSIGN}},
        {"Cleared %s, #%s#, runway *%s*. %s, expect %s. %ssquawking #%i#. %s.",
         {ARRIVAL, SID, RUNWAY, LEVEL, EXPECT, DEPFREQ, SQUAWK, CALLSIGN}},
    };
    static const Template noSid[] = {
        {"Cleared to %s, runway *%s* departure. Initial altitude %s. squawk #%i#, %s.",
         {ARRIVAL, RUNWAY, LEVEL, SQUAWK, CALLSIGN}},
        {"Cleared to %s, runway *%s*. Maintain %s. squawk #%i#. %s.", {ARRIVAL, RUNWAY, LEVEL, SQUAWK, CALLSIGN}},
        {"Cleared to %s as filed, runway *%s*. %s initial. squawk #%i#. %s.",
         {ARRIVAL, RUNWAY, LEVEL, SQUAWK, CALLSIGN}},
        {"Cleared %s, runway *%s* departure. %s. %ssquawking #%i#. %s.",
         {ARRIVAL, RUNWAY, LEVEL, DEPFREQ, SQUAWK, CALLSIGN}},
    };
    // The response stores -1 when it clears an airborne aircraft. If the request was made on the
    // ground, the readback still comes through here, and this turns -1 into the first phrasing
    // instead of an index before the table.
    const int v = variant < 0 || variant > 3 ? 0 : variant;
    // The SID table holds a pair for each variant, without and with an expected level: variant 2
    // with one is entry 5. The other table has a single entry for each variant.
    return hasSid ? sid[v * 2 + (expect ? 1 : 0)] : noSid[v];
}

// ---- levels -------------------------------------------------------------------------------

// The level without SID restrictions to go by.
int ruleA(pilot* f) {
    // Tries the first plan entry's level, then a low cruise level, then the level already cleared.
    // With cruise at 350, a first entry of 50 gives 50. With no level in the first entry, cruise
    // at 80 gives 80, but cruise at 350 leaves clearedFL as it was, and the response's floor
    // catches a zero there.
    if (f->FlightPlan.empty()) return f->plannedFL;
    const int first = f->FlightPlan.front().fl;
    if (first > 0 && first < f->plannedFL) return first;
    if (f->plannedFL <= 100) {
        // The aircraft is cleared straight to its cruise level here, so there is no higher level
        // left to expect.
        ifrClearanceKept.expectText[0] = '\0';
        return f->plannedFL;
    }
    return f->clearedFL;
}

void setExpect(int level, const std::string& fix) {
    std::snprintf(ifrClearanceKept.expectText, sizeof ifrClearanceKept.expectText, "%s at #%s#",
                  Utils_FeetsOrFL(level * 100), fix.c_str());
}

}  // namespace

// ---- public pieces ------------------------------------------------------------------------

bool IFRClearance_HasSid(const pilot* f) {
    // Everything has to hold: the lookup is on, a SID is filed and found, and the selection lies
    // inside the list. The response and the readback both ask this, so a selection changed between
    // the two would change the form of the readback.
    return f && lookForSID && f->sidFiled && f->numeroDiSidTrovate >= 1 && f->selectedSID >= 0 &&
           static_cast<std::size_t>(f->selectedSID) < f->sids.size();
}

// Besides returning the level, this fills the kept speed, fix and expectation, so it is more than
// a query. The result may still be zero or below the floor; the response corrects that.
int IFRClearance_InitialLevel(pilot* f, bool hasSid) {
    if (!hasSid) return ruleA(f);
    const std::vector<pilot::flightPlanLoc>& plan = f->FlightPlan;
    struct Restriction {
        std::string name;
        int level;
    };
    std::vector<Restriction> collected;
    std::size_t run = 0;
    // Walks just the unbroken run of SID legs at the front of the plan. A SID leg found after some
    // other leg is not reached.
    for (; run < plan.size() && plan[run].order == kLegSid; ++run) {
        const pilot::flightPlanLoc& e = plan[run];
        // The first speed met wins, because later ones find the text already filled. This depends
        // on the response having emptied the kept data first; otherwise a speed from an earlier
        // clearance would remain.
        if (e.spd > 0 && !ifrClearanceKept.speedText[0])
            std::snprintf(ifrClearanceKept.speedText, sizeof ifrClearanceKept.speedText, "%d knots", e.spd);
        if (e.rest > 0) collected.push_back({e.name, e.rest});
    }
    const bool beginsWithSid = run > 0;
    if (beginsWithSid)
        CopyText(ifrClearanceKept.expectFix, sizeof ifrClearanceKept.expectFix, plan[run - 1].name.c_str());
    else if (!plan.empty())
        CopyText(ifrClearanceKept.expectFix, sizeof ifrClearanceKept.expectFix, plan.front().name.c_str());
    // Without a level restriction on the SID no expectation is set, though the speed and fix
    // gathered above stay in the kept data.
    if (collected.empty()) return ruleA(f);

    // The plan cannot be empty here, since at least one restriction was collected from it. The
    // starting value is the first entry's fl, not its rest.
    int initial = plan.front().fl;
    // The last of the increasing chain of restrictions below the cruise level.
    int last = initial;
    const Restriction* taken = nullptr;
    // Starts at the second restriction and takes a level only if it is above the last one taken
    // and below cruise. From an initial 50 with restrictions 50, 70, 60, 110 and cruise 350, it
    // takes 70, passes over 60 and ends on 110, which becomes the expected level at that fix.
    for (std::size_t i = 1; i < collected.size(); ++i) {
        if (collected[i].level > last && collected[i].level < f->plannedFL) {
            last = collected[i].level;
            taken = &collected[i];
        }
    }
    if (taken)
        setExpect(taken->level, taken->name);
    else if (initial < f->plannedFL && beginsWithSid)
        setExpect(f->plannedFL, ifrClearanceKept.expectFix);

    // The initial level may not exceed a known cruise level: 120 with cruise 90 becomes 90, and
    // nothing higher is then to be expected. A cruise level of zero counts as unknown and sets no
    // limit.
    if (f->plannedFL > 0 && initial > f->plannedFL) {
        initial = f->plannedFL;
        ifrClearanceKept.expectText[0] = '\0';
    }
    // The first entry gave no usable level. An expectation set above survives this, unless ruleA
    // drops it for a cruise level of 100 or less.
    if (initial <= 0) return ruleA(f);
    return initial;
}

int IFRClearance_AssignSquawk(int current, int draw) {
    // 0 and 2902 count as no code assigned. Another value is kept, so a repeated request does not
    // change the pilot's code.
    if (current != 0 && current != 2902) return current;
    char octal[8];
    // Writes nine bits as octal digits and reads them back as a decimal number, so no digit goes
    // above 7. A draw of 83 is octal 123 and gives 2123; the results run from 2000 to 2777.
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(draw) & 0777u);
    return 2000 + std::atoi(octal);
}

std::string IFRClearance_ClearanceText(const pilot* f, bool hasSid, int variant, bool greeting) {
    const Parser& apt = f->departureAirport;
    std::string depFreq;
    // Left out when the airport has no departure frequency or when it is the one already tuned.
    // The text ends in a space, because the templates put it directly before "squawk".
    if (apt.departureFrequency > 0.0 && !sameFrequency(apt.departureFrequency, actualFrequency))
        depFreq = "Departure frequency on #" + printFrequenciesDecimals(apt.departureFrequency) + "#. ";
    const std::vector<std::string> values = fieldValues(f, greeting ? dayTime() : std::string(), depFreq);
    if (!hasSid) return assemble(noSidClearanceTemplate(variant, greeting), values);
    return assemble(sidClearanceTemplate(variant, greeting, ifrClearanceKept.expectText[0] != '\0',
                                         ifrClearanceKept.speedText[0] != '\0'),
                    values);
}

// Reads the same kept data and pilot fields as the clearance. It has to run before another
// response resets them, or the pilot would read back something he was not told.
std::string IFRClearance_ReadbackText(const pilot* f, bool hasSid, int variant) {
    const Parser& apt = f->departureAirport;
    std::string depFreq;
    if (apt.departureFrequency > 0.0)
        depFreq = "Departure on #" + printFrequenciesDecimals(apt.departureFrequency) + "#. ";
    return assemble(readbackTemplate(hasSid, variant, ifrClearanceKept.expectText[0] != '\0'),
                    fieldValues(f, std::string(), depFreq));
}

// ---- the exchange -------------------------------------------------------------------------

void FlightPlanning_RequestIFRClearance(pilot* f) {
    if (!f) return;
    // Requested but not yet cleared means the exchange is still running, and a second request
    // would start a parallel chain of messages. Once isIFRCleared is set, a new request passes.
    if (f->isIFRCleared == 0 && f->isIFRRequested == 1) {
        LogInfo(kTag, "Skipping duplicate IFR/VFR clearance request: request already pending");
        return;
    }
    f->isIFRRequested = 1;
    atcFlow.Transition(ATCPhase::PREFLIGHT);
    // With no SID lookup there is nothing to choose, so the choice counts as made. ChangeDepRunway
    // depends on this flag to renew the clearance.
    if (!lookForSID) f->sidSelezionata = true;
    f->frequenzaCenterIsfake = false;
    Radio_settaFrequenzaCenter(f);
    // The 1e9 passed along is far above the limit, so if that is the value that comes back, the
    // aircraft is not taken for a light one.
    if (DataRefs_ReadFloat(aircraftWeight, 1e9f) < 4000.0f) f->isPBApproved = 1;

    // A name whose second character is a letter counts as already filled in and is kept; otherwise
    // the navigation database is asked. The cast is needed because isalpha is undefined for
    // negative char values, which accented letters can produce.
    if (!std::isalpha(static_cast<unsigned char>(f->depFullName[1]))) {
        const AirportFound dep = findAirport(f, f->depICAO, true);
        if (dep.found) {
            CopyText(f->depFullName, sizeof f->depFullName, dep.name.c_str());
            f->RunwayDeparture.heightft = dep.heightM / 0.3048f;
        } else {
            LogError(kTag, "Airport not found to set runway height: %s (pilot %s, %s).", f->depICAO.c_str(),
                     f->nomeVolo, f->arrICAO.c_str());
        }
    }
    // The aircraft's position is not offered as a reference here, as it was for the departure: the
    // destination is not expected to be near the aircraft.
    const AirportFound arr = findAirport(f, f->arrICAO, false);
    // The ident stands in for the name when the search fails, so the request still names a
    // destination. LatDestino and LonDestino then keep their earlier values.
    std::string arrName = f->arrICAO;
    if (arr.found) {
        f->LatDestino = arr.lat;
        f->LonDestino = arr.lon;
        arrName = arr.name;
    } else {
        LogError(kTag, "Can't find a name for %s", f->arrICAO.c_str());
    }
    replaceString(arrName, "Intl", "");
    f->arrFullName = arrName;

    sendRequest(f, "IFR/VFR clearance request before taxi clearance");
    // The remainder of 512 covers exactly the nine bits the assignment uses. The request does not
    // speak the code; the response does.
    f->squawk = IFRClearance_AssignSquawk(f->squawk, Random_Draw() % 512);
}

void FlightPlanning_RequestIFRClearanceResponse(pilot* f) {
    if (!f) return;
    atcFlow.Transition(ATCPhase::CLEARANCE_ISSUED);
    IFRClearanceKept& kept = ifrClearanceKept;
    // Must come before the level is worked out, which fills the speed only when it is empty and
    // does not clear an old expectation on every path.
    kept = IFRClearanceKept();
    // Variants 0 and 1 are the standard wording; 2 and 3 can be drawn only when non-standard
    // phraseology is allowed.
    kept.variant = Random_Draw() % (allowNonStandardPhraseology ? 4 : 2);

    const bool hasSid = IFRClearance_HasSid(f);
    int level = IFRClearance_InitialLevel(f, hasSid);
    // The floor comes first and terrain second, so terrain has the last word. A level of 20
    // becomes 30, and with a terrain level of 90 it becomes 90.
    if (level < kFloorFL) level = kFloorFL;
    const int terrainFL = RouteTerrain::TerrainSafeFL(f, true);
    if (level < terrainFL) {
        level = terrainFL;
        // Cruise must not lie below the level just assigned: with cruise 80 and terrain 90, both
        // end at 90. The expectation is dropped as well, since it was worked out from the lower
        // level.
        if (f->plannedFL < terrainFL) f->plannedFL = terrainFL;
        kept.expectText[0] = '\0';
    }
    // Has to be stored before the text is built, because the template values take the level from
    // the pilot.
    f->clearedFL = level;

    std::string text;
    FrequencyFilterType facility = FrequencyFilterType::ALL;
    if (f->onGround != 1) {
        // The short airborne clearance has no variants. The readback normally takes its own
        // airborne branch, and -1 is mapped to the first phrasing where it does not.
        kept.variant = -1;
        char buf[512];
        std::snprintf(buf, sizeof buf, "%s, cleared to %s, squawk #%i#", f->nomeVolo, f->arrFullName.c_str(),
                      f->squawk);
        text = buf;
        facility = FrequencyFilterType::CENTER;
    } else {
        // The two lowest bits of the draw are both zero one time in four, so about a quarter of
        // the clearances open with a greeting.
        const bool greeting = (Random_Draw() & 3) == 0;
        text = IFRClearance_ClearanceText(f, hasSid, kept.variant, greeting);
    }
    messaggio m = message(30, text, facility, false);
    m.confirm = true;
    m.onProcessed = FlightPlanning_RequestIFRClearanceReadback;
    m.onSayAgain = FlightPlanning_RequestIFRClearanceSayAgain;
    pipeline.dispatch(f, m, "FlightPlanning_RequestIFRClearanceResponse");
    // Cleared once the text is assembled, so that a later clearance does not begin with "runway
    // change approved".
    f->isRunwayChange = false;
}

void FlightPlanning_RequestIFRClearanceReadback(pilot* f) {
    if (!f) return;
    std::string text;
    FrequencyFilterType facility = FrequencyFilterType::ALL;
    if (groundSide(f)) {
        text = IFRClearance_ReadbackText(f, IFRClearance_HasSid(f), ifrClearanceKept.variant);
    } else {
        char buf[512];
        std::snprintf(buf, sizeof buf, "Cleared to %s, squawk #%i#, %s", f->arrFullName.c_str(), f->squawk,
                      f->nomeVolo);
        text = buf;
        facility = FrequencyFilterType::CENTER;
        // Picked up in the air: the departure is behind the aircraft.
        f->isOnHoldingPoint = f->isPBApproved = f->isTaxiingApproved = f->isEngStartApproved = 1;
        // Together with the flags above and the phase below, this puts the aircraft where a
        // departure would have brought it. The Enroute phase also keeps RequestIFRClearanceGot
        // from moving the flow back to GROUND_READY.
        f->clearedToTakeOff = 1;
        f->isIFRCleared = 1;
        f->flightPhase = FlightPhase::Enroute;
        atcFlow.Transition(ATCPhase::ENROUTE);
        f->orarioDiDecollo = XPLMGetElapsedTime();
    }
    messaggio m = message(50, text, facility, true);
    m.busy = talkTime(m.text);
    m.onProcessed = FlightPlanning_RequestIFRClearanceCheckSquawk;
    pipeline.dispatch(f, m, "FlightPlanning_RequestIFRClearanceReadback");
}

// Compares the code set in the aircraft with the assigned one, unless checking is switched off. A
// wrong code does not refuse the clearance: on the ground the reply repeats the code and still
// leads to RequestIFRClearanceGot.
void FlightPlanning_RequestIFRClearanceCheckSquawk(pilot* f) {
    if (!f) return;
    if (!checkSquawkCode || CodiceSquawk() == f->squawk)
        FlightPlanning_RequestIFRClearanceReadbackCorrect(f);
    else
        FlightPlanning_RequestIFRClearanceReadbackCorrectSquawkIncorrect(f);
}

void FlightPlanning_RequestIFRClearanceReadbackCorrect(pilot* f) {
    if (!f) return;
    // One draw serves each branch. Where there are three phrasings it is the index; where there
    // are two, 0 takes the first and 1 or 2 the second.
    const int r = Random_Draw() % 3;
    const Parser& apt = f->departureAirport;
    char text[512];
    FrequencyFilterType facility = FrequencyFilterType::ALL;
    if (f->onGround == 1 && f->isOnHoldingPoint == 1) {
        f->isPBApproved = f->isTaxiingApproved = 1;
        if (!sameFrequency(actualFrequency, apt.towerFrequency)) {
            const std::string twr = printFrequenciesDecimals(apt.towerFrequency);
            // Both formats take the callsign first and the frequency second, so one argument list
            // serves either. A new phrasing has to keep that order.
            std::snprintf(text, sizeof text,
                          r == 0 ? "%s, readback correct. Contact tower on #%s# for departure"
                                 : "Readback correct, %s. Contact tower on #%s# for departure",
                          f->nomeVolo, twr.c_str());
            f->frequenzaObiettivoHandoffOnly = apt.towerFrequency;
        } else {
            static const char* const kOnTower[] = {"%s, readback correct. Report when ready for departure",
                                                   "Readback is correct, %s. Report ready for departure",
                                                   "Correct readback, %s. Call back for departure"};
            std::snprintf(text, sizeof text, kOnTower[r], f->nomeVolo);
        }
        f->nextFrequencyName = "TOWER";
    } else if (f->onGround == 1) {
        const char* when = f->engineRunning ? "when ready to taxi" : "when ready for startup";
        const double gnd = apt.groundFrequency;
        if (gnd > 0.0 && (sameFrequency(actualFrequency, apt.towerFrequency) || !sameFrequency(actualFrequency, gnd))) {
            // Reached with a ground frequency that is not tuned, or with the tower tuned. If
            // ground and tower share the tuned frequency the pilot is still sent to ground, and
            // RequestIFRClearanceGot then clears the hand-off target.
            std::snprintf(text, sizeof text, "%s, readback correct. Contact ground on #%s# %s", f->nomeVolo,
                          printFrequenciesDecimals(gnd).c_str(), when);
            f->nextFrequencyName = "GROUND";
            f->frequenzaObiettivoHandoffOnly = gnd;
        } else {
            std::snprintf(text, sizeof text,
                          r == 0 ? "%s, readback correct. Contact me again %s" : "Readback correct, %s. Report %s",
                          f->nomeVolo, when);
            f->nextFrequencyName = f->actualFrequencyName;
        }
    } else {
        static const char* const kInAir[] = {"%s, readback correct", "Readback is correct, %s", "Correct readback, %s"};
        std::snprintf(text, sizeof text, kInAir[r], f->nomeVolo);
        f->nextFrequencyName = "CENTER";
        facility = FrequencyFilterType::CENTER;
    }
    messaggio m = message(60, text, facility, false);
    m.busy = talkTime(m.text);
    m.onProcessed = RequestIFRClearanceGot;
    pipeline.dispatch(f, m, "FlightPlanning_RequestIFRClearanceReadbackCorrect");
}

void FlightPlanning_RequestIFRClearanceReadbackCorrectSquawkIncorrect(pilot* f) {
    if (!f) return;
    if (f->onGround != 1) {
        // No text is set here: the message serves to run CenterInitialCallResponse as its
        // completion. For a clearance picked up in the air, the readback has already set
        // isIFRCleared.
        messaggio m = kEmptyMessage;
        m.id = 510;
        SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::CENTER);
        m.busy = talkTime(m.text);
        m.onProcessed = CenterInitialCallResponse;
        pipeline.dispatch(f, m, "FlightPlanning_RequestIFRClearanceReadbackCorrectSquawkIncorrect");
        return;
    }
    const Parser& apt = f->departureAirport;
    const bool onTower = sameFrequency(actualFrequency, apt.towerFrequency);
    const double gnd = apt.groundFrequency;
    char text[512];
    if (f->isOnHoldingPoint == 1) {
        f->isPBApproved = f->isTaxiingApproved = 1;
        if (onTower) {
            std::snprintf(text, sizeof text, "%s, readback correct. Report ready for departure. squawk #%i#",
                          f->nomeVolo, f->squawk);
        } else {
            std::snprintf(text, sizeof text, "%s, readback correct. Contact tower on #%s# for departure. squawk #%i#",
                          f->nomeVolo, printFrequenciesDecimals(apt.towerFrequency).c_str(), f->squawk);
            f->frequenzaObiettivoHandoffOnly = apt.towerFrequency;
        }
        f->nextFrequencyName = "TOWER";
    } else if ((onTower && gnd > 0.0) ||
               !(f->actualFrequencyName == "TOWER" || gnd <= 0.0 || sameFrequency(actualFrequency, gnd))) {
        // Both halves of the condition require a ground frequency above zero, so a real value is
        // printed. The second half also requires that neither the tower's name nor the ground
        // frequency is the current one.
        std::snprintf(text, sizeof text, "%s, readback correct. Contact ground on #%s# for startup. squawk #%i#",
                      f->nomeVolo, printFrequenciesDecimals(gnd).c_str(), f->squawk);
        f->nextFrequencyName = "GROUND";
        // Sent to ground as with a correct code: the hand-off key tunes it.
        f->frequenzaObiettivoHandoffOnly = gnd;
    } else {
        std::snprintf(text, sizeof text, "%s, readback correct. Report ready for startup. squawk #%i#", f->nomeVolo,
                      f->squawk);
        f->nextFrequencyName = "TOWER";
    }
    messaggio m = message(60, text, FrequencyFilterType::ALL, false);
    m.onProcessed = RequestIFRClearanceGot;
    pipeline.dispatch(f, m, "FlightPlanning_RequestIFRClearanceReadbackCorrectSquawkIncorrect");
}

void RequestIFRClearanceGot(pilot* f) {
    if (!f) return;
    // Closes the exchange: the duplicate check in the request no longer holds back a new one.
    f->isIFRCleared = 1;
    f->isRadioBusy = 0;
    // Sent to ground on the frequency already tuned (ground and the tower share it): the
    // pilot is there, and nothing is left to tune.
    if (f->frequenzaObiettivoHandoffOnly != 0.0 && sameFrequency(f->frequenzaObiettivoHandoffOnly, actualFrequency))
        f->frequenzaObiettivoHandoffOnly = 0.0;
    // A clearance picked up in the air leaves the flow in its airborne phase.
    if (f->flightPhase == FlightPhase::Departure) atcFlow.Transition(ATCPhase::GROUND_READY);
    resetVoiceToPilot();
}

void FlightPlanning_RequestIFRClearanceSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = kEmptyMessage;
    m.id = 20;
    FormatPilotSayAgain(m, f->nomeVolo);
    m.isPilot = true;
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::ALL);
    // Runs the whole response again instead of replaying the old message. Variant and greeting are
    // drawn anew, so the wording may differ, while the squawk is unchanged because the response
    // does not assign it.
    m.onProcessed = FlightPlanning_RequestIFRClearanceResponse;
    pipeline.dispatch(f, m, "FlightPlanning_RequestIFRClearanceSayAgain");
}

void ChangeDepRunway(pilot* f) {
    if (!f) return;
    // The old route, its guide and its arrows go first, so nothing drawn or measured below still
    // refers to the previous runway.
    f->taxiPoints.clear();
    taxiGuide.clear();
    TaxiArrows_Cleanup();
    SetMatchingRunway(f, 1);
    if (enableFmcProgramming && !f->FlightPlan.empty()) ProgramFMS(f);

    if (f->sidSelezionata) {
        // A pilot already cleared gets the new clearance without asking; the flag adds the
        // approval to the phrasings that have room for it. Otherwise the request goes out directly
        // through sendRequest, which does not apply the duplicate check, so a pending request does
        // not block it.
        if (f->isIFRCleared == 1) {
            f->isRunwayChange = true;
            FlightPlanning_RequestIFRClearanceResponse(f);
            f->isRunwayChange = false;
        } else {
            sendRequest(f, "departure runway change before taxi clearance");
        }
    }

    // Before taxi approval there is no route to replace, so clearing the stored one is enough.
    if (f->isTaxiingApproved != 1) {
        DepartureTaxi_ClearRoute(f, "departure runway changed before taxi clearance");
        return;
    }
    // Compares the phase by number, so reordering the FlightPhase values would change which phases
    // still get a new route.
    if (f->onGround != 1 || static_cast<int>(f->flightPhase) > 3) return;
    DepartureTaxi_ClearRoute(f, "taxi clearance readback accepted");
    if (DepartureTaxi_AlreadyAtRunway(f)) return;
    // The route to the new runway is searched over the next frames; its lights are drawn on
    // the frame the searches end.
    if (DepartureTaxi_HoldAnswer(f, LayChangedRunwayRoute)) return;
    // Lays the route at once when the answer was not held. When it was, the same function was
    // handed over as the callback, so both ways end in the same work.
    LayChangedRunwayRoute(f);
}

void LayChangedRunwayRoute(pilot* f) {
    if (!f) return;
    TracciaTaxiPath(f);
    // Fewer than two points make no stretch to follow, and the guide, crossings and taxi state are
    // then left alone. The guide is drawn before the crossings are looked for, because a crossing
    // refers to its stop by an index into taxiGuide.
    if (f->taxiPoints.size() >= 2) {
        TracciaTaxiGuide(f);
        DetectRunwayCrossings(f);
        AutoFlyProvider_ResetTaxiState(true);
    }
}
