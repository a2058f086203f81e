// The window: the groups in expected order, their reach and the wakes for them.
#include "platform/pipeline/window.h"

#include <algorithm>

namespace dos::detail {

// The scan goes as far as a tree's reach, and each group is then held to its own, so a tree's
// directory further in can still be found behind an ordinary group that is out of reach.
GroupPointer Window::next() const {
    const std::size_t reach = std::min(groups_.size(), kTreeGroupsAhead);
    for (std::size_t i = 0; i < reach; ++i) {
        const Group& group = *groups_[i];
        if (group.stage != Group::Stage::Queued) continue;
        if (i < reachOf(group)) return groups_[i];
    }
    return nullptr;
}

namespace {

// Whether a second worker may help with the group: one is on it, its files are known, and two of
// them at least nobody has begun (the one on it takes the first itself).
bool helpable(const Group& group) {
    if (group.stage != Group::Stage::Working || group.workersOn >= kWorkersOnAGroup) return false;
    // The files vector may be walked only once it is filled: the acquire load of joined pairs with
    // the release in joinNames, which sizes and names the files first.
    if (group.lists() ? !group.listed.load(std::memory_order_acquire)
                      : !group.names.empty() && !group.joined.load(std::memory_order_acquire)) {
        return false;
    }
    std::size_t pending = 0;
    for (const File& file : group.files) {
        if (file.step.now() == FileStep::Pending && ++pending == 2) return true;
    }
    return false;
}

}  // namespace

// The group being taken from is out of groups_, so it is asked about separately.
GroupPointer Window::toHelp() const {
    if (taking_ && helpable(*taking_)) return taking_;
    const std::size_t reach = std::min(groups_.size(), kGroupsAhead);
    for (std::size_t i = 0; i < reach; ++i) {
        if (helpable(*groups_[i])) return groups_[i];
    }
    return nullptr;
}

// The count goes up even when nobody is idle. With 3 groups and 2 idle workers this gives 1, with
// none idle 0.
std::size_t Window::offer(std::size_t groups, int idle) {
    offered_.fetch_add(1, std::memory_order_release);
    return std::min<std::size_t>({groups, static_cast<std::size_t>(idle), 1});
}

std::size_t Window::append(const std::vector<GroupPointer>& fresh, int idle) {
    groups_.insert(groups_.end(), fresh.begin(), fresh.end());
    return offer(fresh.size(), idle);
}

std::size_t Window::insertBehind(const GroupPointer& group, const std::vector<GroupPointer>& more,
                                 int idle) {
    // A batch that would pass the limit is refused whole, never in part.
    if (more.empty() || (group->tree && groups_.size() + more.size() > kTreeQueued)) return 0;
    auto at = std::find(groups_.begin(), groups_.end(), group);
    if (at == groups_.end()) return 0;
    // With A, B queued, A's further groups A1, A2 give A, A1, A2, B.
    groups_.insert(at + 1, more.begin(), more.end());
    return offer(more.size(), idle);
}

std::size_t Window::movedOn(std::size_t groups, int idle) {
    const std::size_t wakes = offer(groups, idle);
    movedOn_ += groups;
    // Taking one group at a time, three calls give 0 and the fourth gives what offer allowed; the
    // count then restarts, even if that was 0.
    if (movedOn_ < kQueuedForAWake) return 0;
    movedOn_ = 0;
    return wakes;
}

void Window::letGoOf(std::size_t first, std::size_t last, Recycler& recycler, bool workersLeft) {
    const auto from = groups_.begin() + static_cast<std::ptrdiff_t>(first);
    const auto to = groups_.begin() + static_cast<std::ptrdiff_t>(last);
    // Leaves null pointers in the range until the erase below.
    for (auto at = from; at != to; ++at) recycler.release(std::move(*at), workersLeft);
    groups_.erase(from, to);
}

void Window::dropStale(const Freshness& freshness, Recycler& recycler, bool workersLeft) {
    const auto end = std::find_if(groups_.begin(), groups_.end(), [&](const GroupPointer& group) {
        return freshness.valid(*group);
    });
    // With no valid group, end is the window's end and all are let go of.
    letGoOf(0, static_cast<std::size_t>(end - groups_.begin()), recycler, workersLeft);
}

// The group must be in the window, as erasing at end() is undefined.
void Window::remove(const GroupPointer& group) {
    groups_.erase(std::find(groups_.begin(), groups_.end(), group));
}

// n must not exceed size().
void Window::keepFirst(std::size_t n) {
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(n), groups_.end());
}

}  // namespace dos::detail
