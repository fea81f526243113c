// The automated flight's synthetic traffic context, the pure part: the scans that decide,
// from the live traffic list and the aircraft's own position, whether a runway is occupied,
// a taxi leader is ahead on the guide line, an airborne target converges, or traffic ahead
// on final needs spacing. The target provider evaluates them once a second and applies the
// outcome to its target; these functions touch no simulator state.
//
// Flat earth round the frame's origin: 60 nm and 111120 m per degree of latitude,
// longitude differences scaled by the cosine of the origin's latitude.
#pragma once

#include <string>
#include <vector>

#include "traffic/LiveTraffic.h"

// The synthetic context's reasons.
enum AutoFlyTrafficReason {
    kTrafficReasonNone = 0,
    kTrafficReasonTaxiLeader = 1,
    kTrafficReasonHoldShortTraffic = 2,
    kTrafficReasonTakeoffQueue = 3,
    kTrafficReasonFinalSpacing = 4,
};

struct AutoFlyTrafficOwn {
    double lat = 0.0, lon = 0.0;
    float altitudeFt = 0.0f;
    float heading = 0.0f;  // degrees true
    float groundSpeedKt = 0.0f;
};

// A runway end: its threshold and heading (degrees true).
struct AutoFlyTrafficRunway {
    double lat = 0.0, lon = 0.0;
    float heading = 0.0f;
};

struct AutoFlyTrafficGuidePoint {
    double lat = 0.0, lon = 0.0;
};

// What a scan found: stop, or a speed cap (kt, 0 none), with the target that made it.
struct AutoFlyTrafficOutcome {
    bool stop = false;
    float speedCapKt = 0.0f;
    int reason = kTrafficReasonNone;
    std::string leader;
    double distanceNm = 0.0;
};

// Ground traffic on or beside the runway: with clearedForTakeoff false, a target from 0.08
// nm before the threshold to 1.2 nm beyond it within 45 m of the centre line stops the
// aircraft (distance: its along-track); cleared, so does one converging close by (within 220
// m, a wider box, moving or within 110 m, crossing or off the centre line) or one within 95 m
// and 150 ft (distance: from the aircraft). True when a target stops it.
bool AutoFlyTraffic_RunwayScan(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                               const AutoFlyTrafficRunway& runway, bool clearedForTakeoff, int reason,
                               AutoFlyTrafficOutcome* out);
// The nearest ground target ahead (0 to 0.12 nm along the own heading, within 22 m of it)
// when it lies within 18 m of the guide line: closer than 35 m it stops the aircraft,
// otherwise the cap is 0.6 x its speed, at least 3 kt (3 kt too below 1.5 kt), at most 8 kt.
bool AutoFlyTraffic_TaxiLeader(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                               const std::vector<AutoFlyTrafficGuidePoint>& guide, AutoFlyTrafficOutcome* out);
// The first target ahead on final (0.1 nm past the aircraft up to 0.5 nm beyond the
// threshold, within 926 m of the centre line and 800 ft) less than 2 nm ahead: the cap is
// 0.9 x its speed above 50 kt, else 70 kt.
bool AutoFlyTraffic_FinalSpacing(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                                 const AutoFlyTrafficRunway& arrival, AutoFlyTrafficOutcome* out);
// The first airborne target within 1000 ft whose closest approach comes within 30 s and
// 2 nm; -1 for none. Its range at that point (nm) and the time to it (s).
int AutoFlyTraffic_AirborneConflict(const std::vector<LiveFlight>& traffic, const AutoFlyTrafficOwn& own,
                                    double* minRangeNm, double* timeToClosestS);
// "TAXI_LEADER", "HOLD_SHORT_TFC", "TAKEOFF_QUEUE", "FINAL_SPACING", else "none".
const char* AutoFlyTraffic_ReasonName(int reason);
