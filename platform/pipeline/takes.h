// The takes: what an open or a directory read of the program takes of what was done ahead, in the
// order it expected it. The program's thread alone.
//
// An open for reading takes the file of the same host path (takeOpened): its stat, and what the
// installed look marked in it, with its bytes only when the look marked something (work.h). A
// group a worker is still on is taken from file by file (FileStep): the program takes a file
// published at once, waits for one claimed, and opens one no worker has claimed itself. A group
// no worker got to yet is let go of: its opens are as quickly made by the program. The groups
// expected before the one taken are let go of too: the program passed them by. That result is the
// stream's one `ahead` (files/stream_ahead.h): a file that holds the text (its bytes came with it)
// is opened again by the open, which takes the result only when the file under its name is still
// the one read (the same device and inode); a file that holds nothing the look wants comes without
// a descriptor, and a scan may pass it by unopened (dos::takeUnmarkedFile; a file that take does
// not pass by, the open that follows takes without asking again: lastAsked,
// files/stream_ahead.cpp). Should its stream need more than the record (another look, a seek), it
// opens the file itself at its position, and only the file that was read will do. The scan uses the
// marks only for a window that is the whole file and only when they were made by the look of the
// text it searches for now (markedMatch, engine/file_scan.cpp).
//
// A directory read takes the listing of the same directory (takeListed), which then lives in the
// directory cache, stamped, for every later need of it in the run. A look at a file just before
// its open (a search file's test that the entry exists) takes the stat the worker made of the
// file it opened (statOpened), and the check that a kept directory is as it was the stat the
// worker made of the directory whose files it opens (statListed). Nothing is taken from a group
// that is no longer valid (freshness.h), and a file this program writes is never taken.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/files/handed_ahead.h"
#include "platform/pipeline/freshness.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/pool.h"
#include "platform/pipeline/recycler.h"
#include "platform/pipeline/window.h"
#include "platform/testing.h"

namespace dos::detail {

// What the takes ask of the side that hands groups out, once the window has room again.
class Refill {
  public:
    virtual void topUp() = 0;

  protected:
    ~Refill() = default;
};

class Takes {
  public:
    Takes(Pool& pool, Window& window, Recycler& recycler, const Freshness& freshness,
          Refill& refill)
        : pool_(pool),
          window_(window),
          recycler_(recycler),
          freshness_(freshness),
          refill_(refill) {}

    // As files/handed_ahead.h says of each, counted for the tests (dos::testing::takenAhead).
    std::optional<OpenedAhead> takeOpened(const std::string& hostPath);
    // `tree`: the entries expected are a tree's directories, looked for in all its queue.
    std::optional<ListedAhead> takeListed(const std::string& directory, bool tree);
    std::string expectedHost(const Bytes& path);
    std::optional<struct stat> statOpened(const std::string& hostPath);
    std::optional<struct stat> statListed(const std::string& directory);
    void notePassedBy() { ++taken_.passedBy; }

    // How many of `paths` the run being taken from gives next, in order: what a new hint keeps.
    std::size_t keptOfRun(const std::vector<Bytes>& paths) const;
    // Lets go of the group being taken from when it is no longer valid.
    void dropStale() {
        if (current_ && !freshness_.valid(*current_)) dropCurrent();
    }
    // Lets go of the group being taken from, here and now.
    void forget() {
        current_ = nullptr;
        cursor_ = 0;
    }

    // What a nested run sets aside: the group being taken from and the counts.
    struct Kept {
        GroupPointer current;
        std::size_t cursor = 0;
        dos::testing::TakenAhead taken;
    };
    Kept setAside();
    void putBack(Kept kept);

    const dos::testing::TakenAhead& taken() const { return taken_; }
    void resetCounts() { taken_ = {}; }

  private:
    std::optional<OpenedAhead> take(const std::string& hostPath);
    std::optional<ListedAhead> list(const std::string& directory, bool tree);
    std::optional<OpenedAhead> takeFromCurrent(const std::string& hostPath);
    bool workedOn(const Group& group, File& file);
    // Lets go of the group being taken from, at the next meeting.
    void dropCurrent() {
        if (current_) recycler_.retire(std::move(current_));
        current_ = nullptr;
        cursor_ = 0;
    }
    // The lock held.
    // Shows the workers the group taken from now, which they may help with (Window::toHelp).
    void noteTaking();
    void dropStaleGroups() { window_.dropStale(freshness_, recycler_, pool_.workersLeft()); }

    Pool& pool_;
    Window& window_;
    Recycler& recycler_;
    const Freshness& freshness_;
    Refill& refill_;
    GroupPointer current_;    // the group being taken from
    std::size_t cursor_ = 0;  // its next file
    dos::testing::TakenAhead taken_;
};

}  // namespace dos::detail
