// Opens that stay inside a drive (inside_drive.cpp): a DOS name resolves to a host path below its
// drive's directory, and every symbolic link on the way, or in the last name, is followed only
// as far as its target lies inside that directory too. Safe on any thread (each keeps the drive
// directories it opened). Nothing outside platform/ includes this header.
#pragma once

#include <sys/types.h>

#include <string>

namespace dos::detail {

// Opens `path`, the drive directory `root` followed by names below it, with these open(2) flags
// (and mode, for O_CREAT): -1 with errno set when it cannot be opened, EXDEV when a link leads
// out of root, ENAMETOOLONG when the path is longer than the host takes, and ENOENT when the path
// does not lie below root at all.
int openInsideDrive(const std::string& root, const std::string& path, int flags, mode_t mode = 0);
// The same for `name`, an entry of the directory open on `directory`, whose host path is
// `path`: that directory was opened inside root, so a name that stays inside it takes one step.
int openInsideDriveAt(int directory, const std::string& root, const std::string& path,
                      const char* name, int flags, mode_t mode = 0);

// Whether `path` lies below the drive directory `root` (or is it), as its names say.
bool liesInside(const std::string& root, const std::string& path);

// The reason for a failure of those opens, for the next failure raised: for EXDEV, where the link
// leads and the setting that would map it as a drive of its own; the host's error otherwise.
void noteOpenFailure(const std::string& root, const std::string& path, int error);

// For tests: every open walks, as where the kernel has no openat2 (false: openat2 where it is).
void walkOnly(bool walk);

// Closes the drive directories this thread keeps open (the drives were mapped anew, or an open
// failed for want of descriptors); false when none was open.
bool closeDriveDirectories();

}  // namespace dos::detail
