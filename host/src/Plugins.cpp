// Plugin loading, the plugin registry, enabling and messages (XPLMPlugin).
#include "Internal.h"

#include "XPLMPlugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace xpsim {

namespace {

using StartFn = int (*)(char*, char*, char*);
using StopFn = void (*)();
using EnableFn = int (*)();
using DisableFn = void (*)();
using MessageFn = void (*)(int, int, void*);

struct Plugin {
    int id = 0;
    std::string path;
    std::string name, signature, description;
    void* handle = nullptr;  // null for the in-process and scripted plugins
    bool enabled = false;
    StartFn start = nullptr;
    StopFn stop = nullptr;
    EnableFn enable = nullptr;
    DisableFn disable = nullptr;
    MessageFn receive = nullptr;
};

struct Registry {
    std::vector<Plugin> plugins;  // in load order
    int nextId = kInProcessPluginId + 1;
    int current = kInProcessPluginId;
    const char* currentWhat = nullptr;
    std::map<std::pair<int, std::string>, bool> features;  // enabled per plugin
    PluginCallTiming longestCallback;                      // every call but the four below
    PluginCallTiming longestCallbackCpu;                   // the same calls, by CPU time
    PluginCallTiming longestCallbackOwnCpu;                // the same calls, by the plugin's own CPU time
    PluginCallTiming longestCallbackLessHost;              // the same calls, by wall time less the host's calls
    PluginCallTiming longestLifecycle;                     // XPluginStart, XPluginEnable, XPluginDisable, XPluginStop
    std::vector<PluginCallTiming> slow;                    // callbacks over Options::slowCallbackMs
    std::vector<PluginCallTiming> cpuHeavy;                // callbacks over Options::slowCpuMs of CPU
    std::function<void(const PluginCallTiming&, void*)> observer;
};

constexpr size_t kSlowCallbacksKept = 1000;

bool lifecycleCall(const char* what) {
    for (const char* name : {"XPluginStart", "XPluginEnable", "XPluginDisable", "XPluginStop"})
        if (std::strcmp(what, name) == 0) return true;
    return false;
}

Registry& reg() {
    static Registry r;
    return r;
}

Plugin* find(int id) {
    for (Plugin& p : reg().plugins)
        if (p.id == id) return &p;
    return nullptr;
}

void copyOut(char* out, const std::string& value) {
    if (!out) return;
    std::snprintf(out, 256, "%s", value.c_str());
}

std::string boundedString(const char* buf) { return std::string(buf, strnlen(buf, 255)); }

void callEnable(Plugin& p) {
    if (p.enabled) return;
    if (p.enable) {
        PluginCall call(p.id, "XPluginEnable");
        p.enabled = p.enable() != 0;
    } else {
        p.enabled = true;
    }
    if (!p.enabled) hostLogf("plugin '%s' declined to be enabled", p.name.c_str());
}

void callDisable(Plugin& p) {
    if (!p.enabled) return;
    if (p.disable) {
        PluginCall call(p.id, "XPluginDisable");
        p.disable();
    }
    p.enabled = false;
    onPluginDisabled(p.id);
}

void unload(Plugin& p) {
    callDisable(p);
    if (p.stop) {
        PluginCall call(p.id, "XPluginStop");
        p.stop();
    }
    onPluginUnloaded(p.id);
    if (p.handle) dlclose(p.handle);
    p.handle = nullptr;
}

}  // namespace

// --- context ------------------------------------------------------------------

// CPU time the calling thread has used, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

HostCallClock hostCallClock;

