// The window: the groups handed out, in the order the program expects them, how far ahead of it the
// workers may take them up (reach), and when a worker is woken for them (wakes). Called with the
// lock held; a plain object otherwise, tested without threads.
//
// At most kGroupsAhead groups are within the workers' reach (kTreeGroupsAhead of a tree's
// directories when there is more than one worker: each is a few names, which the program takes
// one after the other as fast as the workers list them), and kWindowBytes of bytes are held
// (kGroupBytes for one group), reserved file by file as the bytes are kept (Reservation).
//
// Wakes: a wake costs the waker more than a small file's open, so groups handed out wake one idle
// worker at most, and a worker that takes up a group with more queued behind it wakes the next
// (Pool::runGroup): the program's thread pays for one. A take that moves the window on offers the
// workers what comes within their reach, and wakes one once kQueuedForAWake groups came into it
// since the last wake: where the program's thread is the slower side the workers have done all
// within reach and sleep, and a wake for each group taken cost it more than its takes. Counted,
// not looked for: a look at every group within reach cost more than it saved. The wakes are made
// once the lock is let go, so that a worker woken does not wait for it at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "platform/pipeline/freshness.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/recycler.h"

namespace dos::detail {

class Window {
  public:
    // Groups come within reach of a wake once this many came into it since the last.
    static constexpr std::size_t kQueuedForAWake = 4;

    // How far into the window the workers may take the group up: a tree's directories further
    // with more than one worker (with one, it is as busy as the program's thread already).
    static std::size_t reachOf(const Group& group) {
        return group.tree && group.spare ? kTreeGroupsAhead : kGroupsAhead;
    }

    const std::deque<GroupPointer>& groups() const { return groups_; }
    std::size_t size() const { return groups_.size(); }
    bool empty() const { return groups_.empty(); }

    // The first group within the workers' reach that none has begun; nullptr when there is none.
    GroupPointer next() const;
    // Whether groups are handed out: only once half of the workers' reach is taken, so that
    // workers are woken for several groups at once. Only the program's thread takes groups out of
    // the window: while it holds more, nothing is handed out, and the lock need not be taken to
    // see so.
    bool roomAhead() const { return groups_.size() <= kGroupsAhead / 2; }
    // How many groups may be handed out now.
    std::size_t room() const { return kGroupsAhead - groups_.size(); }

    // Each gives how many of `idle` workers to wake for what it added or moved on.
    // Groups handed out, at the end of the window.
    std::size_t append(const std::vector<GroupPointer>& fresh, int idle);
    // Groups a worker found for `group` (a large directory's further files, a tree's directories
    // below), right behind it, while it is still in the window: once let go of, so is what
    // follows it. A tree's directories queue up to kTreeQueued.
    std::size_t insertBehind(const GroupPointer& group, const std::vector<GroupPointer>& more,
                             int idle);
    // The window moved on past `groups` taken, and as many beyond the workers' reach came into it.
    std::size_t movedOn(std::size_t groups, int idle);
    // Every idle worker is to look for groups again (the caller wakes them all).
    void nudge() { offered_.fetch_add(1, std::memory_order_release); }
    // Counts the times groups came within reach: a worker waits until it changes.
    unsigned offers() const { return offered_.load(std::memory_order_acquire); }

    // Lets go of the groups [first, last) into the recycler.
    void letGoOf(std::size_t first, std::size_t last, Recycler& recycler, bool workersLeft);
    // Lets go of the groups that are no longer valid. They are its first ones: groups are handed
    // out at the end of it, and a group's further groups follow it with its epoch.
    void dropStale(const Freshness& freshness, Recycler& recycler, bool workersLeft);
    // Takes the group out, no longer the window's but the caller's.
    void remove(const GroupPointer& group);
    // Keeps the first `n` groups, and destroys the rest.
    void keepFirst(std::size_t n);
    void clear() {
        groups_.clear();
        taking_ = nullptr;
    }
    // Everything in it, for a nested run's read-ahead to put back (ReadAheadAside).
    std::deque<GroupPointer> takeAll() { return std::exchange(groups_, {}); }
    void putBack(std::deque<GroupPointer> groups) { groups_ = std::move(groups); }

    // The group the program's thread takes from now, out of the window but still worked on; the
    // lock held.
    // Gives the one taken from before, for the caller to let go of.
    GroupPointer taking(GroupPointer group) { return std::exchange(taking_, std::move(group)); }
    // The first group within the workers' reach (the one taken from first) that a worker is on and
    // that has files nobody has begun, past the one its worker comes to next.
    GroupPointer toHelp() const;

    // The bytes reserved by the groups not yet done with.
    std::atomic<std::size_t>& bytesHeld() { return bytesHeld_; }

  private:
    std::size_t offer(std::size_t groups, int idle);

    std::deque<GroupPointer> groups_;         // handed out, in the order expected
    GroupPointer taking_;                     // taken from by the program's thread
    std::atomic<unsigned> offered_ = 0;       // counts the times new groups came within reach
    std::size_t movedOn_ = 0;                 // groups come within reach since a worker was woken
    std::atomic<std::size_t> bytesHeld_ = 0;  // reserved by the groups not yet done with
};

}  // namespace dos::detail
