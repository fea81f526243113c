// What a flight-plan entry means (leg orders, level-source codes) and the small operations
// on the plan that the filing, the procedure dialogs and the arrival builder share: a new
// active index after a rebuild, the printers, the transponder code and the climb-or-descend
// decision. The backup and restore are in FlightPlanBackup.h.
#pragma once

class pilot;

// Leg orders (pilot::flightPlanLoc::order), in flying order.
enum FlightPlanLeg {
    kLegNone = 0,      // no leg; kept with the enroute entries when a backup is taken
    kLegSid = 1,       // SID fix
    kLegEnroute = 2,   // enroute fix from the route text
    kLegStar = 3,      // STAR fix
    kLegApproach = 4,  // approach point or VFR pattern corner
    kLegFinal = 5,     // final or ILS point; the destination entry when filing finds no runway
    kLegRunway = 6,    // arrival runway point
};

// Whether an entry of this leg order is a fix of the navigation data a controller may name
// to the pilot: a SID, enroute or STAR fix. The points the arrival is built of (approximation,
// VFR pattern corners, the final or ILS point, the runway) carry names of the plugin's own
// and are never spoken as fixes.
bool FlightPlanLeg_NamesAFix(int order);

// Level-source codes (pilot::flightPlanLoc::flSrc).
enum FlightLevelSource {
    kFlSrcUnset = 0,
    kFlSrcCifpRestriction = 1,
    kFlSrcDefaultCruise = 2,
    kFlSrcDefaultApproach = 3,
    kFlSrcTerrain = 4,
    kFlSrcDescentMonotonic = 5,
    kFlSrcInheritedStarCeiling = 6,
    kFlSrcCruisePlateau = 7,
    kFlSrcClimbMonotonic = 8,
    kFlSrcAtcDescent = 9,  // also the weather-deviation fix
    kFlSrcCappedByAtcDescent = 10,
    kFlSrcUserForced = 11,
    kFlSrcIlsProfile = 12,
    kFlSrcTransitionFix = 13,  // shown as unset
};

// The nav display's label of a level-source code; "(unset)" for 0, 13 and any unknown code.
const char* FlightLevelSourceLabel(int flSrc);

// After the plan was rebuilt: the active index becomes the nearer-along-the-route of the two
// entries nearest the aircraft (the later one when they are at most 3 apart, else the
// nearest), counting only entries of order 3 or less; index 0 when there is none. The
// waypoint-tracking members start over. An empty plan is left alone.
void cercaNuovoFlightPlanIndex(pilot* flight);

// The first and last index (inclusive) of the overlay's window of plan entries around the
// active index: everything up to 6 entries, else six entries from index - 2, shifted into
// the plan. An index outside the plan is brought inside first. size 0 gives first > last.
struct FlightPlanWindow {
    int first = 0;
    int last = -1;
};
FlightPlanWindow FlightPlanWindowAround(int size, int activeIndex);

// The plan: onScreen false one developer log line, onScreen true the overlay lines.
void StampaPianoDiVoloAttuale(pilot* flight, bool onScreen);
// Developer printers of the backup plan, the found procedures and their fixes.
void StampaBackupPianoDiVoloAttuale(pilot* flight);
void StampaSids(pilot* flight, bool listNames, bool toOverlay);
void StampaStars(pilot* flight, bool listNames, bool toOverlay);
void StampaSidFixes(pilot* flight, bool toLog, bool ignoredFlag);
void StampaStarFixes(pilot* flight, bool toLog, bool ignoredFlag);
// Kept for its callers; draws nothing.
void drawFlighLevels(pilot* flight);

// The transponder code the simulator holds.
int CodiceSquawk();
// -1 climb (current + tolerance below target), 1 descend (current - tolerance above
// target), else 0 (maintain).
int isClimbOrDescend(int currentFt, int targetFt, int ignoredArg, int toleranceFt);
