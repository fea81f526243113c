// readSettings and readVoices on any settings.ini and voices.ini.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/DeveloperMode.h"
#include "base/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    developerDEBUG = true;
    fuzz::WriteInput("Resources/plugins/Vorlane/settings.ini", data, size);
    fuzz::WriteInput("Resources/plugins/Vorlane/voices.ini", data, size);
    readSettings();
    readVoices();
    return 0;
}
