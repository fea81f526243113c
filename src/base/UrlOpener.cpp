#include "base/UrlOpener.h"

#include "base/Log.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

extern char** environ;

#if defined(__APPLE__)
const char* urlOpenerProgram = "/usr/bin/open";
#else
const char* urlOpenerProgram = "xdg-open";
#endif

namespace {

// Openers started and not yet seen to end; reaped without waiting at the next opening.
std::vector<pid_t> runningOpeners;

void reapFinishedOpeners() {
    for (auto it = runningOpeners.begin(); it != runningOpeners.end();) {
        if (waitpid(*it, nullptr, WNOHANG) != 0)
            it = runningOpeners.erase(it);
        else
            ++it;
    }
}

bool isWebAddress(const char* url) {
    return std::strncmp(url, "https://", 8) == 0 || std::strncmp(url, "http://", 7) == 0;
}

}  // namespace

bool OpenUrlInBrowser(const char* url) {
    if (!url || !isWebAddress(url)) {
        PrintError("OpenUrlInBrowser", "not a web address; nothing opened");
        return false;
    }
    reapFinishedOpeners();
    // The address is one argument of the opener: no shell ever sees it.
    char* const argv[] = {const_cast<char*>(urlOpenerProgram), const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, urlOpenerProgram, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        LogError("OpenUrlInBrowser", "could not start %s: %s", urlOpenerProgram, std::strerror(rc));
        return false;
    }
    runningOpeners.push_back(pid);
    return true;
}
