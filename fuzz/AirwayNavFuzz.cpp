// The airway graph's load on any earth_nav.dat.
#include "AirwayGraphFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::LoadAirwayGraphWith("earth_nav.dat", data, size);
    return 0;
}
