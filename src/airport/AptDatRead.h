// An airport read from apt.dat within a limit: the frame that loads an airport reads it so,
// and hands a scenery pack's oversized one to a worker instead (plugin/FirstFrame.cpp).
#pragma once

#include <atomic>
#include <string>

#include "base/AirportModel.h"

// Parser::readAptDat's value when the read stopped at its limit.
constexpr int kAptDatReadStoppedAtLimit = -1;

// Reads the airport into model as Parser::readAptDat does, but stops once it has gone
// through maxBytes of the file without reaching the airport's end (a rewind to an alias's
// header counts nothing): then kAptDatReadStoppedAtLimit, and the model is a part read,
// which the caller throws away. Otherwise readAptDat's value. maxBytes 0: no limit. stop
// (when given): the read stops in the same way as soon as it turns true (a worker's stop).
int AptDat_ReadWithin(Parser& model, const std::string& ident, const std::string& path, long offset, float magVar,
                      long long maxBytes, const std::atomic<bool>* stop = nullptr);
