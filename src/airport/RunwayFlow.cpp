#include "airport/RunwayFlow.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"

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

}  // namespace

bool HeadingInRange(int heading, int from, int to) { return ::HeadingInRange(heading, from, to); }

bool RunwayTextMatches(const char* endName, const char* ruleRunway) {
    if (endName == nullptr || ruleRunway == nullptr || endName[0] == '\0' || ruleRunway[0] == '\0') return false;
    const Designator end = SplitDesignator(endName);
    const Designator rule = SplitDesignator(ruleRunway);
    if (!rule.numbered) return !end.numbered && end.rest == rule.rest;
    if (!end.numbered || end.number != rule.number) return false;
    return rule.rest.empty() || rule.rest == end.rest;
}

ActiveFlowSelection SelectActiveFlow(const Parser& airport, float windDirection, float windSpeed, float threshold) {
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
        // Each use names one end: the first that matches its text.
        for (const Parser::airportFlowRunwayUse& use : selected->runwayUses) {
            if (use.runway.empty()) continue;
            for (std::size_t i = 0; i < airport.runways.size(); ++i) {
                if (!RunwayTextMatches(airport.runways[i].name, use.runway.c_str())) continue;
                if (use.departures) AddOnce(result.departureRunways, static_cast<int>(i));
                if (use.arrivals) AddOnce(result.arrivalRunways, static_cast<int>(i));
                break;
            }
        }
        result.found = !result.departureRunways.empty() || !result.arrivalRunways.empty();
        return result;
    }

    for (std::size_t i = 0; i < airport.runways.size(); ++i) {
        const char* name = airport.runways[i].name;
        for (const Parser::runwayInUseDeparture& rule : airport.runwayInUseDepartures)
            if (RunwayTextMatches(name, rule.runway) && HeadingInRange(direction, rule.headingFrom, rule.headingTo)) {
                AddOnce(result.departureRunways, static_cast<int>(i));
                break;
            }
        for (const Parser::runwayInUseArrival& rule : airport.runwayInUseArrivals)
            if (RunwayTextMatches(name, rule.runway) && HeadingInRange(direction, rule.headingFrom, rule.headingTo)) {
                AddOnce(result.arrivalRunways, static_cast<int>(i));
                break;
            }
    }
    if (!result.departureRunways.empty() || !result.arrivalRunways.empty()) {
        result.found = true;
        CopyText(result.flowName, "legacy-1100");
    }
    return result;
}

RunwayChoice SelectRunway(const Parser& airport, bool arrival, float windDirection, float windSpeed, float threshold) {
    RunwayChoice choice;
    choice.windAboveThreshold = windSpeed >= threshold;
    choice.windDirection = NormaliseDirection(windDirection);
    choice.windSpeed = windSpeed;
    if (airport.runways.empty()) return choice;

    const ActiveFlowSelection flow = SelectActiveFlow(airport, windDirection, windSpeed, threshold);
    auto cost = [&](std::size_t i) {
        return choice.windAboveThreshold ? AngleBetween(airport.runways[i].heading, choice.windDirection)
                                         : -LengthScore(airport, i);
    };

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
