#include "airport/RunwayFlow.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"

#include "base/AircraftProfile.h"
#include "base/AirportModel.h"
#include "base/GeoUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace VK {
namespace RunwayFlow {

namespace {

constexpr float kSameDirectionDegrees = 25.0f;
constexpr float kParallelEndBonus = 250.0f;
constexpr float kNoCostYet = 99999.0f;

float NormaliseDirection(float degrees) {
    while (degrees < 0.0f) degrees += 360.0f;
    while (degrees >= 360.0f) degrees -= 360.0f;
    return degrees;
}

// Angle between two directions, folded into [0, 180].
float AngleBetween(float a, float b) {
    float d = std::fabs(NormaliseDirection(a) - NormaliseDirection(b));
    if (d > 180.0f) d = 360.0f - d;
    return d;
}

// A designator split into its number and the rest, upper-cased: "09l" -> 9, "L".
struct Designator {
    bool numbered = false;
    int number = 0;
    std::string rest;
};

Designator SplitDesignator(const char* text) {
    Designator d;
    std::size_t i = 0;
    while (text[i] != '\0' && std::isdigit(static_cast<unsigned char>(text[i]))) {
        d.numbered = true;
        if (d.number < 1000) d.number = d.number * 10 + (text[i] - '0');
        ++i;
    }
    for (; text[i] != '\0'; ++i) d.rest += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    return d;
}

void AddOnce(std::vector<int>& list, int index) {
    if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
}

// Flat-earth metres from end a to end b, east offset scaled at a's latitude.
float DistanceMetres(const Parser::runway& a, const Parser::runway& b) {
    const double east =
        (static_cast<double>(b.lon) - a.lon) * geo::kMetresPerDegreeEquator * std::cos(a.lat * geo::kPi / 180.0);
    const double north = (static_cast<double>(b.lat) - a.lat) * geo::kMetresPerDegreeEquator;
    return static_cast<float>(std::sqrt(east * east + north * north));
}

// Higher is better: 250 for every end facing the same way within 25 degrees (the end itself
// included), plus the longest run to an end facing the opposite way.
float LengthScore(const Parser& airport, std::size_t i) {
    const Parser::runway& end = airport.runways[i];
    const float reciprocal = NormaliseDirection(invertiGradi(NormaliseDirection(end.heading)));
    int parallel = 0;
    float longest = 0.0f;
    for (std::size_t j = 0; j < airport.runways.size(); ++j) {
        const Parser::runway& other = airport.runways[j];
        if (AngleBetween(other.heading, end.heading) <= kSameDirectionDegrees) ++parallel;
        if (j != i && AngleBetween(other.heading, reciprocal) <= kSameDirectionDegrees)
            longest = std::max(longest, DistanceMetres(end, other));
    }
    return static_cast<float>(parallel) * kParallelEndBonus + longest;
}

// Lower is better: the angle to the wind when it blows at threshold or more, else minus the
// length score.
float EndCost(const Parser& airport, std::size_t i, float windDirection, float windSpeed, float threshold) {
    return windSpeed >= threshold ? AngleBetween(airport.runways[i].heading, windDirection) : -LengthScore(airport, i);
}

// Knots of wind from behind an end facing `heading`; negative for a headwind.
float TailwindKnots(float heading, float windDirection, float windSpeed) {
    return -windSpeed * static_cast<float>(std::cos(AngleBetween(heading, windDirection) * geo::kPi / 180.0));
}

// Whether a heading range lets every wind direction through (0..0, 000..359, 090..089).
bool EveryDirection(int from, int to) {
    if (from == 0 && to == 0) return true;
    auto norm = [](int x) { return ((x % 360) + 360) % 360; };
    return norm(to) == (norm(from) + 359) % 360;
}

// An older-rule list whose rules hold for any wind says nothing about the wind: a wind of
// threshold or more orders it (smallest angle first), and an end with more than `threshold`
// knots behind it leaves the list as long as some end of the airport has the wind ahead.
// In a calmer wind the list keeps its runway order.
void LeaveToTheWind(const Parser& airport, std::vector<int>& list, float windDirection, float windSpeed,
                    float threshold) {
    if (windSpeed < threshold) return;
    bool headwindSomewhere = false;
    for (const Parser::runway& end : airport.runways)
        if (TailwindKnots(end.heading, windDirection, windSpeed) < 0.0f) headwindSomewhere = true;
    if (headwindSomewhere)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](int i) {
                                      return TailwindKnots(airport.runways[static_cast<std::size_t>(i)].heading,
                                                           windDirection, windSpeed) > threshold;
                                  }),
                   list.end());
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
        return AngleBetween(airport.runways[static_cast<std::size_t>(a)].heading, windDirection) <
               AngleBetween(airport.runways[static_cast<std::size_t>(b)].heading, windDirection);
    });
}

