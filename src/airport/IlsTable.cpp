#include "airport/IlsTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/FileUtils.h"
#include "base/DeveloperMode.h"
#include "base/LineReader.h"
#include "base/Log.h"

std::map<std::string, NavDat> ILSMap;

namespace {

constexpr const char* kLogTag = "ILS";
constexpr std::size_t kLineBufferSize = 2048;

constexpr int kRowIls = 4;
constexpr int kRowLocalizer = 5;
// Fields of a localizer row, counted from 1.
constexpr int kFieldLat = 2;
constexpr int kFieldLon = 3;
constexpr int kFieldFrequency = 5;
constexpr int kFieldCourse = 7;
constexpr int kFieldAirport = 9;
constexpr int kFieldRunway = 11;

// Splits at blanks and tabs, in place, into at most maxFields fields; returns the number
// of fields (counting stops at maxFields + 1).
int splitFields(char* line, char** fields, int maxFields) {
    int count = 0;
    char* p = line;
    while (*p && count <= maxFields) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        if (count < maxFields) fields[count] = p;
        ++count;
        while (*p && *p != ' ' && *p != '\t') ++p;
        if (*p) *p++ = '\0';
    }
    return count;
}

void logShortRow(int code, int fieldCount, const std::string& path) {
    LogDebugThrottled("ILS.shortRow", kLogTag, "row %d with %d fields skipped in %s", code, fieldCount, path.c_str());
}

}  // namespace

void parseSingleNavDat(std::string path) {
    LogInfo(kLogTag, "ILS scanning... %s", path.c_str());
    FILE* file = OpenRegularFile(path, kNavFileMaxBytes);
    LogStdout("parsing %s\n", path.c_str());
    if (!file) {
        LogInfo(kLogTag, "error opening... %s", path.c_str());
        return;
    }
    const int first = std::fgetc(file);
    if (first != 'I' && first != 'A') {
        LogDebug(kLogTag, "%s is not a navigation-data file", path.c_str());
        std::fclose(file);
        return;
    }

    char line[kLineBufferSize];
    for (;;) {
        const int rc = T_fgetc(file, line);
        if (rc == 0) break;
        if (rc < 0) {
            LogStdout("no file %s\n", path.c_str());
            break;
        }
        // The line end is no part of the last field.
        std::size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';

        char* fields[kFieldRunway];
        const int count = splitFields(line, fields, kFieldRunway);
        if (count == 0) continue;
        const int code = std::atoi(fields[0]);
        if (code != kRowIls && code != kRowLocalizer) continue;
        if (count < kFieldRunway) {
            logShortRow(code, count, path);
            continue;
        }
        ILSDat ils;
        ils.runway = fields[kFieldRunway - 1];
        ils.course = std::fmod(static_cast<float>(std::atof(fields[kFieldCourse - 1])), 360.0f);
        ils.type = code;
        ils.lat = static_cast<float>(std::atof(fields[kFieldLat - 1]));
        ils.lon = static_cast<float>(std::atof(fields[kFieldLon - 1]));
        ils.frequency = std::atoi(fields[kFieldFrequency - 1]);
        ILSMap[fields[kFieldAirport - 1]].ils.push_back(std::move(ils));
    }
    std::fclose(file);
}
