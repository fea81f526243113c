// readSettings and readVoices on any settings.ini and voices.ini, with the settings'
// hooks connected as the plugin's start-up connects them (so [Positions] is read too).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/DeveloperMode.h"
#include "base/Settings.h"
#include "plugin/Hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    developerDEBUG = true;
    ConnectHooks();
    fuzz::WriteInput("Resources/plugins/Vorlane/settings.ini", data, size);
    fuzz::WriteInput("Resources/plugins/Vorlane/voices.ini", data, size);
    readSettings();
    readVoices();
    return 0;
}
