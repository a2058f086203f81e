// The takes: opens and directory reads take what was done ahead for them, in order.
#include "platform/pipeline/takes.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string_view>
#include <utility>

namespace dos::detail {

std::optional<OpenedAhead> Takes::takeOpened(const std::string& hostPath) {
    std::optional<OpenedAhead> opened = take(hostPath);
    if (opened) ++taken_.files;
    if (opened && opened->looked.look != 0) ++taken_.looked;
    if (opened && opened->read && !opened->bytes) ++taken_.bytesLeftOut;
    return opened;
}

std::optional<ListedAhead> Takes::takeListed(const std::string& directory, bool tree) {
    std::optional<ListedAhead> listed = list(directory, tree);
    if (listed) ++taken_.listings;
    return listed;
}

// Whether a worker has done the file: one no worker has begun is the program's from now on (the
// worker passes it by: opening it here is as quick as waiting), one a worker is on is waited for.
bool Takes::workedOn(const Group& group, File& file) {
    if (pool_.policy().programTakesOver() && file.step.takeOver()) return false;
    auto begun = [&] {
        const FileStep::Step step = file.step.now();
        return step != FileStep::Pending && step != FileStep::Working;
    };
    if (!begun()) {
        std::unique_lock<Lock> guard(pool_.lock);
        pool_.await(guard, [&] { return begun() || group.stage == Group::Stage::Done; });
    }
    return file.step.now() == FileStep::Ready;
}

// The file of the current group for the host path, from the cursor on; the ones before it are
// not opened after all (they go with the group).
std::optional<OpenedAhead> Takes::takeFromCurrent(const std::string& hostPath) {
    std::vector<File>& files = current_->files;
    // A group of names is searched by them: they are this thread's own, where the paths its
    // worker joined are not yet in this processor's cache.
    const NameList& names = current_->names;
    const std::string& directory = current_->directory;
    const bool byName = names.size() == files.size() && hostPath.size() > directory.size() &&
                        hostPath.compare(0, directory.size(), directory) == 0;
    if (!names.empty() && !byName) return std::nullopt;
    const std::string_view name = std::string_view(hostPath).substr(byName ? directory.size() : 0);
    for (std::size_t i = cursor_; i < files.size(); ++i) {
        if (byName ? names[i] != name : files[i].host != hostPath) continue;
        // A worker still on the group need not open those.
        for (std::size_t k = cursor_; k < i; ++k) files[k].step.takeOver();
        cursor_ = i + 1;
        File& file = files[i];
        if (!workedOn(*current_, file) || !freshness_.takeable(file)) return std::nullopt;
        OpenedAhead opened;
        opened.info = file.info;
        opened.read = true;
        const char* bytes = file.bytes.get();
        opened.bytes = std::shared_ptr<const char>(std::move(file.bytes), bytes);
        opened.looked = std::move(file.looked);
        return opened;
    }
    return std::nullopt;
}

std::optional<OpenedAhead> Takes::take(const std::string& hostPath) {
    if (current_ && freshness_.valid(*current_)) {
        const std::size_t cursor = cursor_;
        if (auto opened = takeFromCurrent(hostPath)) return opened;
        // Taken and found unusable, or not one of the group's at all.
        if (cursor_ != cursor) return std::nullopt;
    }
    dropCurrent();
    std::size_t wakes = 0;
    bool room = false;
    {
        std::unique_lock<Lock> guard(pool_.lock);
        dropStaleGroups();
        const std::deque<GroupPointer>& groups = window_.groups();
        auto match = std::find_if(groups.begin(), groups.end(), [&](const GroupPointer& group) {
            return group->mayHold(hostPath);
        });
        if (match == groups.end()) {
            noteTaking();
            recycler_.handOverRetiring(pool_.workersLeft());
            return std::nullopt;
        }
        GroupPointer group = *match;
        // The entries expected before it are not opened after all.
        const bool hadMore = window_.size() > kGroupsAhead;
        const auto gone = static_cast<std::size_t>(match - groups.begin()) + 1;
        window_.letGoOf(0, gone - 1, recycler_, pool_.workersLeft());
        if (!pool_.policy().programTakesOver() && group->stage == Group::Stage::Queued &&
            pool_.workersLeft()) {
            // First in the window now, within the workers' reach.
            pool_.nudge();
            pool_.await(guard, [&] {
                return group->stage != Group::Stage::Queued || !pool_.workersLeft();
            });
        }
        window_.remove(group);
        // Groups beyond the workers' reach come into it.
        if (hadMore) wakes = window_.movedOn(gone, pool_.idle());
        // A group no worker got to yet is let go of: its opens are as quickly made here. One a
        // worker is on is taken from file by file, as its files are done; a pattern's files are
        // known once its directory is listed, a kept directory's once its names are joined.
        if (group->stage != Group::Stage::Queued) {
            if (group->lists()) {
                pool_.await(guard, [&] { return group->listed.load(); });
            } else if (!group->names.empty()) {
                pool_.await(guard, [&] {
                    return group->joined.load() || group->stage == Group::Stage::Done;
                });
            }
            current_ = std::move(group);
            cursor_ = 0;
        }
        noteTaking();
        recycler_.handOverRetiring(pool_.workersLeft());
        // Only the program's thread takes groups out of the window: while it holds more than
        // half the reach, topUp hands out nothing, and need not take the lock to see so.
        room = window_.roomAhead();
    }
    pool_.wake(wakes);
    if (room) refill_.topUp();
    if (!current_) return std::nullopt;
    auto opened = takeFromCurrent(hostPath);
    if (cursor_ >= current_->files.size()) dropCurrent();
    return opened;
}

void Takes::noteTaking() {
    if (GroupPointer before = window_.taking(current_)) {
        recycler_.release(std::move(before), pool_.workersLeft());
    }
}

std::optional<ListedAhead> Takes::list(const std::string& directory, bool tree) {
    std::unique_lock<Lock> guard(pool_.lock);
    dropStaleGroups();
    // A tree's directories are looked for in all its queue: those before the one asked for were
    // passed by (read by the program some other way), and the program waits for a worker rather
    // than reading the directory itself, since only a worker's read queues what lies below it.
    const std::size_t reach = tree ? window_.size() : std::min(window_.size(), kGroupsAhead);
    const bool waitForWorkers = !pool_.policy().programTakesOver();
    for (std::size_t i = 0; i < reach; ++i) {
        Group& group = *window_.groups()[i];
        if (!group.lists() ||
            std::string_view(group.directory).substr(0, group.directory.size() - 1) != directory) {
            continue;
        }
        if (group.stage == Group::Stage::Queued && !(waitForWorkers && pool_.workersLeft()) &&
            !group.tree) {
            // The program reads it itself: a group that only lists it is let go of, so that no
            // worker reads it as well.
            if (group.kind == Group::Kind::Search) {
                window_.letGoOf(i, i + 1, recycler_, pool_.workersLeft());
                recycler_.handOverRetiring(pool_.workersLeft());
                return std::nullopt;
            }
            continue;
        }
        // Groups beyond the workers' reach come into it once this one and those before it go.
        const bool hadMore = window_.size() > Window::reachOf(group);
        if (group.kind == Group::Kind::Search && i > 0) {
            // Passed by: the directories expected before it, which were not searched.
            window_.letGoOf(0, i, recycler_, pool_.workersLeft());
            i = 0;
        }
        if (group.stage == Group::Stage::Queued) pool_.nudge();
        pool_.await(guard, [&] {
            return group.listed || group.stage == Group::Stage::Done || !pool_.workersLeft();
        });
        std::optional<ListedAhead> listed;
        if (group.listingRead) {
            listed.emplace();
            listed->info = group.listedInfo;
            listed->entries = std::move(group.listing);
            group.listing.clear();
            // Taken: a later take of the same directory reads it itself.
            group.listingRead = false;
        }
        std::size_t wakes = 0;
        if (group.kind == Group::Kind::Search) {
            const std::deque<GroupPointer>& groups = window_.groups();
            const auto at = static_cast<std::size_t>(
                std::find_if(groups.begin(), groups.end(),
                             [&](const GroupPointer& held) { return held.get() == &group; }) -
                groups.begin());
            window_.letGoOf(at, at + 1, recycler_, pool_.workersLeft());
            if (hadMore) wakes = window_.movedOn(1, pool_.idle());
        }
        recycler_.handOverRetiring(pool_.workersLeft());
        guard.unlock();
        pool_.wake(wakes);
        return listed;
    }
    return std::nullopt;
}

std::string Takes::expectedHost(const Bytes& path) {
    if (current_ && freshness_.valid(*current_)) {
        const Group& group = *current_;
        if (group.kind != Group::Kind::Run || cursor_ >= group.paths.size() ||
            group.paths[cursor_] != path) {
            return {};
        }
        return group.files[cursor_].host;
    }
    // A run's names and host paths stay as they were handed out; workers change only the rest.
    std::lock_guard<Lock> guard(pool_.lock);
    dropStaleGroups();
    if (window_.empty()) return {};
    const Group& group = *window_.groups().front();
    if (group.kind != Group::Kind::Run || group.paths.empty() || group.paths.front() != path) {
        return {};
    }
    return group.files.front().host;
}

std::optional<struct stat> Takes::statOpened(const std::string& hostPath) {
    auto ready = [&](const File& file) -> std::optional<struct stat> {
        if (file.step.now() != FileStep::Ready || !freshness_.takeable(file)) return std::nullopt;
        return file.info;
    };
    if (current_ && freshness_.valid(*current_)) {
        const std::vector<File>& files = current_->files;
        for (std::size_t i = cursor_; i < files.size(); ++i) {
            if (files[i].host == hostPath) return ready(files[i]);
        }
    }
    std::lock_guard<Lock> guard(pool_.lock);
    dropStaleGroups();
    const std::size_t reach = std::min(window_.size(), kGroupsAhead);
    for (std::size_t i = 0; i < reach; ++i) {
        // A group's files are the workers' until it is done.
        const Group& group = *window_.groups()[i];
        if (group.stage != Group::Stage::Done || !group.mayHold(hostPath)) continue;
        for (const File& file : group.files) {
            if (file.host == hostPath) return ready(file);
        }
    }
    return std::nullopt;
}

std::optional<struct stat> Takes::statListed(const std::string& directory) {
    std::lock_guard<Lock> guard(pool_.lock);
    dropStaleGroups();
    const std::size_t reach = std::min(window_.size(), kGroupsAhead);
    for (std::size_t i = 0; i < reach; ++i) {
        const Group& group = *window_.groups()[i];
        if (group.kind != Group::Kind::Known || !group.looked.load(std::memory_order_acquire) ||
            !group.directoryInfo || group.directory.size() != directory.size() + 1 ||
            group.directory.compare(0, directory.size(), directory) != 0) {
            continue;
        }
        return group.directoryInfo;
    }
    return std::nullopt;
}

std::size_t Takes::keptOfRun(const std::vector<Bytes>& paths) const {
    std::size_t kept = 0;
    if (current_ && current_->kind == Group::Kind::Run) {
        const auto& named = current_->paths;
        for (std::size_t i = cursor_; i < named.size() && kept < paths.size(); ++i) {
            if (named[i] != paths[kept]) break;
            ++kept;
        }
    }
    return kept;
}

Takes::Kept Takes::setAside() {
    Kept kept;
    kept.current = std::exchange(current_, nullptr);
    kept.cursor = std::exchange(cursor_, 0);
    kept.taken = taken_;
    return kept;
}

void Takes::putBack(Kept kept) {
    current_ = std::move(kept.current);
    cursor_ = kept.cursor;
    // Unless that program waited for a key or opened a file for writing meanwhile.
    dropStale();
    taken_ = kept.taken;
}

}  // namespace dos::detail
