// Flows (rows 1000, 1001, 1110) and the older runway-in-use rules (row 1100) of the
// airport being read.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "airport/ParserReader.h"
#include "base/FixedText.h"
#include "base/Log.h"

namespace aptdat {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Copies text into a fixed field, cut to its size less one and terminated.
template <std::size_t N>
void copyField(char (&field)[N], std::string_view text, const char* what) {
    if (!CopyText(field, text))
        SkipLog("aptdat runway-in-use field", "runway-in-use %s '%.*s' cut to %zu characters", what,
                static_cast<int>(text.size()), text.data(), N - 1);
}

// What an operations field names. "all" (written by some airports in place of
// "arrivals|departures") names both.
struct Operations {
    bool arrivals = false;
    bool departures = false;
};

Operations readOperations(std::string_view field) {
    const std::string operations = upper(field);
    Operations named;
    named.arrivals = operations.find("ARRIVALS") != std::string::npos;
    named.departures = operations.find("DEPARTURES") != std::string::npos;
    std::size_t from = 0;
    while (from <= operations.size()) {
        const std::size_t bar = std::min(operations.find('|', from), operations.size());
        if (operations.compare(from, bar - from, "ALL") == 0) named.arrivals = named.departures = true;
        from = bar + 1;
    }
    return named;
}

// Row 1100: 1100 <runway> <frequency> <operations> <aircraft> <heading range> ...
template <typename Rule>
Rule runwayInUseRule(const Row& row) {
    Rule rule;
    copyField(rule.runway, row[1], "runway");
    copyField(rule.operations, row[3], "operations");
    rule.headingFrom = IntValue(row[5].substr(0, 3));
    rule.headingTo = IntValue(row[5].substr(3, 3));
    rule.aircraft = std::string(row[4]);
    return rule;
}

void readRunwayInUse(Parser& model, const Row& row) {
    if (row.size() < 6) {
        SkipLog("aptdat runway-in-use row", "runway-in-use row with %zu fields skipped", row.size());
        return;
    }
    if (row[5].size() < 3) {
        SkipLog("aptdat runway-in-use range", "runway-in-use row without a heading range skipped");
        return;
    }
    const Operations operations = readOperations(row[3]);
    char text[kLogFormatBufferSize];
    if (operations.departures) {
        const auto rule = runwayInUseRule<Parser::runwayInUseDeparture>(row);
        std::snprintf(text, sizeof text, "runway %s in-use departure (range: %i %i)", rule.runway, rule.headingFrom,
                      rule.headingTo);
        WriteLogLine(text);
        model.runwayInUseDepartures.push_back(rule);
    } else if (operations.arrivals) {
        const auto rule = runwayInUseRule<Parser::runwayInUseArrival>(row);
        std::snprintf(text, sizeof text, "runway %s in-use arrival (range: %i %i)", rule.runway, rule.headingFrom,
                      rule.headingTo);
        WriteLogLine(text);
        model.runwayInUseArrivals.push_back(rule);
    }
}

// Rows 1100 and 1110 of a pending flow: a runway use for arrivals and/or departures.
void addRunwayUse(FlowState& flow, const Row& row) {
    if (!flow.pending) return;
    if (row.size() < 4) {
        SkipLog("aptdat flow runway row", "flow runway use with %zu fields skipped", row.size());
        return;
    }
    const Operations operations = readOperations(row[3]);
    Parser::airportFlowRunwayUse use;
    use.arrivals = operations.arrivals;
    use.departures = operations.departures;
    if (use.arrivals || use.departures) {
        use.runway = std::string(row[1]);
        // Token 4 names the aircraft types the use is for ("heavy|jets|turboprops|props").
        if (row.size() >= 5) use.aircraft = std::string(row[4]);
        flow.flow.runwayUses.push_back(std::move(use));
    }
}

}  // namespace

void CommitFlow(Parser& model, FlowState& flow) {
    if (flow.pending && !flow.flow.runwayUses.empty()) model.flows.push_back(flow.flow);
    flow.flow = Parser::airportFlow();
    flow.pending = false;
}

void ReadFlowRow(Parser& model, FlowState& flow, const Row& row) {
    switch (row.code) {
        case 1000:
            CommitFlow(model, flow);
            flow.pending = true;
            flow.flow.name = row.join(1);
            break;
        case 1001:  // 1001 <station> <from> <to> <max speed>
            if (!flow.pending) break;
            if (row.size() < 5) {
                SkipLog("aptdat flow wind row", "flow wind rule with %zu fields skipped", row.size());
                break;
            }
            flow.flow.windRules.push_back({IntValue(row[2]), IntValue(row[3]), IntValue(row[4])});
            break;
        case 1110:  // 1110 <runway> <frequency in kHz> <operations> ...
            addRunwayUse(flow, row);
            break;
        case 1100:  // 1100 <runway> <frequency in 10 kHz> <operations> <aircraft> <headings> ...
            // Inside a flow it is that flow's runway use, as 1110 is since X-Plane 11.30;
            // it also stays an older runway-in-use rule.
            addRunwayUse(flow, row);
            readRunwayInUse(model, row);
            break;
        default:
            break;
    }
}

}  // namespace aptdat