PluginCall::PluginCall(int pluginId, const char* what) : savedPlugin_(reg().current), savedWhat_(reg().currentWhat) {
    reg().current = pluginId;
    reg().currentWhat = what;
    HostCallClock& c = hostCallClock;
    if (what && !savedWhat_ && !c.untimed) {
        timed_ = true;
        c.inCall = true;
        c.depth = 0;
        c.ms = 0.0;
        c.calls = 0;
        started_ = std::chrono::steady_clock::now();
        startedCpuMs_ = threadCpuMs();
        startedLogLines_ = logLines().size();
    } else if (c.depth > 0) {
        // Plugin code run from inside an SDK call: the host's clock stops until it returns.
        c.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c.since).count();
        savedHostDepth_ = c.depth;
        c.depth = 0;
    }
}

PluginCall::~PluginCall() {
    HostCallClock& c = hostCallClock;
    if (timed_) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
        const double cpuMs = threadCpuMs() - startedCpuMs_;
        const double hostMs = c.on ? c.ms : 0.0;
        const long sdkCalls = c.on ? c.calls : 0;
        // The plugin's own CPU: the whole less the host's, and less the half of each timed
        // call's two clock reads that falls outside what it times.
        const double ownCpuMs = c.on ? std::max(0.0, cpuMs - hostMs - static_cast<double>(sdkCalls) * c.readMs) : cpuMs;
        c.inCall = false;
        c.depth = 0;
        Registry& r = reg();
        const bool lifecycle = lifecycleCall(r.currentWhat);
        PluginCallTiming& longest = lifecycle ? r.longestLifecycle : r.longestCallback;
        const double slowMs = options().slowCallbackMs;
        const bool slow = !lifecycle && slowMs > 0.0 && ms > slowMs && r.slow.size() < kSlowCallbacksKept;
        const bool mostCpu = !lifecycle && cpuMs > r.longestCallbackCpu.cpuMilliseconds;
        const bool mostOwnCpu = !lifecycle && ownCpuMs > r.longestCallbackOwnCpu.ownCpuMilliseconds;
        const PluginCallTiming& lessHost = r.longestCallbackLessHost;
        const bool longestLessHost =
            !lifecycle && c.on && ms - hostMs > lessHost.milliseconds - lessHost.hostMilliseconds;
        const double heavyCpuMs = options().slowCpuMs;
        // With the host's calls timed, a callback is heavy by the plugin's own CPU.
        const bool cpuHeavy = !lifecycle && heavyCpuMs > 0.0 && (c.on ? ownCpuMs : cpuMs) > heavyCpuMs &&
                              r.cpuHeavy.size() < kSlowCallbacksKept;
        void* const window = displayWindowBeingDrawn();
        const auto timing = [&] {
            PluginCallTiming t;
            t.milliseconds = ms;
            t.what = currentPluginCallDescription();
            t.frame = frameNumber();
            t.simTime = simTime();
            t.cpuMilliseconds = cpuMs;
            t.hostMilliseconds = hostMs;
            t.sdkCalls = sdkCalls;
            t.ownCpuMilliseconds = ownCpuMs;
            t.flightLoop = processingLoopBeingRun();
            t.window = displayWindowTitle(window);
            t.logLinesBefore = startedLogLines_;
            t.logLinesAfter = logLines().size();
            return t;
        };
        if (!lifecycle && r.observer) {
            // A copy: the observer may replace itself.
            const auto observer = r.observer;
            observer(timing(), window);
        }
        if (ms > longest.milliseconds || slow || mostCpu || mostOwnCpu || longestLessHost || cpuHeavy) {
            const PluginCallTiming t = timing();
            if (ms > longest.milliseconds) longest = t;
            if (slow) r.slow.push_back(t);
            if (mostCpu) r.longestCallbackCpu = t;
            if (mostOwnCpu) r.longestCallbackOwnCpu = t;
            if (longestLessHost) r.longestCallbackLessHost = t;
            if (cpuHeavy) r.cpuHeavy.push_back(t);
        }
    } else if (savedHostDepth_ > 0) {
        c.depth = savedHostDepth_;
        c.since = std::chrono::steady_clock::now();
    }
    reg().current = savedPlugin_;
    reg().currentWhat = savedWhat_;
}

