// Placeholder until weather lands.
#include "Internal.h"
namespace xpsim {
void weatherReset() {}
}  // namespace xpsim
namespace xpsim {
void weatherPluginUnloaded(int) {}
}  // namespace xpsim
