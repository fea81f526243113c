// parseSingleNavDat on any file.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "airport/IlsTable.h"
#include "base/DeveloperMode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    developerDEBUG = true;
    parseSingleNavDat(fuzz::WriteInput("navdata/earth_nav.dat", data, size));
    ILSMap.clear();
    return 0;
}
