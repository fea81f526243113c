// The plugins' network transfers as the simulator's clock sees them (setNetworkPace).
//
// A transfer is a libcurl easy handle between curl_multi_add_handle and
// curl_multi_remove_handle. The program exports its symbols, so a loaded plugin's calls
// come to the two functions below first; each counts, then calls libcurl's own.
//
// An answer is on its way for longer than its transfer: the plugin's thread that makes it
// first wakes to the request, and after the transfer reads the answer and hands it to the
// simulator's thread. In X-Plane that work takes its own wall-clock time too; xpsim, running
// hundreds of frames a wall-clock second, would let many simulated seconds pass while that
// thread waits for a processor on a busy machine. So a thread that has made a transfer keeps
// the pace as long as it is running or ready to run, and lets it go once it sleeps (waits for
// its next request).
#include "xpsim/NetworkPace.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace xpsim {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfers {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<const void*> running;  // the easy handles added and not removed yet
    std::vector<long> threads;         // the threads (Linux ids) that made a transfer
};

Transfers& transfers() {
    static Transfers t;
    return t;
}

struct Pace {
    double simSecondsPerWallSecond = 0.0;
    Clock::time_point frameBegan{};  // when the last frame began
};

Pace& pace() {
    static Pace p;
    return p;
}

// libcurl's own function: the next definition after ours in the program's scope (a test
// program linking libcurl), else the one in the libcurl a plugin loaded beside it. Looked
// up on each call: a plugin reloaded may bring libcurl back at another address.
using MultiCall = int (*)(void*, void*);
MultiCall curlFunction(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        f = library ? dlsym(library, name) : nullptr;
        if (library) dlclose(library);
    }
    return reinterpret_cast<MultiCall>(f);
}

// Whether a thread of this process is running or ready to run (or in an uninterruptible
// wait, as on a disk), from its state in /proc. False for one that sleeps or is gone (and
// wherever /proc has no such entry).
bool threadAwake(long tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return false;
    // "tid (name) S ...": the name may hold spaces and parentheses; the state follows the last ')'.
    const char* close = nullptr;
    for (const char* p = line; *p; ++p)
        if (*p == ')') close = p;
    if (!close || close[1] != ' ') return false;
    return close[2] == 'R' || close[2] == 'D';
}

// With t.mutex held: an answer is on its way, in a transfer or in the hands of a thread that
// made one and is still awake. A thread that is gone is forgotten.
bool answerUnderWay(Transfers& t) {
    if (!t.running.empty()) return true;
    const long self = syscall(SYS_gettid);
    bool awake = false;
    for (auto it = t.threads.begin(); it != t.threads.end();) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld", *it);
        if (access(path, F_OK) != 0) {
            it = t.threads.erase(it);
            continue;
        }
        // The simulator's own thread (a program that makes transfers on it) never waits on itself.
        if (*it != self && threadAwake(*it)) awake = true;
        ++it;
    }
    return awake;
}

void transferAdded(const void* easy) {
    Transfers& t = transfers();
    const long tid = syscall(SYS_gettid);
    const std::lock_guard<std::mutex> lock(t.mutex);
    t.running.push_back(easy);
    if (std::find(t.threads.begin(), t.threads.end(), tid) == t.threads.end()) t.threads.push_back(tid);
}

void transferRemoved(const void* easy) {
    Transfers& t = transfers();
    {
        const std::lock_guard<std::mutex> lock(t.mutex);
        const auto it = std::find(t.running.begin(), t.running.end(), easy);
        if (it != t.running.end()) t.running.erase(it);
    }
    t.ended.notify_all();
}

}  // namespace

void setNetworkPace(double simSecondsPerWallSecond) {
    pace().simSecondsPerWallSecond = simSecondsPerWallSecond;
    pace().frameBegan = Clock::now();
}

void networkPaceWait(double dt) {
    Pace& p = pace();
    if (p.simSecondsPerWallSecond <= 0.0) return;
    const Clock::time_point until = p.frameBegan + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(dt / p.simSecondsPerWallSecond));
    Transfers& t = transfers();
    {
        // A transfer's end is told at once; a thread that goes to sleep is not, so it is
        // looked at again every millisecond.
        std::unique_lock<std::mutex> lock(t.mutex);
        while (answerUnderWay(t) && Clock::now() < until) {
            if (!t.running.empty())
                t.ended.wait_until(lock, until, [&t] { return t.running.empty(); });
            else
                t.ended.wait_until(lock, std::min(until, Clock::now() + std::chrono::milliseconds(1)));
        }
    }
    p.frameBegan = Clock::now();
}

}  // namespace xpsim

// The stand-ins in front of libcurl's calls (CURLMcode is an int; the handles are opaque).
extern "C" {

// CURLM_INTERNAL_ERROR, should libcurl be nowhere to be found.
constexpr int kNoLibcurl = 4;

int curl_multi_add_handle(void* multi, void* easy);
int curl_multi_remove_handle(void* multi, void* easy);

int curl_multi_add_handle(void* multi, void* easy) {
    const xpsim::MultiCall add = xpsim::curlFunction("curl_multi_add_handle");
    const int code = add ? add(multi, easy) : kNoLibcurl;
    if (code == 0) xpsim::transferAdded(easy);
    return code;
}

int curl_multi_remove_handle(void* multi, void* easy) {
    const xpsim::MultiCall remove = xpsim::curlFunction("curl_multi_remove_handle");
    const int code = remove ? remove(multi, easy) : kNoLibcurl;
    xpsim::transferRemoved(easy);
    return code;
}

}  // extern "C"
