// Commands: the name registry, before/after handlers and the Begin/Continue/End phases.
#include "Internal.h"

#include "XPLMUtilities.h"

#include <map>
#include <memory>
#include <vector>

namespace xpsim {

namespace {

struct Handler {
    int owner = 0;
    XPLMCommandCallback_f callback = nullptr;
    bool before = true;
    void* refcon = nullptr;
    bool removed = false;
};

struct Command {
    std::string name;
    std::string description;
    std::vector<Handler> handlers;
    bool held = false;
    void (*simAction)(XPLMCommandPhase) = nullptr;  // the simulator's own behaviour
};

struct Registry {
    std::map<std::string, std::unique_ptr<Command>> byName;
};

Registry& reg() {
    static Registry r;
    return r;
}

Command* fromRef(XPLMCommandRef ref) {
    for (auto& [name, c] : reg().byName)
        if (c.get() == ref) return c.get();
    return nullptr;
}

Command* create(const std::string& name, const std::string& description) {
    auto& slot = reg().byName[name];
    if (!slot) {
        slot = std::make_unique<Command>();
        slot->name = name;
        slot->description = description;
    }
    return slot.get();
}

void togglePause(XPLMCommandPhase phase) {
    if (phase == xplm_CommandBegin) simSetd("sim/time/paused", simPaused() ? 0 : 1);
}

// Runs the handlers in order; a handler returning 0 stops the chain, and a "before"
// handler returning 0 also suppresses the simulator's own action.
void execute(Command& c, XPLMCommandPhase phase) {
    bool stopped = false;
    for (size_t i = 0; i < c.handlers.size() && !stopped; ++i) {
        const Handler h = c.handlers[i];
        if (!h.before || h.removed || !pluginEnabled(h.owner)) continue;
        PluginCall call(h.owner, "command handler");
        if (h.callback(&c, phase, h.refcon) == 0) stopped = true;
    }
    if (stopped) return;
    if (c.simAction) c.simAction(phase);
    for (size_t i = 0; i < c.handlers.size(); ++i) {
        const Handler h = c.handlers[i];
        if (h.before || h.removed || !pluginEnabled(h.owner)) continue;
        PluginCall call(h.owner, "command handler");
        if (h.callback(&c, phase, h.refcon) == 0) break;
    }
}

void begin(Command& c) {
    if (c.held) {
        hostLogf("command '%s' begun twice; ignored", c.name.c_str());
        return;
    }
    c.held = true;
    execute(c, xplm_CommandBegin);
}

void end(Command& c) {
    if (!c.held) {
        hostLogf("command '%s' ended without a begin; ignored", c.name.c_str());
        return;
    }
    c.held = false;
    execute(c, xplm_CommandEnd);
}

}  // namespace

void commandsReset() {
    reg().byName.clear();
    create("sim/operation/pause_toggle", "Toggle pause.")->simAction = togglePause;
    create("sim/none/none", "Do nothing.");
}

int commandHandlerCount(const std::string& name) {
    auto it = reg().byName.find(name);
    if (it == reg().byName.end()) return 0;
    int n = 0;
    for (const Handler& h : it->second->handlers)
        if (!h.removed) ++n;
    return n;
}

void commandsPluginUnloaded(int id) {
    for (auto& [name, c] : reg().byName) {
        auto& hs = c->handlers;
        for (auto it = hs.begin(); it != hs.end();) {
            if (it->owner == id)
                it = hs.erase(it);
            else
                ++it;
        }
    }
}

void commandsFrame() {
    std::vector<Command*> held;
    for (auto& [name, c] : reg().byName)
        if (c->held) held.push_back(c.get());
    for (Command* c : held)
        if (c->held) execute(*c, xplm_CommandContinue);
}

bool commandOnce(const std::string& name) {
    XPLMCommandRef ref = XPLMFindCommand(name.c_str());
    if (!ref) return false;
    XPLMCommandOnce(ref);
    return true;
}

bool commandBegin(const std::string& name) {
    XPLMCommandRef ref = XPLMFindCommand(name.c_str());
    if (!ref) return false;
    XPLMCommandBegin(ref);
    return true;
}

bool commandEnd(const std::string& name) {
    XPLMCommandRef ref = XPLMFindCommand(name.c_str());
    if (!ref) return false;
    XPLMCommandEnd(ref);
    return true;
}

}  // namespace xpsim

using namespace xpsim;

XPLMCommandRef XPLMFindCommand(const char* inName) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindCommand);
    if (!inName) return nullptr;
    auto it = reg().byName.find(inName);
    return it == reg().byName.end() ? nullptr : it->second.get();
}

XPLMCommandRef XPLMCreateCommand(const char* inName, const char* inDescription) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCreateCommand);
    if (!inName || !*inName) {
        hostLogf("XPLMCreateCommand: empty name ignored");
        return nullptr;
    }
    return create(inName, inDescription ? inDescription : "");
}

void XPLMCommandBegin(XPLMCommandRef inCommand) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCommandBegin);
    if (Command* c = fromRef(inCommand)) begin(*c);
}

void XPLMCommandEnd(XPLMCommandRef inCommand) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCommandEnd);
    if (Command* c = fromRef(inCommand)) end(*c);
}

void XPLMCommandOnce(XPLMCommandRef inCommand) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCommandOnce);
    Command* c = fromRef(inCommand);
    if (!c) return;
    begin(*c);
    end(*c);
}

void XPLMRegisterCommandHandler(XPLMCommandRef inComand, XPLMCommandCallback_f inHandler, int inBefore,
                                void* inRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMRegisterCommandHandler);
    Command* c = fromRef(inComand);
    if (!c || !inHandler) {
        hostLogf("XPLMRegisterCommandHandler: unknown command or null handler");
        return;
    }
    c->handlers.push_back(Handler{currentPlugin(), inHandler, inBefore != 0, inRefcon, false});
}

void XPLMUnregisterCommandHandler(XPLMCommandRef inComand, XPLMCommandCallback_f inHandler, int inBefore,
                                  void* inRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMUnregisterCommandHandler);
    Command* c = fromRef(inComand);
    if (!c) return;
    auto& hs = c->handlers;
    for (auto it = hs.begin(); it != hs.end(); ++it) {
        if (it->callback == inHandler && it->before == (inBefore != 0) && it->refcon == inRefcon &&
            it->owner == currentPlugin()) {
            hs.erase(it);
            return;
        }
    }
}
