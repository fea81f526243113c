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

#include <cstdio>

// Largest files the plugin reads (a file past its cap is refused before a byte is read).
constexpr long long kSettingsFileMaxBytes = 64LL << 20;  // settings.ini, voices.ini (read as a stream)
constexpr long long kTableFileMaxBytes = 4LL << 20;     // acc.dat, ICAOCodes.dat (a few hundred kB)
constexpr long long kNavFileMaxBytes = 512LL << 20;     // earth_nav.dat, earth_fix.dat, earth_awy.dat
constexpr long long kAptDatMaxBytes = 4LL << 30;        // a scenery pack's apt.dat

// Opens path for reading only when it is a regular file of at most maxBytes bytes: a FIFO,
// a device, a folder (or a link to one) is refused without waiting for a writer, and so is
// a larger file. On refusal nullptr comes back with why saying what stands there (when why
// is given; errno is ENOENT for a missing file, so callers can tell that case apart).
std::FILE* OpenRegularFile(const std::string& path, long long maxBytes, std::string* why = nullptr);

// The whole of a file OpenRegularFile accepts, into text. False (why set) otherwise.
bool ReadRegularFile(const std::string& path, long long maxBytes, std::string* text, std::string* why = nullptr);

// Creates path anew for writing, whatever stood there before (a file or a link, which is
// removed, never written through): the file is made exclusively and without following a
// link, mode 0644 less the umask. nullptr (errno set) when it cannot be made.
std::FILE* CreateFileNoFollow(const std::string& path);

// Opens path for appending without following a link (creating it when missing).
std::FILE* AppendFileNoFollow(const std::string& path);
