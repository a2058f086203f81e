// The planner: the entries expected resolved into groups.
#include "platform/pipeline/planner.h"

#include <dirent.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/files/directory_cache.h"
#include "platform/files/drives.h"
#include "platform/text/dos_names.h"

namespace dos::detail {

bool resolve(const Bytes& path, std::string* host, Bytes* pattern, std::string* root) {
    // What is read ahead is what a scan opens: the user's file of a work file's name too.
    const Location location = locate(path, Lookup::Remembered, false, WorkNames::Users);
    if (location.failure || location.last.empty()) return false;
    if (root != nullptr) *root = location.root;
    if (location.exact) {
        *host = location.hostPath();
        return true;
    }
    if (!hasWildcards(location.last) || location.last.find('/') != Bytes::npos) return false;
    *host = location.directoryPath();
    if (host->back() != '/') *host += '/';
    *pattern = upperCase(location.last);
    return true;
}

void Planner::addKnownGroups(std::vector<GroupPointer>& groups, Recycler& recycler, Bytes path,
                             const std::string& directory) {
    // Its files by name: a Known group of the first ones and Later groups for the rest.
    const std::vector<std::string_view>& names = names_;
    for (std::size_t from = 0; from < names.size(); from += kGroupFiles) {
        auto group = recycler.newGroup();
        group->kind = from == 0 ? Group::Kind::Known : Group::Kind::Later;
        group->directory = directory;
        const auto end = std::min(names.size(), from + kGroupFiles);
        std::size_t bytes = 0;
        for (std::size_t i = from; i < end; ++i) bytes += names[i].size();
        group->names.reserve(end - from, bytes);
        for (std::size_t i = from; i < end; ++i) group->names.add(names[i]);
        group->paths.push_back(end == names.size() ? std::move(path) : path);
        groups.push_back(std::move(group));
    }
}

std::vector<GroupPointer> Planner::plan(std::size_t room, Recycler& recycler) {
    std::vector<GroupPointer> fresh;
    GroupPointer run;  // named files gather into runs
    while (hints_.next < hints_.expected.size() && fresh.size() < room) {
        Bytes path = std::move(hints_.expected[hints_.next++]);
        std::string host;
        Bytes pattern;
        if (!resolve(path, &host, &pattern, &root_)) continue;
        // The drives in use are few: their directories are shared from one group to the next.
        if (!drive_ || *drive_ != root_) drive_ = std::make_shared<const std::string>(root_);
        if (!pattern.empty() && !hints_.listOnly) {
            if (const HostEntries* entries = keptEntries(host)) {
                // A directory the program has read already (the walk's, a search's before): its
                // files are known, and only they are left to the workers.
                run = nullptr;
                const std::size_t first = fresh.size();
                // The host names, each copied once, into its group.
                names_.clear();
                if (const std::optional<DirectoryMatch> matched = keptMatches(host, pattern)) {
                    // Matched and sorted already, by the program's own search of it.
                    for (const MatchedEntry& match : *matched->matches) {
                        const HostEntry& entry = matched->entry(match);
                        if (entry.type == DT_REG) names_.push_back(entry.host());
                    }
                } else {
                    for (const HostEntry* entry : patternEntries(*entries, pattern)) {
                        names_.push_back(entry->host());
                    }
                }
                addKnownGroups(fresh, recycler, std::move(path), host);
                for (std::size_t i = first; i < fresh.size(); ++i) fresh[i]->root = drive_;
                continue;
            }
        }
        if (!pattern.empty()) {
            run = nullptr;
            auto group = recycler.newGroup();
            group->kind = hints_.listOnly ? Group::Kind::Search : Group::Kind::Listing;
            if (hints_.tree) {
                group->tree = true;
                group->treeDirectory = path.substr(0, path.find_last_of("\\:") + 1);
            }
            group->directory = std::move(host);
            group->root = drive_;
            group->folded = std::move(pattern);
            group->paths.push_back(std::move(path));
            fresh.push_back(std::move(group));
            continue;
        }
        // A run's files lie on one drive.
        if (!run || run->files.size() >= kGroupFiles || run->root != drive_) {
            run = recycler.newGroup();
            run->root = drive_;
            fresh.push_back(run);
        }
        run->files.emplace_back().host = std::move(host);
        run->paths.push_back(std::move(path));
    }
    if (hints_.next >= hints_.expected.size()) clear();
    return fresh;
}

Planner::Hints Planner::setAside() {
    Hints aside;
    aside.expected = std::exchange(hints_.expected, {});
    aside.next = std::exchange(hints_.next, 0);
    aside.listOnly = hints_.listOnly;
    aside.tree = std::exchange(hints_.tree, false);
    return aside;
}

}  // namespace dos::detail
