#include "radio/RadioBoxActions.h"

void DialogControl_HandleTag(int) {}
