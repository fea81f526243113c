#include "taxi/TaxiArrows.h"

// No light objects yet: there is nothing to place, re-place or remove.
void TaxiArrows_Update(pilot*) {}
void TaxiArrows_InvalidateCache() {}
void TaxiArrows_Cleanup() {}
