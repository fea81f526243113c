/*
 * Wraps the C library's rand and srand, which share one state.
 */
#include "base/Random.h"

int Random_Draw() { return std::rand(); }

void Random_Seed(unsigned seed) { std::srand(seed); }
