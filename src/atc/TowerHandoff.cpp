#include "atc/TowerHandoff.h"

#include <cstdio>
#include <string>

#include "atc/RunwayRadioMessages.h"
#include "radio/FrequencySelector.h"

using namespace runwayradio;

namespace {
constexpr int kHandoffId = 882;
constexpr int kSayAgainId = 881;
}  // namespace

void HandOverTower(pilot* f) {
    f->handOffTo = std::string(f->depFullName) + " tower";
    const std::string mhz = printFrequenciesDecimals(f->departureAirport.towerFrequency);
    const char* cs = f->nomeVolo;
    const char* fq = mhz.c_str();
    char text[512], readback[512];
    switch (Draw(3, 5)) {
        case 0:
            std::snprintf(text, sizeof text, "%s, contact tower on #%s#", cs, fq);
            break;
        case 1:
            std::snprintf(text, sizeof text, "%s, tower now on #%s#", cs, fq);
            break;
        case 2:
            std::snprintf(text, sizeof text, "%s, switch to tower on #%s#", cs, fq);
            break;
        case 3:
            std::snprintf(text, sizeof text, "Tower on #%s#, %s", fq, cs);
            break;
        default:
            std::snprintf(text, sizeof text, "%s, over to tower on #%s#", cs, fq);
            break;
    }
    std::snprintf(readback, sizeof readback, "Contact tower on #%s#, %s.", fq, cs);
    messaggio m = HeldMessage(kHandoffId, text, readback, FrequencyFilterType::GROUND, HandOverTowerReadBack,
                              HandOverTowerSayAgain);
    pipeline.dispatch(f, m, "HandOverTower");
    f->nextFrequencyName = "TOWER";
}

void HandOverTowerReadBack(pilot* f) {
    messaggio m = Message(0, response, FrequencyFilterType::GROUND, true);
    pipeline.dispatch(f, m, "HandOverTowerReadBack");
    f->isRadioBusy = 0;
    f->frequenzaObiettivoHandoffOnly = f->departureAirport.towerFrequency;
}

void HandOverTowerSayAgain(pilot* f) {
    messaggio m = Message(kSayAgainId, "", FrequencyFilterType::GROUND, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = HandOverTower;
    pipeline.dispatch(f, m, "HandOverTowerSayAgain");
}
