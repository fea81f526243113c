// The test build's commands, under "Vorlane/test/": they exist only in the test build
// (test-build/lin_x64/Vorlane.xpl), never in the shipped plugin.
//
// A file of test-build/ adds one at namespace scope:
//     void holdHere() { ... }
//     VORLANE_TEST_COMMAND(holdHere, "hold_here", "Hold the aircraft where it stands");
// which makes "Vorlane/test/hold_here". The action runs once per press, on the main thread,
// under the entry guard. The commands are created at plugin start and let go at its stop.
#pragma once

struct TestCommand {
    const char* name;         // after "Vorlane/test/"
    const char* description;  // shown in the simulator's keyboard settings
    void (*action)();
};

// Adds a command to the ones made at start; false (and nothing added) when the table of
// kMaxTestCommands is full. Called from static initialisers, before the plugin starts.
bool TestCommands_Add(const TestCommand& command);

constexpr int kMaxTestCommands = 32;

// Adds a function the test build's stop runs (in XPluginStop), for a test-build file that
// registered something with the simulator; false when kMaxTestStops are already added.
bool TestCommands_AddStop(void (*stop)());

constexpr int kMaxTestStops = 8;

#define VORLANE_TEST_COMMAND(ident, name, description, action)   \
    [[maybe_unused]] static const bool ident##TestCommandAdded = \
        TestCommands_Add(TestCommand{name, description, action})
