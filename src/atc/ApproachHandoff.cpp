#include "atc/ApproachHandoff.h"

int approachHandoffDistIFR = 42;
int approachHandoffDistVFR = 15;
