// Cold figures: one call timed in a fresh process, as a user meets it on the first read
// after the simulator starts. The benchmark program runs itself again with
// "--cold KIND ARGS..."; the child times one call and prints the milliseconds.
#pragma once

#include <string>
#include <vector>

namespace coldrun {

// Runs this program again with the arguments `runs` times and returns the median of the
// milliseconds the children print; negative when a child fails.
double MedianMs(const std::vector<std::string>& args, int runs);

// Called from main: when argv asks for a cold run, does it, prints the time and returns
// true.
bool RunIfAsked(int argc, char** argv);

}  // namespace coldrun
