#include "atc/DialogReconciler.h"

// No request buttons exist yet, so there is nothing to rebuild.
void DialogReconciler_ForceReeval() {}

void DialogReconciler_Tick() {}
