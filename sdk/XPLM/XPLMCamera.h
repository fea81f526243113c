/* The camera. */
#ifndef XPLM_CAMERA_H
#define XPLM_CAMERA_H
#include "XPLMDefs.h"

typedef int XPLMCameraControlDuration;
enum { xplm_ControlCameraUntilViewChanges = 1, xplm_ControlCameraForever = 2 };

typedef struct {
    float x;
    float y;
    float z;
    float pitch;
    float heading;
    float roll;
    float zoom;
} XPLMCameraPosition_t;

XPLM_API void XPLMReadCameraPosition(XPLMCameraPosition_t* outCameraPosition);

#endif
