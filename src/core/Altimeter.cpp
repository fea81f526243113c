#include "core/Altimeter.h"

#include "core/DataRefs.h"
#include "core/HostVersions.h"

namespace {
constexpr double kHpaPerInHg = 33.8639;
}

int getAltimeterQNHInHpa() {
    if (!barometerRef) return 0;
    const double value = DataRefs_ReadFloat(barometerRef);
    return static_cast<int>(fDV_XPlaneVersion >= 12000 ? value / 100.0 : value * kHpaPerInHg);
}

float getAltimeterInHg() { return static_cast<float>(getAltimeterQNHInHpa() / kHpaPerInHg); }
