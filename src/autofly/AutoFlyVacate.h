// Where a landed aircraft leaves the runway: the taxi node the automated flight's rollout
// steers to. A pure function of the runway and the nodes it is given.
#pragma once

#include <cfloat>
#include <cstdint>

struct AutoFlyOperationalRunway {
    const char* name = nullptr;   // owned by the caller
    double lat = 0.0, lon = 0.0;  // threshold
    float heading = 0.0f;
    float elevationFt = 0.0f;
    // The approach's own course (true) when it is not the runway's (an offset localizer);
    // 0 for none: the approach is flown along the runway.
    float approachCourse = 0.0f;
};
AutoFlyOperationalRunway AutoFlyOperationalRunway_Make(const char* name, double lat, double lon, float heading,
                                                       float elevationFt);

struct AutoFlyOperationalTaxiNode {
    double lat = 0.0, lon = 0.0;
    bool onRunway = false;
    bool connected = false;      // the node has taxi edges
    const char* name = nullptr;  // its taxiway, may be null or empty
    int32_t sequence = -1;       // index along one taxi path (consecutive on a path); -1 none
};

struct VacateNodeChoice {
    bool found = false;
    double lat = 0.0, lon = 0.0;
    double score = DBL_MAX;
    double aheadNm = 0.0;      // along the runway ahead of the aircraft
    double crossNm = 0.0;      // signed, right of the runway heading positive
    double crossTrackM = 0.0;  // unsigned
    double angle = 0.0;        // degrees off the runway to the node
    const char* name = nullptr;
};

// aheadNm, crossNm: the aircraft's along and signed cross from the threshold; nodes closer to
// the centreline than minOffsetM (metres) are not exits.
VacateNodeChoice AutoFly_ChooseVacateNode(const AutoFlyOperationalRunway& runway,
                                          const AutoFlyOperationalTaxiNode* nodes, int count, double aheadNm,
                                          double crossNm, double minOffsetM);
