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

// Starts the opener with none of the simulator's open files but 0-2: without this the
// browser (and whatever it starts) would hold Log.txt and every other file, socket and
// pipe of the simulator and its plugins open for as long as it runs.
int spawnWithOnlyStandardFiles(pid_t* pid, char* const argv[]) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0) return rc;
    rc = posix_spawnattr_init(&attributes);
    if (rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
#if defined(__APPLE__)
    // Every descriptor is closed in the child but those the actions name.
    rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_CLOEXEC_DEFAULT);
    for (int fd = 0; fd <= 2 && rc == 0; ++fd) rc = posix_spawn_file_actions_addinherit_np(&actions, fd);
#else
    rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    if (rc == 0) rc = posix_spawnp(pid, urlOpenerProgram, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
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
    const int rc = spawnWithOnlyStandardFiles(&pid, argv);
    if (rc != 0) {
        LogError("OpenUrlInBrowser", "could not start %s: %s", urlOpenerProgram, std::strerror(rc));
        return false;
    }
    runningOpeners.push_back(pid);
    return true;
}
