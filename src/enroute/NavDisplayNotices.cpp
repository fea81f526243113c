#include "enroute/NavDisplayNotices.h"

#include <cstring>

#include "XPLMProcessing.h"
#include "base/FixedText.h"

NavDisplayStatusNotice navDisplayStatus[kNavMaxNotices] = {};
int navDisplayStatusCount = 0;
char navDisplayCountdownLabel[128] = {};
float navDisplayCountdownEnd = 0.0f;
char navDisplayFixPassedName[32] = {};
float navDisplayFixPassedTime = 0.0f;

namespace {

float now() { return XPLMGetElapsedTime(); }

}  // namespace

void NavDisplay_PostStatus(const char* text, int flag) {
    if (navDisplayStatusCount >= kNavMaxNotices) {
        for (int i = 1; i < kNavMaxNotices; ++i) navDisplayStatus[i - 1] = navDisplayStatus[i];
        navDisplayStatusCount = kNavMaxNotices - 1;
    }
    NavDisplayStatusNotice& n = navDisplayStatus[navDisplayStatusCount++];
    CopyText(n.text, sizeof n.text, text ? text : "");
    n.time = now();
    n.styleFlag = flag != 0;
}

void NavDisplay_NotifyFixPassed(const char* fixName) {
    CopyText(navDisplayFixPassedName, sizeof navDisplayFixPassedName, fixName ? fixName : "");
    navDisplayFixPassedTime = now();
}

void NavDisplay_SetCountdown(const char* label, int seconds) {
    CopyText(navDisplayCountdownLabel, sizeof navDisplayCountdownLabel, label ? label : "");
    navDisplayCountdownEnd = now() + static_cast<float>(seconds);
}

void NavDisplay_ClearCountdown() {
    navDisplayCountdownLabel[0] = '\0';
    navDisplayCountdownEnd = 0.0f;
}

void NavDisplay_ResetNotices() {
    navDisplayStatusCount = 0;
    std::memset(navDisplayStatus, 0, sizeof navDisplayStatus);
    NavDisplay_ClearCountdown();
    navDisplayFixPassedName[0] = '\0';
    navDisplayFixPassedTime = 0.0f;
}
