// Which traffic flow of an airport is active in a given wind, and which runway end a
// departure or an arrival uses.
//
// Works on one airport model as read from apt.dat: its runway ends, its flows (wind rules
// and runway uses, rows 1000/1001/1110) and the older runway-in-use rules (row 1100). Every
// call is a pure function of the model and its arguments; nothing is kept or written back.
// A runway index is a position in Parser::runways. Main thread only.
//
// Runway texts of the rules name designators and are compared whole: "9" and "09" name
// runway 9 (and 9L, 9R, 9C when no side is given) but never 19 or 29; "27" matches every
// end numbered 27, "27L" only 27L. A flow's runway use assigns the first end, in runway
// order, that its text matches; an older rule applies to every end it matches.
#pragma once

#include <vector>

class Parser;

namespace VK {
namespace RunwayFlow {

// The aircraft category (AircraftProfile.h) of a selection that does not know the aircraft:
// every rule and every runway length serves it.
constexpr int kAnyAircraft = -1;

// The active flow and the runway ends it assigns.
struct ActiveFlowSelection {
    bool found = false;                 // either runway list is not empty
    char flowName[64] = {};             // the flow's name, "legacy-1100" for the older rules
    std::vector<int> departureRunways;  // runway indices, each once, in the order found
    std::vector<int> arrivalRunways;
    bool windAboveThreshold = false;  // windSpeed >= threshold
    float windDirection = 0.0f;       // degrees, brought into [0, 360)
    float windSpeed = 0.0f;           // knots, as given
};

// One runway end for a departure or an arrival.
struct RunwayChoice {
    int index = -1;         // runway index, -1 when the airport has no runway end
    char name[8] = {};      // its designator
    float heading = 0.0f;   // its heading, degrees true
    bool fromFlow = false;  // taken from the active flow's list
    bool windAboveThreshold = false;
    float windDirection = 0.0f;
    float windSpeed = 0.0f;
};

// The flow for a wind from windDirection (degrees true) at windSpeed (knots): the first flow
// in file order without wind rules or with a rule whose sector holds the wind and whose
// speed limit is not exceeded; its runway uses give the lists. Without such a flow the older
// runway-in-use rules give them ("legacy-1100"). A selected flow that names no existing
// runway gives found false but keeps its name; the older rules are then not consulted.
// An older-rule list that no rule with a real sector fed (every range is "any wind") is
// left to the wind: in a wind of `threshold` or more it is ordered by the angle to the wind,
// and an end with more than `threshold` knots of tailwind is dropped while another end has
// a headwind.
//
// For an aircraft of a known category, a runway use or older rule whose aircraft types do
// not admit the category is passed over, and so is a runway shorter than the category needs
// (AircraftCategory_MinimumRunwayMetres) while the airport has one long enough.
ActiveFlowSelection SelectActiveFlow(const Parser& airport, float windDirection, float windSpeed, float threshold,
                                     int category = kAnyAircraft);

// One runway end: among the active flow's ends for the direction when there are any
// (fromFlow), else among all ends. With windSpeed >= threshold the end with the smallest
// angle to the wind wins; below it the end with the best length score (parallel ends facing
// the same way and the longest run to an end facing the other way). Ties go to the lower
// runway index. Only an airport without runway ends gives index -1. For a known category
// the flow is the one SelectActiveFlow gives it, and among all ends a runway too short for
// it is left out while the airport has one long enough.
RunwayChoice SelectRunway(const Parser& airport, bool arrival, float windDirection, float windSpeed, float threshold,
                          int category = kAnyAircraft);

// Whether the runway of end `index` is long enough for an aircraft of the category, or the
// airport has no runway that is (then none is ruled out). Always true for kAnyAircraft.
bool RunwayServesCategory(const Parser& airport, int index, int category);

// Whether heading lies in the sector from..to (clockwise, ends included); 0..0 is any
// direction.
bool HeadingInRange(int heading, int from, int to);

// Whether the runway end designated `endName` is one that the rule text `ruleRunway` names.
// Empty texts never match.
bool RunwayTextMatches(const char* endName, const char* ruleRunway);

}  // namespace RunwayFlow
}  // namespace VK
