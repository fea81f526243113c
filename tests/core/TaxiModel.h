// A small airport model built in code for the taxi route tests: positions given in metres
// east and north of 47 N 122 W, runway ends, hold-short points and parkings.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "base/AirportModel.h"
#include "base/GeoConstants.h"

namespace taximodel {

constexpr double kLat0 = 47.0;
constexpr double kLon0 = -122.0;

inline double latOf(double northM) { return kLat0 + northM / 111320.0; }
inline double lonOf(double eastM) { return kLon0 + eastM / (111320.0 * std::cos(kLat0 * geo::kDegToRad)); }

struct Model {
    Parser m;

    // A node of the taxi network (kind 1, its own group).
    int node(double eastM, double northM, const std::string& name, bool runway = false, int kind = 1) {
        Parser::linePoint p;
        p.index = p.group = static_cast<int>(m.puntiTaxi.size());
        p.indexInFeature = 100 + p.index;
        p.lat = latOf(northM);
        p.lon = lonOf(eastM);
        p.name = name;
        p.isRunway = runway;
        p.lineType = kind;
        m.puntiTaxi.push_back(p);
        return p.index;
    }
    // a to b, and b to a unless one way.
    void link(int a, int b, bool twoWay = true) {
        m.puntiTaxi[a].neighbours.push_back(b);
        if (twoWay)
            m.puntiTaxi[b].neighbours.push_back(a);
        else
            m.puntiTaxi[b].incoming.push_back(a);
    }
    void chain(std::initializer_list<int> nodes) {
        int last = -1;
        for (int n : nodes) {
            if (last >= 0) link(last, n);
            last = n;
        }
    }
    // The two ends of one runway, thresholds at the given positions.
    void runway(const char* name1, double east1, double north1, const char* name2, double east2, double north2,
                float displaced = 0.0f) {
        Parser::runway a, b;
        std::snprintf(a.name, sizeof a.name, "%s", name1);
        std::snprintf(b.name, sizeof b.name, "%s", name2);
        a.lat = static_cast<float>(latOf(north1));
        a.lon = static_cast<float>(lonOf(east1));
        b.lat = static_cast<float>(latOf(north2));
        b.lon = static_cast<float>(lonOf(east2));
        const double h = std::atan2(east2 - east1, north2 - north1) * geo::kRadToDeg;
        a.heading = static_cast<float>(h < 0 ? h + 360.0 : h);
        b.heading = static_cast<float>(h + 180.0 < 360.0 ? h + 180.0 : h - 180.0);
        a.displacedThreshold = b.displacedThreshold = displaced;
        m.runways.push_back(a);
        m.runways.push_back(b);
    }
    // A 7 x 7 grid of apron nodes 10 m apart centred on (eastM, northM), its south-west
    // edge's middle linked to linkTo: enough nodes that every start candidate lies on it.
    // Returns the centre node.
    int apron(double eastM, double northM, const std::string& name, int linkTo) {
        const int first = static_cast<int>(m.puntiTaxi.size());
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                const int n = node(eastM + 10.0 * (c - 3), northM + 10.0 * (r - 3), name);
                if (c > 0) link(n - 1, n);
                if (r > 0) link(n - 7, n);
            }
        if (linkTo >= 0) link(first + 3, linkTo);  // the middle of its south edge
        return first + 24;
    }
    void holdShort(double eastM, double northM) { m.holdShortPoints.push_back({latOf(northM), lonOf(eastM)}); }
    void parking(const std::string& name, double eastM, double northM, float heading) {
        Parser::parking p;
        p.index = static_cast<int>(m.parkings.size());
        p.name = name;
        p.lat = static_cast<float>(latOf(northM));
        p.lon = static_cast<float>(lonOf(eastM));
        p.heading = heading;
        m.parkings.push_back(p);
    }
};

// Runway 09/27 of 2,000 m along north 0, a parallel taxiway A at north 150 with five
// connectors B1..B5 (hold-short lines 70 m north of the centre line), and an apron grid
// north of A's middle with parking G1.
//   runway nodes R[k] at east 500 k; connectors C[k] at north 75; A[k] at north 150.
struct Field : Model {
    int R[5], C[5], A[5], apron;  // apron: the centre of the apron grid
    Field() {
        runway("09", 0, 0, "27", 2000, 0);
        for (int k = 0; k < 5; ++k) {
            R[k] = node(500.0 * k, 0, "RWY", true);
            C[k] = node(500.0 * k, 75, "B" + std::to_string(k + 1));
            A[k] = node(500.0 * k, 150, "A");
            link(R[k], C[k]);
            link(C[k], A[k]);
            holdShort(500.0 * k, 70);
            if (k > 0) {
                link(R[k - 1], R[k]);
                link(A[k - 1], A[k]);
            }
        }
        apron = Model::apron(1000, 300, "Apron 1", A[2]);
        parking("G1", 1000, 330, 0.0f);
    }
};

}  // namespace taximodel
