// The recycler: where the groups the program's thread lets go of go, so that it neither destroys
// them nor allocates new ones.
//
// A group the program's thread lets go of goes to the workers at the next meeting, and one of them
// destroys it: the workers allocated most of what it holds, and memory is freed faster by the
// thread that allocated it. Up to kReusableAtMost of them the worker makes as new instead
// (Group::reuse: what a worker allocated goes, the room of what the program's thread fills in
// stays) and hands back for the program's thread to use again, which then allocates nothing for a
// group it hands out, and frees nothing of its own on a worker (such a free takes the allocator's
// lock of the program's thread, which it then waited for). With one worker (two processors) that
// worker is as busy as the program's thread, so the destroying stays with the program's thread
// (Group::spare). A group held elsewhere still (use_count above one) is only let go of.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/dos.h"
#include "platform/pipeline/group.h"

namespace dos::detail {

class Recycler {
  public:
    // Groups waiting for a worker to destroy them, at most (past it, they go at once).
    static constexpr std::size_t kReleasingAtMost = 4 * kGroupsAhead;
    // Groups kept for the program's thread to use again, at most.
    static constexpr std::size_t kReusableAtMost = 2 * kGroupsAhead;

    // The program's thread, the lock not held.
    // A group for it to hand out: one a worker made as new, when there is one.
    GroupPointer newGroup();
    // The group it was taking from, let go of at the next meeting (handOverRetiring).
    void retire(GroupPointer group) { retiring_.push_back(std::move(group)); }
    void forgetRetiring() { retiring_.clear(); }

    // The program's thread, the lock held.
    // Lets go of a group: to a worker that destroys it, or here when it is held elsewhere still,
    // or no worker is to spare for it.
    void release(GroupPointer group, bool workersLeft);
    // The groups retired since the last meeting go to the workers.
    void handOverRetiring(bool workersLeft);
    // Takes up to `room` groups made as new for newGroup, less those it holds already.
    void takeReusable(std::size_t room);
    // Every group waiting for a worker, for the caller to let go of once the lock is let go.
    std::vector<GroupPointer> takeReleased() { return std::exchange(toRelease_, {}); }

    // A worker's hands: what it destroys or makes as new, kept from meeting to meeting.
    struct Hands {
        std::vector<GroupPointer> releasing;
        std::vector<GroupPointer> madeNew;
    };
    // A worker, the lock held on entry and on return: whether groups wait for it.
    bool released() const { return !toRelease_.empty(); }
    // Destroys them, or makes them as new for the program's thread; the lock is let go meanwhile.
    void remake(std::unique_lock<Lock>& guard, Hands& hands);

  private:
    std::vector<GroupPointer> toRelease_;  // the lock held: let go of, for a worker to destroy
    std::vector<GroupPointer> reusable_;   // the lock held: made as new by a worker
    std::vector<GroupPointer> retiring_;  // the program's thread: for toRelease at the next meeting
    std::vector<GroupPointer> reusing_;   // the program's thread: taken from reusable
};

}  // namespace dos::detail
