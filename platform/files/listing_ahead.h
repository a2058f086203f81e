// What the directory cache takes of the read-ahead (listing_ahead.cpp): a directory's listing a
// worker read, and the stat a worker took of a directory whose files it opened. Nothing outside
// platform/ includes this header.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/files/host_entries.h"

namespace dos::detail::directories {

// A stat of a kept directory (no '/' at its end), for the check that what is kept of it still
// stands: the one a worker took as it opened the directory's files when there is one, the host's
// otherwise. False with errno set when the host gives none.
bool statKept(const std::string& path, struct stat* info);

// The directory's listing read ahead for a pattern, into entries and its stat into *info: as good
// as a read now, unless `fresh` (a stat of it this stretch, or nullptr) says it has changed since.
// False, nothing changed, when there is none to take.
bool adoptListedAhead(const std::string& path, const struct stat* fresh, struct stat* info,
                      HostEntries& entries);

}  // namespace dos::detail::directories