// The length of end i's runway: from it to the runway's other end (ends 2k and 2k + 1).
float RunwayLength(const Parser& airport, std::size_t i) {
    const std::size_t other = i ^ 1u;
    if (other >= airport.runways.size()) return 0.0f;
    return DistanceMetres(airport.runways[i], airport.runways[other]);
}

bool LongEnough(const Parser& airport, std::size_t i, int category) {
    return RunwayLength(airport, i) >= static_cast<float>(AircraftCategory_MinimumRunwayMetres(category));
}

}  // namespace

bool RunwayServesCategory(const Parser& airport, int index, int category) {
    if (category < 0 || index < 0 || static_cast<std::size_t>(index) >= airport.runways.size()) return true;
    if (LongEnough(airport, static_cast<std::size_t>(index), category)) return true;
    for (std::size_t i = 0; i < airport.runways.size(); ++i)
        if (LongEnough(airport, i, category)) return false;
    return true;
}

bool HeadingInRange(int heading, int from, int to) { return ::HeadingInRange(heading, from, to); }

bool RunwayTextMatches(const char* endName, const char* ruleRunway) {
    if (endName == nullptr || ruleRunway == nullptr || endName[0] == '\0' || ruleRunway[0] == '\0') return false;
    const Designator end = SplitDesignator(endName);
    const Designator rule = SplitDesignator(ruleRunway);
    if (!rule.numbered) return !end.numbered && end.rest == rule.rest;
    if (!end.numbered || end.number != rule.number) return false;
    return rule.rest.empty() || rule.rest == end.rest;
}

