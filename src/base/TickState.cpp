#include "base/TickState.h"

int simulatorPause = 0;
int cachedWindHeading = 0;
int cachedWindSpeed = 0;
float cachedElapsedTime = 0.0f;
float airborneStart = 0.0f;
double actualFrequency = 0.0;
bool utenteSuCenter = false;
double frequenzaUtente = 0.0;
bool flightPlanEmpty = false;
double previousFrequency = 0.0;
int lastFPS = 0;
int fpsCount = 0;
float lastFPSSecond = 0.0f;
int arrivalParkingMapDone = 0;
