// What start() needs to know of the archives' reading (archives.cpp). Nothing outside platform/
// includes this header.
#pragma once

#include <string>

namespace dos::detail {

// Why archives cannot be read here (libarchive is not found); "" when it is. Found, not loaded:
// it is loaded where the first archive is met.
std::string archivesUnavailable();

}  // namespace dos::detail
