#include "atc/TowerHandoff.h"

#include <cstdio>
#include <string>

#include "atc/RunwayRadioMessages.h"
#include "radio/FrequencySelector.h"

using namespace runwayradio;

namespace {
constexpr int kHandoffId = 882;
constexpr int kSayAgainId = 881;
// Phrases of (callsign, frequency).
constexpr Phrase2 kHandoff[] = {
    {"%s, contact tower on #%s#", false}, {"%s, tower now on #%s#", false},     {"%s, switch to tower on #%s#", false},
    {"Tower on #%s#, %s", true},          {"%s, over to tower on #%s#", false},
};
}  // namespace

void HandOverTower(pilot* f) {
    f->handOffTo = std::string(f->depFullName) + " tower";
    const std::string mhz = printFrequenciesDecimals(f->departureAirport.towerFrequency);
    const char* cs = f->nomeVolo;
    const char* fq = mhz.c_str();
    char text[512], readback[512];
    WordPhrase(text, kHandoff, 3, 5, cs, fq);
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
