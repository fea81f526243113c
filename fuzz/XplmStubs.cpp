// Stand-ins for the simulator functions that the readers under test reach: logging goes
// nowhere, the clock stands still, the system path is the fuzz scratch root and no
// dataref exists.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

namespace fuzz {

const std::string& SimRoot() {
    static const std::string root = [] {
        char pattern[] = "/tmp/vorlane-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        return std::string(made) + "/";
    }();
    return root;
}

std::string WriteInput(const std::string& relativePath, const uint8_t* data, std::size_t size) {
    const std::string path = SimRoot() + relativePath;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

}  // namespace fuzz

void XPLMDebugString(const char* inString) { (void)inString; }

float XPLMGetElapsedTime(void) { return 0.0f; }

void XPLMGetSystemPath(char* outSystemPath) { std::strcpy(outSystemPath, fuzz::SimRoot().c_str()); }

const char* XPLMGetDirectorySeparator(void) { return "/"; }

int XPLMGetDirectoryContents(const char* inDirectoryPath, int inFirstReturn, char* outFileNames, int inFileNameBufSize,
                             char** outIndices, int inIndexCount, int* outTotalFiles, int* outReturnedFiles) {
    (void)inDirectoryPath;
    (void)inFirstReturn;
    (void)outIndices;
    (void)inIndexCount;
    if (outFileNames != nullptr && inFileNameBufSize > 0) outFileNames[0] = '\0';
    if (outTotalFiles) *outTotalFiles = 0;
    if (outReturnedFiles) *outReturnedFiles = 0;
    return 1;
}

XPLMDataRef XPLMFindDataRef(const char* inDataRefName) {
    (void)inDataRefName;
    return nullptr;
}

int XPLMGetDatai(XPLMDataRef inDataRef) {
    (void)inDataRef;
    return 0;
}
