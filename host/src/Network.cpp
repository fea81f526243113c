// The plugins' network transfers as the simulator's clock sees them (setNetworkPace).
//
// A transfer is a libcurl easy handle between curl_multi_add_handle and
// curl_multi_remove_handle. The program exports its symbols, so a loaded plugin's calls
// come to the two functions below first; each counts, then calls libcurl's own.
#include "xpsim/NetworkPace.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace xpsim {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfers {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<const void*> running;  // the easy handles added and not removed yet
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

void transferAdded(const void* easy) {
    Transfers& t = transfers();
    const std::lock_guard<std::mutex> lock(t.mutex);
    t.running.push_back(easy);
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
        std::unique_lock<std::mutex> lock(t.mutex);
        t.ended.wait_until(lock, until, [&t] { return t.running.empty(); });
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
