// Path and data-file helpers shared by the start-up loaders.
#pragma once

#include <string>

// On macOS converts a colon-separated HFS path (as the simulator gives it without native
// paths) into a POSIX path; a POSIX path, and any path elsewhere, comes back unchanged.
std::string convertiPathOSX(std::string path);

// The AIRAC cycle of a navigation-data file: the decimal digits of its header line, e.g.
// "2404" for "1100 Version - data cycle 2404, build ...". Looks at the first three lines
// only, at the first line that holds "Version" and a ','; the digits are taken from
// characters 5 to 35 of the text before the first ','. Empty when the file cannot be
// opened or no such line is found.
std::string ottieniVersioneAiracFile(std::string path);
