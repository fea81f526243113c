// The camera: a chase view 40 m behind and 12 m above the user's aircraft, looking along
// its heading and pitched down onto it.
#include "Internal.h"

#include "XPLMCamera.h"

#include <cmath>

namespace {
constexpr double kBehindM = 40.0;
constexpr double kAboveM = 12.0;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}  // namespace

using namespace xpsim;

void XPLMReadCameraPosition(XPLMCameraPosition_t* outCameraPosition) {
    XPSIM_MAIN_THREAD_ONLY(XPLMReadCameraPosition);
    if (!outCameraPosition) {
        hostLogf("XPLMReadCameraPosition: no XPLMCameraPosition_t given");
        return;
    }
    double x = 0, y = 0, z = 0;
    worldToLocal(simGetd("sim/flightmodel/position/latitude"), simGetd("sim/flightmodel/position/longitude"),
                 simGetd("sim/flightmodel/position/elevation"), &x, &y, &z);
    const double heading = simGetd("sim/flightmodel/position/psi");
    // Forward on the local plane is (sin h, -cos h): +X east, +Z south.
    const double h = heading * kDegToRad;
    outCameraPosition->x = static_cast<float>(x - kBehindM * std::sin(h));
    outCameraPosition->y = static_cast<float>(y + kAboveM);
    outCameraPosition->z = static_cast<float>(z + kBehindM * std::cos(h));
    outCameraPosition->pitch = static_cast<float>(-std::atan2(kAboveM, kBehindM) / kDegToRad);
    outCameraPosition->heading = static_cast<float>(heading);
    outCameraPosition->roll = 0.0f;
    outCameraPosition->zoom = 1.0f;
}
