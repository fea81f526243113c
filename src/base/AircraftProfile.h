// The aircraft's weight category and the constant performance profile of each category.
//
// Every performance number the controllers, the route builder and the phrase handlers need
// about the user's aircraft comes from one fixed row per category; nothing here is
// configurable.
#pragma once

enum AircraftCategory : int {
    LIGHT = 0,   // below 5,670 kg
    MEDIUM = 1,  // 5,670 up to below 25,000 kg
    HEAVY = 2,   // 25,000 up to below 137,000 kg
    SUPER = 3,   // 137,000 kg and above
};

struct AircraftCategoryProfile {
    double descentRateFpm;             // nominal descent rate (top-of-descent distance)
    double climbRateFpm;               // nominal climb rate
    double maxClimbRateFpm;            // lower bound of the automated terrain climb's rate limit
    double vrKt;                       // rotation speed
    double cruiseSpeedKt;              // cruise speed
    double approachSpeedKt;            // approach speed
    double patternSpeedKt;             // traffic-pattern speed
    double speedBelow10000Kt;          // speed flown below 10,000 ft in the descent model
    double terrainMarginFlatFt;        // clearance over terrain that is not mountainous
    double terrainMarginMountainFt;    // clearance over mountainous terrain
    double mountainThresholdFt;        // terrain strictly higher than this is mountainous
    double decelNmPer10Kt;             // extra descent distance per 10 kt above speedBelow10000Kt
    double obstacleClearanceFt;        // clearance over the route's obstacle height
    double turnThresholdDegPerSample;  // heading change per sample that means "turning"
    double ilsFrontNm;                 // preferred distance of the approximation point ahead of final
    double apxMaxDistNm;               // farthest the approximation point may lie
    double straightInDistNm;           // last fix closer than this and aligned: straight in
    double straightInMaxHdgDeg;        // alignment limit of straightInDistNm
    double skipApxDistNm;              // last fix closer than this: no approximation point
    float apxMinAlignDeg;              // already aligned below this heading difference
    float apxStraightDistNm;           // far enough and nearly aligned: no approximation point
    float apxImpossibleDistNm;         // closer than this: approximation geometry impossible
    float apxFarDistNm;                // farther than this: approximation point forced
    int apxMax;                        // printed by the arrival-runway preview log only
    double patternHeightFt;            // VFR traffic-pattern height above the airport
    double turnLeadOffNm;              // turn-cut lead-off of pattern corners
    double fixAdvanceHeadOnNm;         // pattern fix passed when this close head-on
    double fixAdvanceLateralNm;        // pattern fix passed when this close abeam
    double patternOffsetNm;            // downwind offset from the runway
    double patternLegNm;               // downwind extension past the departure end
    int altitudeToleranceFt;           // tolerance of climb/descend/maintain decisions
};

// LIGHT below 5,670 kg, MEDIUM below 25,000, HEAVY below 137,000, else SUPER (strict
// less-than tests; a mass that is not a number is SUPER).
AircraftCategory DescentController_ClassifyAircraft(float massKg);
// "LIGHT", "MEDIUM", "HEAVY", "SUPER"; "UNKNOWN" for any other value.
const char* DescentController_CategoryName(int category);
// The constant row of a category; any index outside 0..3 gives the MEDIUM row.
const AircraftCategoryProfile* DescentController_GetProfile(int category);
// The vertical speed (fpm) at which an aircraft of the category counts as on its way to a
// level it climbs or descends to: 350 (LIGHT), 700 (MEDIUM), 900 (HEAVY and SUPER); any other
// value counts as MEDIUM.
float AircraftCategory_ConvergingFpm(int category);
// The shortest hard runway, in metres, an aircraft of the category needs to land and take
// off in airline service: 800 (LIGHT), 1,200 (MEDIUM), 1,800 (HEAVY), 2,500 (SUPER); any
// other value counts as MEDIUM.
double AircraftCategory_MinimumRunwayMetres(int category);
// Whether an apt.dat aircraft-type list ("heavy|jets|turboprops|props", "all"; any case)
// admits an aircraft of the category: LIGHT flies as props or turboprops, MEDIUM as
// turboprops or jets, HEAVY as jets, SUPER as heavy. An empty list admits every aircraft,
// and so does a category outside 0..3 (unknown).
bool AircraftCategory_AdmittedBy(int category, const char* aircraftTypes);
// Whether a parking position takes an aircraft of the category: its type list (row 1300)
// names one of the category's types ("all" names every one): LIGHT props or turboprops,
// MEDIUM turboprops or jets, HEAVY jets or heavy jets, SUPER heavy jets; and its ICAO size
// letter (row 1301, 'A' to 'F'; 0 when the scenery gives none) is at least the category's:
// A (LIGHT), B (MEDIUM), C (HEAVY), E (SUPER). An empty type list (a row 15 ramp start) and
// a missing size take every aircraft, and so does a category outside 0..3 (unknown).
bool AircraftCategory_FitsParking(int category, const char* aircraftTypes, char sizeClass);
