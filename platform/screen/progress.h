// One line of progress on standard error, when asked for, while the report goes to a pipe or a
// file and standard error is a terminal (progress.cpp). Nothing outside platform/ (and its tests)
// includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/streams.h"

namespace dos::detail {

// Shows the line from now on when shown is true, on a terminal of columns columns; utf8 says
// whether its character set is UTF-8 (otherwise names are shown in ASCII).
void startProgress(bool shown, int columns, bool utf8);
// Redraws the line if it is due: at most ten times a second, and only when the tally changed.
void showProgressIfDue();
// Erases the line (the end of the program, a stop).
void endProgress();
// The same from a signal handler (async-signal-safe).
void endProgressFromSignal();

// The line for a tally, at most columns - 1 columns wide (tests).
std::string progressLine(const ScanTally& tally, int columns, bool utf8);

}  // namespace dos::detail
