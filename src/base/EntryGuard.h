// The guard on every door the simulator opens into the plugin.
//
// A C++ exception must never leave the plugin: unwinding into the simulator's own frames
// ends the simulator. So each of the five XPlugin* entry points and every callback the
// plugin hands to the simulator (window draw, click, key, wheel, cursor and right-click
// callbacks; flight loops; command handlers; the menu handler; published dataref
// accessors) runs its body inside the guard. The guard catches any exception, writes
// one error line naming the callback the first time that callback fails
// ("!!!! ERROR ---- <name> ----: exception caught: <what>; ..."), and returns the
// callback's safe value, so the simulator and the plugin's other callbacks carry on.
//
// Usage:
//   - Handing a callback to the simulator: wrap the function where it is registered.
//       params.drawWindowFunc = VORLANE_GUARDED(MyDrawWindowCallback);
//       XPLMRegisterCommandHandler(cmd, VORLANE_GUARDED(MyCommandHandler), 1, nullptr);
//     VORLANE_GUARDED(fn) returns, after an exception, the value-initialised result
//     (nothing, 0, a null pointer): a click or wheel not taken, the default cursor, a
//     command handled, a dataref reading 0.
//   - Flight loops must name their safe value, the interval to keep running at, or 0 to
//     stop the loop on its first failure:
//       XPLMRegisterFlightLoopCallback(VORLANE_GUARDED_OR(MyFlightLoop, -1.0f), -1.0f, nullptr);
//   - To unregister, pass the same expression again: each expansion of the macro for one
//     function yields one function pointer per call site, so keep the pointer when a
//     callback is registered in one place and unregistered in another:
//       const XPLMFlightLoop_f kLoop = VORLANE_GUARDED_OR(MyFlightLoop, -1.0f);
//   - Inside an exported entry point, guard the body in place:
//       PLUGIN_API int XPluginEnable(void) { return GuardedCall("XPluginEnable", 1, [] { ... }); }
//
// Main thread only, like every callback the simulator makes.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

// Writes the error line for a failed callback the first time that name fails; never throws.
void EntryGuard_Report(const char* name, const char* what) noexcept;

// Every callback may write its line again, as at load. For the tests, which run one
// simulated session after another in one process.
void EntryGuard_ResetForTests();

// Runs body(); on any exception reports it under name and returns safeValue.
template <typename R, typename Body>
R GuardedCall(const char* name, R safeValue, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        EntryGuard_Report(name, e.what());
    } catch (...) {
        EntryGuard_Report(name, "unknown exception");
    }
    return safeValue;
}

// The same for a body that returns nothing.
template <typename Body>
void GuardedCall(const char* name, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& e) {
        EntryGuard_Report(name, e.what());
    } catch (...) {
        EntryGuard_Report(name, "unknown exception");
    }
}

namespace entry_guard_detail {
// Runs fn(args...) guarded; R is fn's result type.
template <typename Fn, typename... Args>
auto call(const char* name, Fn fn, Args... args) noexcept {
    using R = std::invoke_result_t<Fn, Args...>;
    if constexpr (std::is_void_v<R>) {
        GuardedCall(name, [&] { fn(args...); });
    } else {
        return GuardedCall(name, R{}, [&] { return fn(args...); });
    }
}

template <typename Fn, typename R, typename... Args>
auto callOr(const char* name, Fn fn, R safeValue, Args... args) noexcept {
    return GuardedCall(name, static_cast<std::invoke_result_t<Fn, Args...>>(safeValue), [&] { return fn(args...); });
}
}  // namespace entry_guard_detail

// A function pointer of fn's own type that runs fn guarded (see above). The lambda has no
// captures, so it converts to the plain C function pointer the simulator takes.
#define VORLANE_GUARDED(fn) ([](auto... args) { return ::entry_guard_detail::call(#fn, fn, args...); })

// The same with an explicit safe value (flight loops).
#define VORLANE_GUARDED_OR(fn, safeValue) \
    ([](auto... args) { return ::entry_guard_detail::callOr(#fn, fn, safeValue, args...); })
