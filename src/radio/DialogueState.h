// Global flags of the radio dialogue that several exchanges share.
#pragma once

// The frequency is free for a new exchange (as the dialog reconciler last decided).
extern bool frequenzaLibera;
// The pilot still owes the first call to a newly handed-over Center.
extern bool firstCallToThisCenter;
