// Placeholder until the navigation database lands.
#include "Internal.h"
namespace xpsim {
void navigationReset() {}
void navigationLoad(const std::string&) {}
}  // namespace xpsim
