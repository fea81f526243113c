// The plugin's one source of random draws: the phrase variants, the voices, the squawk codes,
// the procedures, parkings and routes it picks, the language model's prompt variant. Every
// draw is taken here, on the main thread, so one seed repeats them all: start-up seeds it
// with the time, and a test (or the test build's seed switch) seeds it with a number of its
// own. The draws are those of the C library's generator (rand), as they always were: a
// seed gives the same draws as srand with it gave before.
#pragma once

#include <cstdlib>

// The largest value Random_Draw returns.
constexpr int kRandomMax = RAND_MAX;

// The next draw, 0 to kRandomMax. Main thread only.
int Random_Draw();

// Starts the draws afresh from seed: the same seed, the same draws after it.
void Random_Seed(unsigned seed);
