// A 64-bit digest of everything an airport model holds, in order: two reads that give the
// same digest gave the same model, member by member, list order and the exact bits of
// every number included. Used to check that changes to the reader leave its results
// alone (a test over the sample scenery, the benchmark program's --models run over a
// whole apt.dat).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "base/AirportModel.h"

namespace aptdigest {

// FNV-1a over the bytes fed to it.
class Digest {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ULL;
        }
    }
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_arithmetic<T>::value, "numbers only");
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        bytes(raw, sizeof(T));
    }
    void text(const std::string& s) {
        value(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void text(const char* s, std::size_t capacity) {
        const std::size_t n = strnlen(s, capacity);
        value(static_cast<std::uint64_t>(n));
        bytes(s, n);
    }
    void count(std::size_t n) { value(static_cast<std::uint64_t>(n)); }
    template <typename T>
    void ints(const std::vector<T>& list) {
        count(list.size());
        for (const T& v : list) value(v);
    }
    std::uint64_t result() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ULL;
};

inline void feature(Digest& d, const Parser::DebugLinearFeature& f) {
    d.value(f.type);
    d.text(f.name);
    d.count(f.nodes.size());
    for (const Parser::DebugLinearNode& n : f.nodes) {
        d.value(n.lat);
        d.value(n.lon);
    }
}

// A route's taxi points exactly: every field, numbers to the bit.
template <typename Point>
void route(Digest& d, const std::vector<Point>& points) {
    d.count(points.size());
    for (const Point& p : points) {
        d.value(p.id);
        d.value(p.index);
        d.value(p.group);
        d.value(p.value);
        d.text(p.name);
        d.value(p.lat);
        d.value(p.lon);
    }
}

// The departure and arrival rules share their layout.
template <typename Rule>
void runwayInUse(Digest& d, const std::vector<Rule>& rules) {
    d.count(rules.size());
    for (const Rule& r : rules) {
        d.text(r.runway, sizeof r.runway);
        d.text(r.operations, sizeof r.operations);
        d.value(r.headingFrom);
        d.value(r.headingTo);
    }
}

inline std::uint64_t ModelDigest(const Parser& m) {
    Digest d;
    for (double f : {m.towerFrequency, m.groundFrequency, m.deliveryFrequency, m.approachFrequency,
                     m.departureFrequency, m.atisFrequency})
        d.value(f);
    for (const std::vector<double>* listed :
         {&m.listedFrequencies.atis, &m.listedFrequencies.delivery, &m.listedFrequencies.ground,
          &m.listedFrequencies.tower, &m.listedFrequencies.approach, &m.listedFrequencies.departure}) {
        d.count(listed->size());
        for (double f : *listed) d.value(f);
    }
    d.value(m.gruppoTaxi);
    d.value(m.lastFeatureNode);
    d.value(m.lastNodeIndex);
    d.count(m.runways.size());
    for (const Parser::runway& r : m.runways) {
        d.value(r.number);
        d.text(r.name, sizeof r.name);
        d.value(r.lat);
        d.value(r.lon);
        d.value(r.displacedThreshold);
        d.value(r.heading);
    }
    runwayInUse(d, m.runwayInUseDepartures);
    runwayInUse(d, m.runwayInUseArrivals);
    d.count(m.flows.size());
    for (const Parser::airportFlow& f : m.flows) {
        d.text(f.name);
        d.count(f.windRules.size());
        for (const Parser::airportFlowWindRule& w : f.windRules) {
            d.value(w.directionFrom);
            d.value(w.directionTo);
            d.value(w.maxSpeed);
        }
        d.count(f.runwayUses.size());
        for (const Parser::airportFlowRunwayUse& u : f.runwayUses) {
            d.text(u.runway);
            d.value(u.arrivals);
            d.value(u.departures);
        }
    }
    d.count(m.parkings.size());
    for (const Parser::parking& p : m.parkings) {
        d.value(p.index);
        d.text(p.name);
        d.text(p.aircraftTypes);
        d.value(p.legacy);
        d.value(p.isGate);
        d.value(p.lat);
        d.value(p.lon);
        d.value(p.heading);
    }
    d.count(m.puntiTaxi.size());
    for (const Parser::linePoint& p : m.puntiTaxi) {
        d.value(p.indexInFeature);
        d.value(p.index);
        d.value(p.group);
        d.value(p.value);
        d.text(p.name);
        d.value(p.lat);
        d.value(p.lon);
        d.ints(p.neighbours);
        d.ints(p.incoming);
        d.value(p.lineType);
        d.value(p.isRunway);
    }
    d.count(m.taxiEdges.size());
    for (const Parser::taxiRouteEdge& e : m.taxiEdges) {
        d.value(e.fromId);
        d.value(e.toId);
        d.value(e.twoWay);
        d.text(e.name);
        d.text(e.type);
    }
    d.count(m.nodeIdToIndex.size());
    for (const auto& [id, index] : m.nodeIdToIndex) {
        d.value(id);
        d.value(index);
    }
    d.count(m.holdShortPoints.size());
    for (const Parser::holdShortPoint& h : m.holdShortPoints) {
        d.value(h.lat);
        d.value(h.lon);
    }
    d.count(m.linearFeatures.size());
    for (const Parser::DebugLinearFeature& f : m.linearFeatures) feature(d, f);
    d.count(m.pavementEdges.size());
    for (const Parser::DebugLinearFeature& f : m.pavementEdges) feature(d, f);
    d.value(m.airportFound);
    return d.result();
}

}  // namespace aptdigest
