// Freshness: when what was read ahead may no longer be taken. The program's thread alone asks and
// changes it.
//
// Each group is stamped with the read-ahead's epoch when it is handed out (the groups a worker adds
// behind it, a large directory's further files or a tree's directories below, take its stamp),
// and nothing is taken from a group of an earlier epoch. What may make the files stale moves the
// epoch on: a key wait and a shortage of memory handed to the trap (restartReadAhead), and an open
// for writing (noteWrittenFile), which may also have made a new file of an old name. A file the
// program has opened for writing (by device and inode) is not taken from a group handed out later
// either, so a search of the copy file reads what was written: the epoch alone does not do, since
// a group handed out after the open may read the file while the program goes on writing it.
//
// What it cannot see: a file another program changes between the worker's read and the take,
// with no key wait between. Changed in place (the same device and inode), it is taken as the
// worker read it, as a read made that moment earlier would have given it. Made again under its
// name, it is caught only where the take keeps bytes: the open opens the file anew and takes what
// was read for the same device and inode alone (registerAhead, files/stream_ahead.cpp); a file
// taken without bytes (the look marked nothing in it) is passed by as it was read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <utility>

#include "platform/pipeline/group.h"

namespace dos::detail {

class Freshness {
  public:
    // The epoch groups handed out now are stamped with.
    std::uint64_t epoch() const { return epoch_; }
    // Whether what the group holds may still be taken: nothing has made it stale since it was
    // handed out (the one rule of validity).
    bool valid(const Group& group) const { return group.epoch == epoch_; }
    // Whether an open may take what a worker did for the file: an ordinary file it read whole,
    // which this program has not written since.
    bool takeable(const File& file) const {
        return file.usable && !written_.contains({file.info.st_dev, file.info.st_ino});
    }

    // Everything done ahead so far may be stale (a key wait, a shortage of memory).
    void moveOn() { ++epoch_; }
    // The program opens this file for writing: from now on it is never taken, and what was done
    // ahead before may hold it as it was (or a file of the same name that the open replaced).
    void noteWritten(const struct stat& info) {
        written_.insert({info.st_dev, info.st_ino});
        moveOn();
    }
    // Forgets the files written (for tests).
    void forgetWritten() { written_.clear(); }

  private:
    std::uint64_t epoch_ = 0;
    std::set<std::pair<dev_t, ino_t>> written_;
};

}  // namespace dos::detail
