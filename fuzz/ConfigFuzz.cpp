// VK::Config::ParseFile on any file, and the typed reads of what it found.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const VK::Config::Table table = VK::Config::ParseFile(fuzz::WriteInput("config.ini", data, size));
    for (const auto& [name, section] : table)
        for (const auto& entry : section) {
            VK::Config::GetInt(table, name.c_str(), entry.first.c_str(), 7);
            VK::Config::GetFloat(table, name.c_str(), entry.first.c_str(), 7.0f);
            VK::Config::GetBool(table, name.c_str(), entry.first.c_str(), true);
            VK::Config::GetStr(table, name.c_str(), entry.first.c_str(), nullptr);
        }
    return 0;
}
