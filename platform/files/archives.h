// What start() needs to know of the archives' reading (archives.cpp). Nothing outside platform/
// includes this header.
#pragma once

#include <string>

namespace dos::detail {

// Why archives cannot be read here (libarchive cannot be loaded); "" when they can.
std::string archivesUnavailable();

}  // namespace dos::detail
