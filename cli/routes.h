#pragma once

#include "targets/place_route.h"

namespace sifter {

// SIFTER's notices while a recursive place is expanded; shown says whether the screen shows
// anything (two slashes keep it silent, and spare the wait too).
ExpansionNotices commandLineExpansionNotices(bool shown);

}  // namespace sifter
