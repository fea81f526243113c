// The host versions as XPLMGetVersions reports them, read once at start-up.
#pragma once

// Simulator version (12000 and up is X-Plane 12: dataref names, OpenAL set-up,
// barometer units and the apt.dat location depend on it).
extern int fDV_XPlaneVersion;
// XPLM (SDK) version.
extern int XPLMVersion;
// Host application id.
extern int HostID;
