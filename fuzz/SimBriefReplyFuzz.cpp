// The SimBrief reply scanners and the plan the import takes from any reply: a scanned
// string holds no double quote, a scanned number only digits, '-' and '.'; every text the
// import puts into the form or a notice is printable ASCII within its field's size.
#include <cstdint>
#include <string>

#include "windows/SimBriefImport.h"

namespace {

bool printable(const std::string& text, std::size_t max) {
    if (text.size() > max) return false;
    for (char c : text)
        if (c < ' ' || c > '~') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    // The keys the import reads, and the input's first line as one more.
    const std::string firstLine = body.substr(0, body.find('\n')).substr(0, 24);
    for (const std::string& key : {firstLine, std::string("icao_code"), std::string("route"), std::string("status"),
                                   std::string("initial_altitude"), std::string("trans_alt")}) {
        const std::string text = SimBrief_ScanString(body, key.c_str());
        if (text.find('"') != std::string::npos || text.size() > body.size()) __builtin_trap();
        const std::string number = SimBrief_ScanNumber(body, key.c_str());
        for (char c : number)
            if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) __builtin_trap();
    }
    const SimBriefPlan plan = SimBrief_ExtractPlan(body);
    if (!printable(plan.departure, 9) || !printable(plan.arrival, 9) || !printable(plan.airline, 31) ||
        !printable(plan.flightNumber, 31) || !printable(plan.route, 4094))
        __builtin_trap();
    if (!printable(SimBrief_Summary(plan), 247)) __builtin_trap();
    if (!printable(SimBrief_ErrorNotice(body, 400), 247)) __builtin_trap();
    return 0;
}
