// flightstate.dat as any file: read as plain text, and the same bytes behind the header
// and scrambled, so that both ways in reach the slot parser; every slot text is parsed.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "snapshots/FlightStateFile.h"

namespace {

void readAndParse() {
    FlightStateFileState state{};
    const FlightStateSlots slots = FlightState_ReadSlotsChecked(state);
    for (const auto& slot : slots) FlightState_ParseIni(slot.second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = "Resources/plugins/Vorlane/flightstate.dat";
    fuzz::WriteInput(path, data, size);
    readAndParse();
    const std::string scrambled =
        "FLSTOBF2\n" + FlightState_Scramble(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::WriteInput(path, reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size());
    readAndParse();
    return 0;
}
