// The main tick drives every subsystem once a frame; the steps that exist so far run
// here in their order.
#include "core/MainTick.h"

#include "core/FirstFrame.h"

void MyDrawWindowCallback(XPLMWindowID, void*) {
    if (!alreadyChecked) FirstFrameSetUp();
}
