// Placeholder until the window system lands.
#include "Internal.h"
namespace xpsim {
void displayReset() {}
void displayDrawFrame() {}
void* displayWindowBeingDrawn() { return nullptr; }
void displayScreenBounds(int* l, int* t, int* r, int* b) { *l = 0; *t = 1080; *r = 1920; *b = 0; }
bool mouseDown(int, int) { return false; }
void mouseDrag(int, int) {}
void mouseUp(int, int) {}
bool click(int, int) { return false; }
void moveMouse(int, int) {}
bool wheel(int, int, int, int) { return false; }
bool key(char, unsigned char, int) { return false; }
}  // namespace xpsim
namespace xpsim {
void displayPluginDisabled(int) {}
void displayPluginUnloaded(int) {}
std::vector<WindowInfo> listWindows() { return {}; }
}  // namespace xpsim
