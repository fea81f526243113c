#include "base/FileUtils.h"

#include <cstdio>
#include <cstring>

#include "base/LineReader.h"
#include "base/Log.h"

#if APL
#include <CoreFoundation/CoreFoundation.h>
#endif

namespace {

constexpr const char* kLogTag = "AIRAC";
constexpr std::size_t kHeaderLineBufferSize = 2048;
constexpr int kHeaderLinesLooked = 3;
// Characters 5 to 35 (counted from 1) of the version text hold the cycle.
constexpr std::size_t kCycleFirstChar = 4;
constexpr std::size_t kCycleEndChar = 35;

}  // namespace

std::string convertiPathOSX(std::string path) {
    if (path.empty() || path[0] == '/') return path;  // already POSIX (native paths)
#if APL
    CFStringRef hfs = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    if (!hfs) return path;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfs, kCFURLHFSPathStyle, false);
    CFRelease(hfs);
    if (!url) return path;
    CFStringRef posix = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    if (!posix) return path;
    char buffer[1024];
    const bool ok = CFStringGetCString(posix, buffer, sizeof buffer, kCFStringEncodingUTF8);
    CFRelease(posix);
    return ok ? std::string(buffer) : path;
#else
    return path;
#endif
}

std::string ottieniVersioneAiracFile(std::string path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        LogInfo(kLogTag, "unable to parse %s", path.c_str());
        return std::string();
    }
    LogInfo(kLogTag, "checking %s version", path.c_str());

    std::string version;
    char line[kHeaderLineBufferSize];
    for (int n = 0; n < kHeaderLinesLooked && T_fgetc(file, line) > 0; ++n) {
        if (!std::strstr(line, "Version")) continue;
        const char* comma = std::strchr(line, ',');
        if (!comma) continue;  // no cycle text on this line; a later one may have it
        const std::size_t headLength = static_cast<std::size_t>(comma - line);
        const std::size_t end = headLength < kCycleEndChar ? headLength : kCycleEndChar;
        for (std::size_t i = kCycleFirstChar; i < end; ++i)
            if (line[i] >= '0' && line[i] <= '9') version.push_back(line[i]);
        break;
    }
    std::fclose(file);
    return version;
}
