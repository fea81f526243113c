// What the core starts of the automated flight and the traffic-provider readers.
#pragma once

// Traffic-provider support: on at load, switched off at start-up outside developer mode.
extern bool gEnableTrafficProviderSupport;

void AutoFlyOrchestration_Init(bool randomFlightOnStart);
void ChecklistDialog_Init();
void VFT_Init();
void Clearance_Init();
