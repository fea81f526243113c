/* Object instances placed in the scenery. */
#ifndef XPLM_INSTANCE_H
#define XPLM_INSTANCE_H
#include "XPLMDefs.h"
#include "XPLMScenery.h"
#include "XPLMPlanes.h"

typedef void* XPLMInstanceRef;

XPLM_API XPLMInstanceRef XPLMCreateInstance(XPLMObjectRef obj, const char** datarefs);
XPLM_API void XPLMDestroyInstance(XPLMInstanceRef instance);
XPLM_API void XPLMInstanceSetPosition(XPLMInstanceRef instance, const XPLMDrawInfo_t* new_position,
                                      const float* data);

#endif
