// Placeholder until terrain and objects land.
#include "Internal.h"
namespace xpsim {
void sceneryReset() {}
bool terrainHeightAt(double, double, double* h) { *h = 0; return true; }
void worldToLocal(double lat, double lon, double alt, double* x, double* y, double* z) { *x = lon * 1e5; *y = alt; *z = -lat * 1e5; }
void localToWorld(double x, double y, double z, double* lat, double* lon, double* alt) { *lon = x / 1e5; *alt = y; *lat = -z / 1e5; }
void localOriginNear(double, double) {}
void setTerrainFlat(double) {}
void setTerrainHeightField(std::function<double(double, double)>) {}
void setTerrainMiss(bool) {}
std::vector<InstanceInfo> listInstances() { return {}; }
}  // namespace xpsim
namespace xpsim {
void sceneryPluginUnloaded(int) {}
}  // namespace xpsim