PluginCallTiming longestPluginCallback() { return reg().longestCallback; }
PluginCallTiming longestPluginCallbackByCpu() { return reg().longestCallbackCpu; }
PluginCallTiming longestPluginCallbackByOwnCpu() { return reg().longestCallbackOwnCpu; }
PluginCallTiming longestPluginCallbackLessHost() { return reg().longestCallbackLessHost; }
PluginCallTiming longestPluginLifecycleCall() { return reg().longestLifecycle; }
std::vector<PluginCallTiming> slowPluginCallbacks() { return reg().slow; }
std::vector<PluginCallTiming> cpuHeavyPluginCallbacks() { return reg().cpuHeavy; }
void setPluginCallObserver(std::function<void(const PluginCallTiming&, void*)> observer) {
    reg().observer = std::move(observer);
}

double setHostCallTiming(bool on) {
    HostCallClock& c = hostCallClock;
    c.on = on;
    c.readMs = 0.0;
    if (!on) return 0.0;
    // What one read of the clock costs: the part of the timing a callback pays outside
    // the calls it times.
    constexpr int kReads = 4000;
    const auto first = std::chrono::steady_clock::now();
    auto last = first;
    for (int i = 0; i < kReads; ++i) last = std::chrono::steady_clock::now();
    c.readMs = std::chrono::duration<double, std::milli>(last - first).count() / kReads;
    return c.readMs;
}

int currentPlugin() { return reg().current; }

const char* currentPluginCallKind() { return reg().currentWhat; }

bool pluginEnabled(int id) {
    if (id == kSimulatorId || id == kInProcessPluginId) return true;
    const Plugin* p = find(id);
    return p && p->enabled;
}

std::string currentPluginCallDescription() {
    const Registry& r = reg();
    if (!r.currentWhat) return "";
    const Plugin* p = find(r.current);
    std::string who = p ? (p->name.empty() ? p->path : p->name) : "plugin " + std::to_string(r.current);
    return who + " in " + r.currentWhat;
}

void pluginsReset() {
    Registry& r = reg();
    r.plugins.clear();
    r.features.clear();
    r.nextId = kInProcessPluginId + 1;
    r.current = kInProcessPluginId;
    r.currentWhat = nullptr;
    r.longestCallback = PluginCallTiming();
    r.longestCallbackCpu = PluginCallTiming();
    r.longestCallbackOwnCpu = PluginCallTiming();
    r.longestCallbackLessHost = PluginCallTiming();
    r.longestLifecycle = PluginCallTiming();
    r.slow.clear();
    r.cpuHeavy.clear();
    r.observer = nullptr;
    hostCallClock = HostCallClock();
    Plugin self;
    self.id = kInProcessPluginId;
    self.name = "xpsim in-process plugin";
    self.signature = "xpsim.inprocess";
    self.description = "Code linked into the host process";
    self.enabled = true;
    r.plugins.push_back(self);
}

void pluginsUnloadAll() {
    Registry& r = reg();
    // Last loaded goes first, as the simulator does at shutdown.
    for (auto it = r.plugins.rbegin(); it != r.plugins.rend(); ++it)
        if (it->handle) unload(*it);
}

// --- public host interface ----------------------------------------------------

