// The update check, on demand: nothing in the plugin starts one.
#include "TestCommands.h"
#include "plugin/Updater.h"

namespace {

void checkUpdates() { checkForUpdates(true); }

}  // namespace

VORLANE_TEST_COMMAND(checkUpdates, "check_updates", "Ask the update server for a newer plugin", checkUpdates);
