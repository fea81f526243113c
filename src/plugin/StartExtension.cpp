#include "plugin/StartExtension.h"

namespace {

// Constant-initialised, so a static initialiser of another file may fill it in any order.
StartExtension installed = {nullptr, nullptr};

}  // namespace

void StartExtension_Install(const StartExtension& ext) { installed = ext; }

void StartExtension_RunStart() {
    if (installed.start) installed.start();
}

void StartExtension_RunStop() {
    if (installed.stop) installed.stop();
}