ActiveFlowSelection SelectActiveFlow(const Parser& airport, float windDirection, float windSpeed, float threshold,
                                     int category) {
    ActiveFlowSelection result;
    result.windAboveThreshold = windSpeed >= threshold;
    result.windDirection = NormaliseDirection(windDirection);
    result.windSpeed = windSpeed;
    if (airport.runways.empty()) return result;

    const int direction = static_cast<int>(std::lround(result.windDirection));
    const long speed = std::lround(windSpeed);

    const Parser::airportFlow* selected = nullptr;
    for (const Parser::airportFlow& flow : airport.flows) {
        bool applies = flow.windRules.empty();
        for (const Parser::airportFlowWindRule& rule : flow.windRules)
            if (speed <= rule.maxSpeed && HeadingInRange(direction, rule.directionFrom, rule.directionTo))
                applies = true;
        if (applies) {
            selected = &flow;
            break;
        }
    }

    if (selected != nullptr) {
        CopyText(result.flowName, selected->name);
        // Each use names one end: the first that matches its text (and serves the aircraft).
        for (const Parser::airportFlowRunwayUse& use : selected->runwayUses) {
            if (use.runway.empty() || !AircraftCategory_AdmittedBy(category, use.aircraft.c_str())) continue;
            for (std::size_t i = 0; i < airport.runways.size(); ++i) {
                if (!RunwayTextMatches(airport.runways[i].name, use.runway.c_str())) continue;
                if (!RunwayServesCategory(airport, static_cast<int>(i), category)) continue;
                if (use.departures) AddOnce(result.departureRunways, static_cast<int>(i));
                if (use.arrivals) AddOnce(result.arrivalRunways, static_cast<int>(i));
                break;
            }
        }
        result.found = !result.departureRunways.empty() || !result.arrivalRunways.empty();
        return result;
    }

    bool departureWindRule = false, arrivalWindRule = false;  // a rule that admitted an end names a sector
    for (std::size_t i = 0; i < airport.runways.size(); ++i) {
        const char* name = airport.runways[i].name;
        if (!RunwayServesCategory(airport, static_cast<int>(i), category)) continue;
        for (const Parser::runwayInUseDeparture& rule : airport.runwayInUseDepartures)
            if (RunwayTextMatches(name, rule.runway) && AircraftCategory_AdmittedBy(category, rule.aircraft.c_str()) &&
                HeadingInRange(direction, rule.headingFrom, rule.headingTo)) {
                AddOnce(result.departureRunways, static_cast<int>(i));
                departureWindRule = departureWindRule || !EveryDirection(rule.headingFrom, rule.headingTo);
                break;
            }
        for (const Parser::runwayInUseArrival& rule : airport.runwayInUseArrivals)
            if (RunwayTextMatches(name, rule.runway) && AircraftCategory_AdmittedBy(category, rule.aircraft.c_str()) &&
                HeadingInRange(direction, rule.headingFrom, rule.headingTo)) {
                AddOnce(result.arrivalRunways, static_cast<int>(i));
                arrivalWindRule = arrivalWindRule || !EveryDirection(rule.headingFrom, rule.headingTo);
                break;
            }
    }
    if (!departureWindRule)
        LeaveToTheWind(airport, result.departureRunways, result.windDirection, windSpeed, threshold);
    if (!arrivalWindRule) LeaveToTheWind(airport, result.arrivalRunways, result.windDirection, windSpeed, threshold);
    if (!result.departureRunways.empty() || !result.arrivalRunways.empty()) {
        result.found = true;
        CopyText(result.flowName, "legacy-1100");
    }
    return result;
}

RunwayChoice SelectRunway(const Parser& airport, bool arrival, float windDirection, float windSpeed, float threshold,
                          int category) {
    RunwayChoice choice;
    choice.windAboveThreshold = windSpeed >= threshold;
    choice.windDirection = NormaliseDirection(windDirection);
    choice.windSpeed = windSpeed;
    if (airport.runways.empty()) return choice;

    const ActiveFlowSelection flow = SelectActiveFlow(airport, windDirection, windSpeed, threshold, category);
    auto cost = [&](std::size_t i) { return EndCost(airport, i, choice.windDirection, windSpeed, threshold); };

    if (flow.found) {
        const std::vector<int>& wanted = arrival ? flow.arrivalRunways : flow.departureRunways;
        int best = -1;
        float bestCost = kNoCostYet;
        for (std::size_t i = 0; i < airport.runways.size(); ++i) {
            if (std::find(wanted.begin(), wanted.end(), static_cast<int>(i)) == wanted.end()) continue;
            const float c = cost(i);
            if (c < bestCost) {
                bestCost = c;
                best = static_cast<int>(i);
            }
        }
        if (best >= 0) {
            choice.index = best;
            CopyText(choice.name, airport.runways[best].name);
            choice.heading = airport.runways[best].heading;
            choice.fromFlow = true;
            return choice;
        }
    }

    int best = 0;
    float bestCost = kNoCostYet;
    for (std::size_t i = 0; i < airport.runways.size(); ++i) {
        if (!RunwayServesCategory(airport, static_cast<int>(i), category)) continue;
        const float c = cost(i);
        if (c < bestCost) {
            bestCost = c;
            best = static_cast<int>(i);
        }
    }
    choice.index = best;
    CopyText(choice.name, airport.runways[best].name);
    choice.heading = airport.runways[best].heading;
    return choice;
}

}  // namespace RunwayFlow
}  // namespace VK
