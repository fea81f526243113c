// Paths, directory listing, the log, speech and versions (XPLMUtilities).
#include "Internal.h"

#include "XPLMPlugin.h"
#include "XPLMUtilities.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace xpsim {

namespace {
std::vector<SpeechLine>& speech() {
    static std::vector<SpeechLine> lines;
    return lines;
}

// Drawn at each start(); the order of shuffled listings follows from it.
unsigned& listingSeed() {
    static unsigned seed = 0;
    return seed;
}
}  // namespace

void utilitiesReset() {
    speech().clear();
    listingSeed() = std::random_device{}();
    if (options().shuffleListings) hostLogf("directory listings are shuffled (seed %u)", listingSeed());
}

const std::vector<SpeechLine>& speechLines() { return speech(); }

// Paths. On Linux X-Plane's legacy and native path forms are the same. With
// Options::macLegacyPaths the host gives what X-Plane on macOS gives a plugin that has not
// enabled XPLM_USE_NATIVE_PATHS: HFS paths, the boot volume's name then the folders, each
// followed by ':' ("/tmp/sim/" is "Macintosh HD:tmp:sim:"), with ':' as the separator. The
// files stay at their POSIX paths, so such a path fails to open with the C file calls, as
// on macOS. Paths passed in (directory listings) are read in the same form.
namespace {
constexpr const char* kBootVolume = "Macintosh HD";

bool legacyMacPaths() { return options().macLegacyPaths && !XPLMIsFeatureEnabled("XPLM_USE_NATIVE_PATHS"); }
}  // namespace

std::string pathForPlugin(const std::string& posixPath) {
    if (!legacyMacPaths() || posixPath.empty() || posixPath[0] != '/') return posixPath;
    std::string hfs = kBootVolume;
    for (size_t i = 0; i < posixPath.size(); ++i) hfs += posixPath[i] == '/' ? ':' : posixPath[i];
    return hfs;
}

std::string pathFromPlugin(const std::string& pluginPath) {
    const std::string volume = std::string(kBootVolume) + ":";
    if (!legacyMacPaths() || pluginPath.compare(0, volume.size(), volume) != 0) return pluginPath;
    std::string posix = "/";
    for (size_t i = volume.size(); i < pluginPath.size(); ++i) posix += pluginPath[i] == ':' ? '/' : pluginPath[i];
    return posix;
}

}  // namespace xpsim

using namespace xpsim;

void XPLMGetSystemPath(char* outSystemPath) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetSystemPath);
    if (!outSystemPath) return;
    std::snprintf(outSystemPath, 512, "%s", pathForPlugin(simRoot()).c_str());
}

void XPLMGetPrefsPath(char* outPrefsPath) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetPrefsPath);
    if (!outPrefsPath) return;
    std::snprintf(outPrefsPath, 512, "%s", pathForPlugin(simRoot() + "Output/preferences/Set X-Plane.prf").c_str());
}

const char* XPLMGetDirectorySeparator(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDirectorySeparator);
    return pathForPlugin("/") == "/" ? "/" : ":";
}

// Names go into outFileNames one after another, each NUL-terminated, from entry
// inFirstReturn on, with an empty name after the last one copied; outIndices (if given)
// points at each name and gets a NULL after the last when there is room. Returns 1 when
// every remaining entry fitted, 0 when the buffer or the index ran out.
int XPLMGetDirectoryContents(const char* inDirectoryPath, int inFirstReturn, char* outFileNames, int inFileNameBufSize,
                             char** outIndices, int inIndexCount, int* outTotalFiles, int* outReturnedFiles) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDirectoryContents);
    if (outTotalFiles) *outTotalFiles = 0;
    if (outReturnedFiles) *outReturnedFiles = 0;
    if (!inDirectoryPath) return 0;
    DIR* dir = opendir(pathFromPlugin(inDirectoryPath).c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(dir);
    // The simulator promises no order. Shuffled listings put each folder in a random order
    // drawn once per run (so pages of one listing still fit together), so nothing can come
    // to depend on the order the file system happens to give.
    if (options().shuffleListings) {
        std::sort(names.begin(), names.end());
        std::seed_seq seed{listingSeed(), static_cast<unsigned>(std::hash<std::string>{}(inDirectoryPath))};
        std::mt19937 shuffler(seed);
        std::shuffle(names.begin(), names.end(), shuffler);
    }
    const int total = static_cast<int>(names.size());
    if (outTotalFiles) *outTotalFiles = total;

    int returned = 0;
    int used = 0;
    bool complete = true;
    const int first = std::max(0, inFirstReturn);
    for (int i = first; i < total; ++i) {
        const std::string& n = names[static_cast<size_t>(i)];
        const int need = static_cast<int>(n.size()) + 1;
        // Keep one byte for the empty name that ends the list.
        if (!outFileNames || used + need + 1 > inFileNameBufSize || (outIndices && returned >= inIndexCount)) {
            complete = false;
            break;
        }
        std::memcpy(outFileNames + used, n.c_str(), static_cast<size_t>(need));
        if (outIndices) outIndices[returned] = outFileNames + used;
        used += need;
        ++returned;
    }
    if (outFileNames && used < inFileNameBufSize) outFileNames[used] = '\0';
    if (outIndices && returned < inIndexCount) outIndices[returned] = nullptr;
    if (outReturnedFiles) *outReturnedFiles = returned;
    return complete ? 1 : 0;
}

void XPLMGetVersions(int* outXPlaneVersion, int* outXPLMVersion, XPLMHostApplicationID* outHostID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetVersions);
    if (outXPlaneVersion) *outXPlaneVersion = xplaneVersion();
    if (outXPLMVersion) *outXPLMVersion = xplmVersion();
    if (outHostID) *outHostID = xplm_Host_XPlane;
}

void XPLMDebugString(const char* inString) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDebugString);
    logWrite(inString);
}

// The simulator shows the text on screen and speaks it; the host keeps a transcript.
void XPLMSpeakString(const char* inString) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSpeakString);
    if (!inString) return;
    speech().push_back(SpeechLine{simTime(), inString});
    if (options().verbose) std::printf("[speech %8.2f] %s\n", simTime(), inString);
}

void* XPLMFindSymbol(const char* inString) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindSymbol);
    return inString ? findHostSymbol(inString) : nullptr;
}
