// Placeholder until drawing lands.
#include "Internal.h"
namespace xpsim {
void graphicsReset() {}
void graphicsBeginFrame() {}
void graphicsEndFrame() {}
void graphicsBeginWindow(void*, int, int, int, int) {}
void graphicsEndWindow() {}
const std::vector<DrawnText>& drawnText() { static std::vector<DrawnText> none; return none; }
bool saveScreenshot(const std::string&, std::string* error) { if (error) *error = "not yet"; return false; }
}  // namespace xpsim
