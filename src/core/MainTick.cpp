// The main tick drives every subsystem once a frame; its steps land with them.
#include "core/MainTick.h"

void MyDrawWindowCallback(XPLMWindowID, void*) {}