int loadPlugin(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        hostLogf("cannot load plugin %s: %s", path.c_str(), message.c_str());
        return -1;
    };
    char resolved[PATH_MAX];
    const std::string absPath = realpath(path.c_str(), resolved) ? resolved : path;
    void* handle = dlopen(absPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return fail(dlerror());

    Plugin p;
    p.path = absPath;
    p.handle = handle;
    p.start = reinterpret_cast<StartFn>(dlsym(handle, "XPluginStart"));
    p.stop = reinterpret_cast<StopFn>(dlsym(handle, "XPluginStop"));
    p.enable = reinterpret_cast<EnableFn>(dlsym(handle, "XPluginEnable"));
    p.disable = reinterpret_cast<DisableFn>(dlsym(handle, "XPluginDisable"));
    p.receive = reinterpret_cast<MessageFn>(dlsym(handle, "XPluginReceiveMessage"));
    if (!p.start || !p.stop || !p.enable || !p.disable) {
        dlclose(handle);
        return fail("missing one of XPluginStart, XPluginStop, XPluginEnable, XPluginDisable");
    }
    p.id = reg().nextId++;
    reg().plugins.push_back(p);
    Plugin& stored = reg().plugins.back();

    char name[256] = {0}, sig[256] = {0}, desc[256] = {0};
    int ok;
    {
        PluginCall call(stored.id, "XPluginStart");
        ok = stored.start(name, sig, desc);
    }
    stored.name = boundedString(name);
    stored.signature = boundedString(sig);
    stored.description = boundedString(desc);
    if (!ok) {
        hostLogf("plugin %s returned 0 from XPluginStart; unloading it", absPath.c_str());
        onPluginUnloaded(stored.id);
        dlclose(handle);
        reg().plugins.pop_back();
        if (error) *error = "XPluginStart returned 0";
        return -1;
    }
    hostLogf("loaded plugin %d: %s (%s): %s", stored.id, stored.name.c_str(), stored.signature.c_str(),
             stored.description.c_str());
    const int id = stored.id;
    callEnable(*find(id));
    return id;
}

bool reloadPlugins(std::string* error) {
    std::vector<std::string> paths;
    for (const Plugin& p : reg().plugins)
        if (p.handle) paths.push_back(p.path);
    pluginsUnloadAll();
    auto& list = reg().plugins;
    list.erase(std::remove_if(list.begin(), list.end(), [](const Plugin& p) { return !p.path.empty(); }), list.end());
    hostLogf("reloading %zu plugin%s", paths.size(), paths.size() == 1 ? "" : "s");
    for (const std::string& path : paths)
        if (loadPlugin(path, error) < 0) return false;
    return true;
}

int addScriptedPlugin(const std::string& signature, const std::string& name) {
    Plugin p;
    p.id = reg().nextId++;
    p.signature = signature;
    p.name = name.empty() ? signature : name;
    p.path = simRoot() + "Resources/plugins/" + p.name;
    p.enabled = true;
    reg().plugins.push_back(p);
    hostLogf("scripted plugin %d: %s (%s)", p.id, p.name.c_str(), p.signature.c_str());
    return p.id;
}

bool isPluginEnabled(int id) { return pluginEnabled(id); }

void setInProcessMessageReceiver(void (*receive)(int from, int message, void* param)) {
    if (Plugin* self = find(kInProcessPluginId)) self->receive = receive;
}

void sendMessageFromSim(int message, intptr_t param) {
    PluginCall fromSim(kSimulatorId);
    XPLMSendMessageToPlugin(XPLM_NO_PLUGIN_ID, message, reinterpret_cast<void*>(param));
}

}  // namespace xpsim

using namespace xpsim;

// --- XPLM functions -------------------------------------------------------------

XPLMPluginID XPLMGetMyID(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetMyID);
    return currentPlugin();
}

int XPLMCountPlugins(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCountPlugins);
    return static_cast<int>(reg().plugins.size());
}

XPLMPluginID XPLMGetNthPlugin(int inIndex) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetNthPlugin);
    if (inIndex < 0 || inIndex >= XPLMCountPlugins()) return XPLM_NO_PLUGIN_ID;
    return reg().plugins[inIndex].id;
}

XPLMPluginID XPLMFindPluginByPath(const char* inPath) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindPluginByPath);
    if (!inPath) return XPLM_NO_PLUGIN_ID;
    for (const Plugin& p : reg().plugins)
        if (!p.path.empty() && p.path == inPath) return p.id;
    return XPLM_NO_PLUGIN_ID;
}

