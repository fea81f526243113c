#include "atc/NavigationCheckCalls.h"

#include <map>
#include <string>

#include "XPLMProcessing.h"
#include "base/Log.h"

namespace {
constexpr const char* kTag = "NaviCheck";
constexpr float kRepeatSeconds = 10.0f;

// When each stand-in last wrote its line (host seconds).
std::map<std::string, float>& lastLogged() {
    static std::map<std::string, float> times;
    return times;
}

// Called five times a second while its conditions hold: one line per name every 10 s.
void notBuilt(const char* name) {
    const float now = XPLMGetElapsedTime();
    auto it = lastLogged().find(name);
    if (it != lastLogged().end() && now >= it->second && now - it->second < kRepeatSeconds) return;
    lastLogged()[name] = now;
    LogDebug(kTag, "%s: not built yet", name);
}
}  // namespace

void NavigationCheckCalls_Reset() { lastLogged().clear(); }

void HandOverApproach(pilot*) { notBuilt("HandOverApproach"); }
void ComunicaInformazioniAtterraggio(pilot*) { notBuilt("ComunicaInformazioniAtterraggio"); }
void HandOverTowerForLanding(pilot*) { notBuilt("HandOverTowerForLanding"); }
bool Approach_TryFinalDescentTowerHandoff(pilot*) {
    notBuilt("Approach_TryFinalDescentTowerHandoff");
    return false;
}
void ApproachAnnounceMaintainMinSpeed(pilot*, int) { notBuilt("ApproachAnnounceMaintainMinSpeed"); }
void ApproachAnnounceReduceSpeed(pilot*, int) { notBuilt("ApproachAnnounceReduceSpeed"); }
void Radio_AnnounceDirectTo(pilot*, int) { notBuilt("Radio_AnnounceDirectTo"); }
void NavDisplay_PostStatus(const char*, int) { notBuilt("NavDisplay_PostStatus"); }
void NavDisplay_NotifyFixPassed(const char*) { notBuilt("NavDisplay_NotifyFixPassed"); }
void NavDisplay_SetCountdown(const char*, int) { notBuilt("NavDisplay_SetCountdown"); }
void NavDisplay_ClearCountdown() {}
void ApproachInitialCallReadback(pilot*) { notBuilt("ApproachInitialCallReadback"); }
void ApproachInitialCallSayAgain(pilot*) { notBuilt("ApproachInitialCallSayAgain"); }
