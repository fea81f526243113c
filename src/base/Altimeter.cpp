#include "base/Altimeter.h"

#include "base/CheckedNumbers.h"
#include "base/DataRefs.h"
#include "base/HostVersions.h"
#include "base/Settings.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kHpaPerInHg = 33.8639;

bool barometerInPascal() { return fDV_XPlaneVersion >= 12000; }

double readBarometer() { return barometerRef ? static_cast<double>(DataRefs_ReadFloat(barometerRef)) : 0.0; }

// Both conversions round once, at the end: truncating the hectopascals and then the
// hundredths would read the standard 1013.25 hPa as 29.91 and 29.92 inHg as 1013 only by
// luck of the float.
double exactHpa(double barometer) { return barometerInPascal() ? barometer / 100.0 : barometer * kHpaPerInHg; }

double exactInHg(double barometer) { return barometerInPascal() ? barometer / 100.0 / kHpaPerInHg : barometer; }

}  // namespace

int getAltimeterQNHInHpa() {
    if (!barometerRef) return 0;
    const double hpa = exactHpa(readBarometer());
    return CheckedRound(hpa);
}

float getAltimeterInHg() {
    if (!barometerRef) return 0.0f;
    const double inHg = exactInHg(readBarometer());
    return std::isfinite(inHg) ? static_cast<float>(inHg) : 0.0f;
}

std::string printAltimeter(bool spoken) {
    char buf[4096];
    if (qnh) {
        const int q = getAltimeterQNHInHpa();
        if (spoken)
            std::snprintf(buf, sizeof buf, q > 999 ? "QNH #%i#" : "QNH #%i# hectopascal", q);
        else
            std::snprintf(buf, sizeof buf, q < 1000 ? "QNH: %i hectopascal" : "QNH: %i", q);
        return buf;
    }
    const float a = getAltimeterInHg();
    if (altimeterDecimal) {
        std::snprintf(buf, sizeof buf, spoken ? "altimeter #%.2f#" : "altimeter: %.2f", static_cast<double>(a));
    } else {
        const int hundredths = static_cast<int>(std::lround(static_cast<double>(a) * 100.0));
        std::snprintf(buf, sizeof buf, spoken ? "altimeter #%i#" : "altimeter: %i", hundredths);
    }
    return buf;
}
