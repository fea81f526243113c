// The main tick drives every subsystem once a frame; the steps that exist so far run
// here in their order.
#include "core/MainTick.h"

#include "core/DataRefs.h"
#include "core/FirstFrame.h"
#include "core/TickState.h"

#include "XPLMProcessing.h"

namespace {
constexpr float kWindRefreshSeconds = 2.0f;
float lastWindRefresh = -1000.0f;
}  // namespace

void MyDrawWindowCallback(XPLMWindowID, void*) {
    if (!alreadyChecked) FirstFrameSetUp();

    const float now = XPLMGetElapsedTime();
    if (now - lastWindRefresh >= kWindRefreshSeconds || now < lastWindRefresh) {
        lastWindRefresh = now;
        if (windSpeedRef) cachedWindSpeed = static_cast<int>(XPLMGetDataf(windSpeedRef));
        if (windHeadingRef) cachedWindHeading = static_cast<int>(XPLMGetDataf(windHeadingRef));
    }
}
