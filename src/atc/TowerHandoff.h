// Ground hands the departing aircraft over to the departure tower (882) at the holding
// point or at the take-off runway entry; the pilot reads the frequency back and the
// frequency selector offers it as the hand-off.
#pragma once

class pilot;

void HandOverTower(pilot* flight);
void HandOverTowerReadBack(pilot* flight);
void HandOverTowerSayAgain(pilot* flight);
