// A random-flight region file as any file (read whole, within its size cap): every pool
// entry is the line's trimmed text, at least three characters, without lower-case letters.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "autofly/AutoFlyOrchestration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::WriteInput("Resources/plugins/Vorlane/regions/europe.dat", data, size);
    AutoFlyOrchestration_LoadRegionFile("europe");
    // Line by line as well, each line's ident checked.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string ident;
        if (AutoFlyOrchestration_RegionLine(line, &ident)) {
            if (ident.size() < 3 || ident.size() > line.size() || ident[0] == '#') __builtin_trap();
            if (ident.front() == ' ' || ident.front() == '\t' || ident.back() == ' ' || ident.back() == '\r')
                __builtin_trap();
            for (char c : ident)
                if (c >= 'a' && c <= 'z') __builtin_trap();
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return 0;
}