XPLMPluginID XPLMFindPluginBySignature(const char* inSignature) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindPluginBySignature);
    if (!inSignature) return XPLM_NO_PLUGIN_ID;
    for (const Plugin& p : reg().plugins)
        if (p.signature == inSignature) return p.id;
    return XPLM_NO_PLUGIN_ID;
}

void XPLMGetPluginInfo(XPLMPluginID inPlugin, char* outName, char* outFilePath, char* outSignature,
                       char* outDescription) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetPluginInfo);
    const Plugin* p = find(inPlugin);
    if (!p) return;
    copyOut(outName, p->name);
    copyOut(outFilePath, pathForPlugin(p->path));
    copyOut(outSignature, p->signature);
    copyOut(outDescription, p->description);
}

int XPLMIsPluginEnabled(XPLMPluginID inPluginID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMIsPluginEnabled);
    return pluginEnabled(inPluginID) ? 1 : 0;
}

int XPLMEnablePlugin(XPLMPluginID inPluginID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMEnablePlugin);
    Plugin* p = find(inPluginID);
    if (!p || p->id == kInProcessPluginId) return p ? 1 : 0;
    callEnable(*p);
    return p->enabled ? 1 : 0;
}

void XPLMDisablePlugin(XPLMPluginID inPluginID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDisablePlugin);
    Plugin* p = find(inPluginID);
    if (!p || p->id == kInProcessPluginId) return;
    hostLogf("disabling plugin %d (%s) at the request of plugin %d", p->id, p->signature.c_str(), currentPlugin());
    callDisable(*p);
}

void XPLMReloadPlugins(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMReloadPlugins);
    hostLogf("XPLMReloadPlugins is not simulated; nothing reloaded");
}

void XPLMSendMessageToPlugin(XPLMPluginID inPlugin, int inMessage, void* inParam) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSendMessageToPlugin);
    const int from = currentPlugin();
    // Copy the ids first: a plugin may disable another while handling the message.
    std::vector<int> targets;
    for (const Plugin& p : reg().plugins) {
        if (!p.receive || !p.enabled) continue;
        if (inPlugin == XPLM_NO_PLUGIN_ID ? p.id != from : p.id == inPlugin) targets.push_back(p.id);
    }
    for (int id : targets) {
        Plugin* p = find(id);
        if (!p || !p->enabled || !p->receive) continue;
        PluginCall call(id, "XPluginReceiveMessage");
        p->receive(from, inMessage, inParam);
    }
}

namespace {
const char* const kFeatures[] = {"XPLM_USE_NATIVE_PATHS", "XPLM_USE_NATIVE_WIDGET_WINDOWS", "XPLM_WANTS_REFLECTIONS",
                                 "XPLM_WANTS_DATAREF_NOTIFICATIONS"};
bool knownFeature(const char* f) {
    if (!f) return false;
    for (const char* k : kFeatures)
        if (std::strcmp(k, f) == 0) return true;
    return false;
}
}  // namespace

int XPLMHasFeature(const char* inFeature) {
    XPSIM_MAIN_THREAD_ONLY(XPLMHasFeature);
    return knownFeature(inFeature) ? 1 : 0;
}

int XPLMIsFeatureEnabled(const char* inFeature) {
    XPSIM_MAIN_THREAD_ONLY(XPLMIsFeatureEnabled);
    if (!knownFeature(inFeature)) return 0;
    auto it = reg().features.find({currentPlugin(), inFeature});
    return it != reg().features.end() && it->second ? 1 : 0;
}

void XPLMEnableFeature(const char* inFeature, int inEnable) {
    XPSIM_MAIN_THREAD_ONLY(XPLMEnableFeature);
    if (!knownFeature(inFeature)) {
        hostLogf("XPLMEnableFeature: unknown feature '%s'", inFeature ? inFeature : "(null)");
        return;
    }
    reg().features[{currentPlugin(), inFeature}] = inEnable != 0;
}
