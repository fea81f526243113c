// Parser::readAptDat on any file: the airport named by the first header row in the input
// (or a fixed ident), read from the start and from an offset the input chooses, with the
// developer log on so that every log line is formatted too.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "base/AirportModel.h"
#include "base/DeveloperMode.h"

namespace {

// Field 5 of the first row starting with "1 ", "16 " or "17 ", or KSEA.
std::string FirstIdent(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("1 ", 0) == 0 || line.rfind("16 ", 0) == 0 || line.rfind("17 ", 0) == 0) {
            char ident[64] = {};
            if (std::sscanf(line.c_str(), "%*s %*s %*s %*s %63s", ident) == 1) return ident;
        }
        at = end + 1;
    }
    return "KSEA";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    developerDEBUG = true;
    const std::string path = fuzz::WriteInput("apt.dat", data, size);
    const std::string ident = FirstIdent(data, size);
    Parser model;
    model.readAptDat(ident, path, 0, 0.0f);
    const long offset = size > 0 ? static_cast<long>((data[0] * 7919u) % size) : -1;
    model.readAptDat(ident, path, offset, 0.0f);

    // What the readers of a model rely on.
    const int nodes = static_cast<int>(model.puntiTaxi.size());
    if (model.runways.size() % 2 != 0) __builtin_trap();
    for (int i = 0; i < nodes; ++i) {
        const Parser::linePoint& p = model.puntiTaxi[static_cast<std::size_t>(i)];
        if (p.index != i) __builtin_trap();
        for (int n : p.neighbours)
            if (n < 0 || n >= nodes) __builtin_trap();
        for (int n : p.incoming)
            if (n < 0 || n >= nodes) __builtin_trap();
    }
    for (const auto& entry : model.nodeIdToIndex)
        if (entry.second < 0 || entry.second >= nodes) __builtin_trap();
    return 0;
}
