// The recycler: groups let go of, destroyed or made as new by the workers.
#include "platform/pipeline/recycler.h"

#include <algorithm>
#include <iterator>

namespace dos::detail {

GroupPointer Recycler::newGroup() {
    if (reusing_.empty()) return std::make_shared<Group>();
    GroupPointer group = std::move(reusing_.back());
    reusing_.pop_back();
    return group;
}

void Recycler::release(GroupPointer group, bool workersLeft) {
    if (group.use_count() > 1 || !group->spare || !workersLeft ||
        toRelease_.size() >= kReleasingAtMost) {
        return;  // held elsewhere still, or no worker to spare for it: here
    }
    toRelease_.push_back(std::move(group));
}

void Recycler::handOverRetiring(bool workersLeft) {
    for (GroupPointer& group : retiring_) release(std::move(group), workersLeft);
    retiring_.clear();
}

void Recycler::takeReusable(std::size_t room) {
    if (reusing_.size() < room && !reusable_.empty()) {
        const std::size_t n = std::min(reusable_.size(), room - reusing_.size());
        reusing_.insert(reusing_.end(),
                        std::make_move_iterator(reusable_.end() - static_cast<std::ptrdiff_t>(n)),
                        std::make_move_iterator(reusable_.end()));
        reusable_.resize(reusable_.size() - n);
    }
}

void Recycler::remake(std::unique_lock<Lock>& guard, Hands& hands) {
    hands.releasing.swap(toRelease_);
    const std::size_t room = kReusableAtMost - std::min(reusable_.size(), kReusableAtMost);
    guard.unlock();
    // As many as the program's thread may use again are made as new; the rest go.
    for (GroupPointer& group : hands.releasing) {
        if (hands.madeNew.size() == room || group.use_count() != 1) continue;
        group->reuse();
        hands.madeNew.push_back(std::move(group));
    }
    hands.releasing.clear();
    guard.lock();
    reusable_.insert(reusable_.end(), std::make_move_iterator(hands.madeNew.begin()),
                     std::make_move_iterator(hands.madeNew.end()));
    hands.madeNew.clear();
}

}  // namespace dos::detail
