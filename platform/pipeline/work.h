// What a worker does to a group it has taken up, without the lock: joins a kept directory's names
// into paths, lists the directory, opens, reads and looks at the files. Run by a worker, or by the
// program's thread while it waits where no processor is to spare (Pool::await).
//
// The worker reads each file into room of its own and runs the installed look there
// (dos::installFileLook: the engine's matcher; the marks name it by the number it was installed
// under, so no file holds the look itself); a file that holds nothing the look wants (most of
// them) keeps no byte, so what the window holds is the files that hold the text; where the look
// asks (archives are searched inside), such a file is also told plain when its bytes bear no
// archive's signature (files/archive_signature.h). Only files of up
// to kReadAheadAtMost are read ahead. A larger one of up to kLookedAheadAtMost is read through for
// the look alone, in pieces in the worker's room that are each a whole number of the look's blocks
// (FileLook::blockSize: no block spans two pieces, so they are marked as the whole file would be),
// and keeps no byte: one the look marks nothing in is taken as a small one is (told plain too, by
// its first and last bytes, when archives are searched inside), and at the first
// mark the worker stops and leaves the file to the program. A larger file still, one that holds
// what the look wants, and one whose bytes find no room in the window, the program opens itself
// (its scan maps it).
//
// No descriptor leaves the worker that opened it: each worker has a table of descriptors of its
// own (worker_thread.cpp), and closes every file and directory it opened before it publishes what
// it read; it hands on a stat, marks and bytes. The files of one directory are opened by their
// names in it: one walk of its path for the group rather than one for each file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dos.h"
#include "platform/pipeline/group.h"

namespace dos::detail {

// The look installed, with its number (counted from 1).
struct InstalledLook {
    std::shared_ptr<const FileLook> look;
    std::uint64_t number = 0;
};

// A Known group's names made into its files' host paths.
void joinNames(Group& group);

// Reads the group's directory whole (kept in the group for the program's own read of it) and gives
// a pattern's first files. Fills `more` with the groups that follow this one: a large directory's
// further files, or a tree's directories below it, stamped as this one is.
std::vector<File> listDirectory(Group& group, std::vector<GroupPointer>& more);

// Opens the group's files and reads and looks at those small enough, each closed again at once;
// the bytes kept are reserved of `bytesHeld`, the window's. Publishes each file as it is done.
void openFiles(Group& group, const InstalledLook& look, std::atomic<std::size_t>& bytesHeld);
// The same, by a second worker on a group another is on: it claims the files nobody has begun,
// and the bytes it keeps are reserved of `reserved`, its own share.
void helpOpenFiles(Group& group, const InstalledLook& look, Reservation& reserved);

}  // namespace dos::detail
