// Flight loops and simulator time (XPLMProcessing).
//
// A loop's schedule is either a time (seconds) or a frame number; interval 0 leaves it
// registered but idle. A loop runs at the first frame at or after its deadline, never
// early; its return value is its next interval, measured from that call.
#include "Internal.h"

#include "XPLMProcessing.h"

#include <cmath>
#include <memory>
#include <vector>

namespace xpsim {

namespace {

struct Loop {
    int owner = 0;
    XPLMFlightLoop_f callback = nullptr;
    void* refcon = nullptr;
    int phase = xplm_FlightLoop_Phase_BeforeFlightModel;
    bool legacy = false;  // registered with XPLMRegisterFlightLoopCallback
    bool removed = false;
    enum class Mode { Idle, Seconds, Frames } mode = Mode::Idle;
    double dueTime = 0;
    long dueFrame = 0;
    double lastCallTime = 0;  // or the time it was created or scheduled, before its first call
    bool calledOnce = false;
};

struct State {
    std::vector<std::unique_ptr<Loop>> loops;
    double lastDispatch = 0;
    int counter = 0;
};

State& st() {
    static State s;
    return s;
}

void* loopBeingRun = nullptr;  // a created loop whose callback runs now

void schedule(Loop& loop, float interval, bool relativeToNow) {
    const double now = simTime();
    const double base = relativeToNow || !loop.calledOnce ? now : loop.lastCallTime;
    if (interval > 0) {
        loop.mode = Loop::Mode::Seconds;
        loop.dueTime = base + interval;
    } else if (interval < 0) {
        loop.mode = Loop::Mode::Frames;
        loop.dueFrame = frameNumber() + static_cast<long>(std::lround(-interval));
    } else {
        loop.mode = Loop::Mode::Idle;
    }
}

Loop* findLegacy(XPLMFlightLoop_f cb, void* ref) {
    for (auto& l : st().loops)
        if (!l->removed && l->legacy && l->callback == cb && l->refcon == ref && l->owner == currentPlugin())
            return l.get();
    return nullptr;
}

Loop* fromId(XPLMFlightLoopID id) {
    for (auto& l : st().loops)
        if (l.get() == id && !l->removed && !l->legacy) return l.get();
    return nullptr;
}

bool due(const Loop& l) {
    switch (l.mode) {
        case Loop::Mode::Seconds:
            return simTime() + 1e-9 >= l.dueTime;
        case Loop::Mode::Frames:
            return frameNumber() >= l.dueFrame;
        case Loop::Mode::Idle:
            return false;
    }
    return false;
}

void purgeRemoved() {
    auto& loops = st().loops;
    for (size_t i = 0; i < loops.size();) {
        if (loops[i]->removed)
            loops.erase(loops.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

}  // namespace

void* processingLoopBeingRun() { return loopBeingRun; }

void processingReset() {
    st().loops.clear();
    st().lastDispatch = 0;
    st().counter = 0;
}

int flightLoopCount(int pluginId) {
    int n = 0;
    for (const auto& l : st().loops)
        if (!l->removed && l->owner == pluginId) ++n;
    return n;
}

void processingPluginUnloaded(int id) {
    for (auto& l : st().loops)
        if (l->owner == id) l->removed = true;
    purgeRemoved();
}

void processingRunPhase(int phase, float) {
    State& s = st();
    const double now = simTime();
    const float sinceAny = static_cast<float>(now - s.lastDispatch);
    ++s.counter;
    // Loops registered during this pass wait for the next one.
    const size_t count = s.loops.size();
    for (size_t i = 0; i < count; ++i) {
        Loop* l = s.loops[i].get();
        if (l->removed || l->phase != phase || !due(*l) || !pluginEnabled(l->owner)) continue;
        const float sinceMine = static_cast<float>(now - l->lastCallTime);
        float next;
        void* const savedLoop = loopBeingRun;
        loopBeingRun = l->legacy ? nullptr : l;
        {
            // Loops registered with XPLMRegisterFlightLoopCallback run before the flight model.
            PluginCall call(l->owner, phase == xplm_FlightLoop_Phase_BeforeFlightModel
                                          ? "before-flight-model flight loop"
                                          : "after-flight-model flight loop");
            next = l->callback(sinceMine, sinceAny, s.counter, l->refcon);
        }
        loopBeingRun = savedLoop;
        l = s.loops[i].get();
        if (l->removed) continue;
        l->lastCallTime = now;
        l->calledOnce = true;
        schedule(*l, next, true);
    }
    if (phase == xplm_FlightLoop_Phase_AfterFlightModel) s.lastDispatch = now;
    purgeRemoved();
}

}  // namespace xpsim

using namespace xpsim;

float XPLMGetElapsedTime(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetElapsedTime);
    return static_cast<float>(simTime());
}

int XPLMGetCycleNumber(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetCycleNumber);
    return static_cast<int>(frameNumber());
}

void XPLMRegisterFlightLoopCallback(XPLMFlightLoop_f inFlightLoop, float inInterval, void* inRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMRegisterFlightLoopCallback);
    if (!inFlightLoop) return;
    auto loop = std::make_unique<Loop>();
    loop->owner = currentPlugin();
    loop->callback = inFlightLoop;
    loop->refcon = inRefcon;
    loop->legacy = true;
    loop->lastCallTime = simTime();
    schedule(*loop, inInterval, true);
    st().loops.push_back(std::move(loop));
}

void XPLMUnregisterFlightLoopCallback(XPLMFlightLoop_f inFlightLoop, void* inRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMUnregisterFlightLoopCallback);
    if (Loop* l = findLegacy(inFlightLoop, inRefcon)) l->removed = true;
}

void XPLMSetFlightLoopCallbackInterval(XPLMFlightLoop_f inFlightLoop, float inInterval, int inRelativeToNow,
                                       void* inRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetFlightLoopCallbackInterval);
    if (Loop* l = findLegacy(inFlightLoop, inRefcon)) schedule(*l, inInterval, inRelativeToNow != 0);
}

XPLMFlightLoopID XPLMCreateFlightLoop(XPLMCreateFlightLoop_t* inParams) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCreateFlightLoop);
    if (!inParams || inParams->structSize < static_cast<int>(sizeof(XPLMCreateFlightLoop_t)) ||
        !inParams->callbackFunc) {
        hostLogf("XPLMCreateFlightLoop: bad parameters");
        return nullptr;
    }
    auto loop = std::make_unique<Loop>();
    loop->owner = currentPlugin();
    loop->callback = inParams->callbackFunc;
    loop->refcon = inParams->refcon;
    loop->phase = inParams->phase == xplm_FlightLoop_Phase_AfterFlightModel ? xplm_FlightLoop_Phase_AfterFlightModel
                                                                            : xplm_FlightLoop_Phase_BeforeFlightModel;
    loop->lastCallTime = simTime();
    Loop* id = loop.get();
    st().loops.push_back(std::move(loop));
    return id;
}

void XPLMDestroyFlightLoop(XPLMFlightLoopID inFlightLoopID) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDestroyFlightLoop);
    if (Loop* l = fromId(inFlightLoopID)) l->removed = true;
}

void XPLMScheduleFlightLoop(XPLMFlightLoopID inFlightLoopID, float inInterval, int inRelativeToNow) {
    XPSIM_MAIN_THREAD_ONLY(XPLMScheduleFlightLoop);
    if (Loop* l = fromId(inFlightLoopID)) schedule(*l, inInterval, inRelativeToNow != 0);
}
