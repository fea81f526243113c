// VK::AptDatIndex::IndexSingle on any file: every entry it makes points inside the file
// at the start of a row.
#include <cstdint>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "airport/AptDatIndex.h"
#include "base/DeveloperMode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    developerDEBUG = true;
    const std::string path = fuzz::WriteInput("index/apt.dat", data, size);
    std::map<std::string, VK::AptDatIndex::Entry> index;
    VK::AptDatIndex::IndexSingle(path, index);
    for (const auto& [ident, entry] : index) {
        if (ident.empty() || entry.offset < 1 || static_cast<std::size_t>(entry.offset) >= size) __builtin_trap();
        const char before = static_cast<char>(data[entry.offset - 1]);
        if (entry.offset > 1 && before != '\r' && before != '\n') __builtin_trap();
    }
    return 0;
}
