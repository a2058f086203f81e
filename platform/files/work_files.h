// Where the work files lie (work_files.cpp). The programs name them as DOS did, in the root of
// C: (C:\DRCT$$$2.DAT, C:\DRCT$$$$.DAT, C:\DRCT$$$3.DAT); by default their bytes are kept in a
// directory made for the run, so that a tree the user may not write can be searched, two runs
// never share a list, nothing is left in the searched tree and no pattern finds them there.
// SIFTER_WORK_FILES=drive puts them in the root of C: as on DOS. Nothing outside platform/
// includes this header.
#pragma once

#include <optional>
#include <string>

#include "platform/dos.h"

namespace dos::detail {

enum class WorkFilePlace {
    Private,  // a directory of the run's own (mode 0700), removed at its end
    Drive,    // the root of C:
};

// Reads SIFTER_WORK_FILES: unset, "" or "private" is the private directory, "drive" the root of
// C:. Any other value leaves the setting as it was and gives the line standard error gets.
std::optional<std::string> startWorkFiles();
// For tests: the place, and no private directory made yet.
void setWorkFilePlace(WorkFilePlace place);

// The host name of the work file a DOS name in the root of C: stands for (the three names, in any
// letter case), when its bytes are kept in the private directory; "" otherwise.
std::string privateWorkFileName(const Bytes& name);
// The private directory, made on its first use; "" with the reason in *why when it cannot be made.
std::string privateWorkDirectory(std::string* why);
// Whether the program has made the work file of this host name (privateWorkFileName's) in the
// private directory, and it is there.
bool privateWorkFileMade(const std::string& host);

// Removes the work files and the private directory, if one was made (a later use makes a new
// one). Safe to call more than once. The second form is async-signal-safe, for a signal handler.
void removeWorkFiles();
void removeWorkFilesFromSignal();

}  // namespace dos::detail
