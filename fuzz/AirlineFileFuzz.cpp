// The airline telephony file on any ICAOCodes.dat: the file read into the plugin's map
// keeps only three-letter upper-case codes with a title-cased, non-empty value, and the
// spoken callsign of any callsign taken from the input is built without fault.
#include <cctype>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/DeveloperMode.h"
#include "traffic/AirlineTelephony.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    developerDEBUG = true;
    fuzz::WriteInput("Resources/plugins/Vorlane/ICAOCodes.dat", data, size);
    AirlineTelephony_Reset();
    const AirlineTelephonyMap& map = AirlineTelephony_Load();
    for (const auto& [code, value] : map) {
        if (code.size() != 3 || value.empty()) __builtin_trap();
        for (char c : code)
            if (std::islower(static_cast<unsigned char>(c))) __builtin_trap();
        if (AirlineTelephony_TitleCase(value) != value) __builtin_trap();
    }
    // The first bytes of the input as a callsign.
    std::string callsign(reinterpret_cast<const char*>(data), size < 9 ? size : 9);
    callsign = callsign.c_str();
    const std::string spoken = FormatCallsignForTTS(callsign.c_str());
    if (callsign.empty() != spoken.empty()) __builtin_trap();
    return 0;
}
