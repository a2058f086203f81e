// Find-first and find-next, attribute look-ups and the current directory.
#include "platform/files/directory_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/failures.h"
#include "platform/files/directory_cache.h"
#include "platform/files/drives.h"
#include "platform/text/dos_names.h"

namespace dos {
namespace {

// The names of the search in progress, taken at find-first, so that whatever the program does to
// the directory until find-next (new files, look-ups, scans) leaves the search as it began.
struct Search {
    std::vector<Bytes> names;
    std::size_t next = 0;
};

Search& search() {
    static Search current;
    return current;
}

}  // namespace

namespace detail {
void resetSearch() {
    search() = Search{};
}

KeptSearch::KeptSearch() : names(std::move(search().names)), next(search().next) {
    resetSearch();
}

KeptSearch::~KeptSearch() {
    search().names = std::move(names);
    search().next = next;
}
}  // namespace detail

namespace {

// The attribute byte of the entry an exact spelling of the last name gives, looked up at once in
// the directory found before; -1 when that spelling names nothing there, or only a full look-up
// can tell (then a fresh look-up decides, as for any other name).
int exactAttributes(const detail::Location& location) {
    if (!location.exact) return -1;
    return detail::hostAttributes(location.hostPath(), location.lastHost);
}

}  // namespace

Bytes findFirst(const Bytes& spec, int attributes) {
    detail::FailureScope scope("cannot search", spec);
    detail::resetSearch();
    Search& found = search();
    detail::Location location = detail::locate(spec, detail::Lookup::Remembered, false);

    if (!location.failure && !location.last.empty() && !detail::hasWildcards(location.last)) {
        // One name: the entry an open of the same path would take.
        int entry = exactAttributes(location);
        if (entry >= 0) {
            if (!detail::admitted(entry, attributes)) return {};
            found.names.push_back(detail::dosName(location.lastHost));
            return findNext();
        }
        location = detail::locate(spec);
        if (location.failure) {
            raise(*location.failure);
            return {};
        }
        if (!location.lastExists) return {};
        std::string directory = location.directoryPath();
        if (directory.back() != '/') directory += '/';
        entry = detail::hostAttributes(directory + location.lastHost, location.lastHost);
        if (entry < 0 || !detail::admitted(entry, attributes)) return {};
        found.names.push_back(detail::dosName(location.lastHost));
        return findNext();
    }
    if (location.failure) {
        raise(*location.failure);
        return {};
    }

    Bytes pattern = location.last.empty() ? Bytes("*.*") : location.last;
    int error = 0;
    const std::vector<detail::HostEntry>* entries =
        &detail::readHostDirectory(location.directoryPath(), &error,
                                   location.directoryLooked ? &location.directoryInfo : nullptr);
    if (error != 0 && location.remembered) {
        // The directories remembered may have gone since: look them up again.
        location = detail::locate(spec);
        if (location.failure) {
            raise(*location.failure);
            return {};
        }
        entries = &detail::readHostDirectory(
            location.directoryPath(), &error,
            location.directoryLooked ? &location.directoryInfo : nullptr);
    }
    if (error != 0) {
        detail::noteHostError(error);
        raise(detail::conditionFor(error, false));
        return {};
    }
    std::string directory = location.directoryPath();
    if (directory.back() != '/') directory += '/';
    Bytes folded = upperCase(pattern);
    std::vector<const detail::HostEntry*> matches;
    for (const auto& entry : *entries) {
        if (!detail::wildcardMatch(folded, entry.folded)) continue;
        int entryAttributes;
        if (!detail::quickAttributes(entry.type, entry.host, &entryAttributes)) {
            entryAttributes = detail::hostAttributes(directory + entry.host, entry.host);
            if (entryAttributes < 0) continue;  // gone since the directory was read
        }
        if (detail::admitted(entryAttributes, attributes)) matches.push_back(&entry);
    }
    // Host directory order is arbitrary; upper-cased name order makes every run the same.
    std::sort(matches.begin(), matches.end(), [](auto* a, auto* b) {
        return a->folded != b->folded ? a->folded < b->folded : a->name < b->name;
    });
    found.names.reserve(matches.size());
    for (const auto* entry : matches) found.names.push_back(entry->name);
    return findNext();
}

Bytes findNext() {
    Search& found = search();
    if (found.next >= found.names.size()) return {};
    return found.names[found.next++];
}

int attributesOf(const Bytes& path) {
    detail::FailureScope scope("cannot look up", path);
    detail::Location location = detail::locate(path, detail::Lookup::Remembered, false);
    if (!location.failure && !location.last.empty() && !detail::hasWildcards(location.last)) {
        const int attributes = exactAttributes(location);
        if (attributes >= 0) return attributes;
    }
    location = detail::locate(path);
    if (location.failure) {
        raise(*location.failure);
        return 0;
    }
    if (location.last.empty()) {
        if (location.dirs.empty()) return attr::kDirectory;  // a drive's root
        int attributes = detail::hostAttributes(location.directoryPath(), location.dirs.back());
        if (attributes < 0) {
            raise(detail::conditionFor(errno, false));
            return 0;
        }
        return attributes;
    }
    if (detail::hasWildcards(location.last)) {
        raise(Condition::Other);
        return 0;
    }
    if (!location.lastExists) {
        raise(Condition::FileNotFound);
        return 0;
    }
    int attributes = detail::hostAttributes(location.hostPath(), location.lastHost);
    if (attributes < 0) {
        raise(detail::conditionFor(errno, true));
        return 0;
    }
    return attributes;
}

Bytes currentDirectory() {
    return detail::directoryText(detail::driveTable().current);
}

void changeDirectory(const Bytes& path) {
    detail::FailureScope scope("cannot change to", path);
    detail::Location location = detail::locate(path, detail::Lookup::Remembered);
    if (location.failure) return raise(*location.failure);
    std::vector<std::string> target = location.dirs;
    if (!location.last.empty()) {
        struct stat info;
        if (!location.lastExists || stat(location.hostPath().c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode)) {
            return raise(Condition::PathNotFound);
        }
        target.push_back(location.lastHost);
    }
    detail::driveTable().drives[location.drive].current = std::move(target);
}

void deleteFiles(const Bytes& spec) {
    detail::FailureScope scope("cannot delete", spec);
    detail::noteActivity();
    detail::Location location = detail::locate(spec);
    if (location.failure) return raise(*location.failure);
    // A bare directory would mean every file in it; nothing here deletes that much.
    if (location.last.empty()) return raise(Condition::Other);

    std::string directory = location.directoryPath();
    std::vector<std::string> doomed;
    bool readOnly = false;
    auto consider = [&](const std::string& host) {
        int attributes = detail::hostAttributes(directory + "/" + host, host);
        if (attributes < 0 || !detail::admitted(attributes, 0)) return;
        if (attributes & attr::kReadOnly) readOnly = true;
        doomed.push_back(host);
    };
    if (detail::hasWildcards(location.last)) {
        int error = 0;
        const auto& entries = detail::readHostDirectory(directory, &error);
        if (error != 0) {
            detail::noteHostError(error);
            return raise(detail::conditionFor(error, false));
        }
        Bytes pattern = upperCase(location.last);
        for (const auto& entry : entries) {
            if (detail::wildcardMatch(pattern, entry.folded)) consider(entry.host);
        }
    } else if (location.lastExists) {
        consider(location.lastHost);
    }
    if (doomed.empty()) return raise(Condition::FileNotFound);
    if (readOnly) {
        detail::noteReason("the file is read-only");
        return raise(Condition::Other);
    }
    detail::forgetDirectory(directory);
    for (const auto& host : doomed) {
        if (unlink((directory + "/" + host).c_str()) != 0) {
            detail::noteHostError(errno);
            return raise(Condition::Other);
        }
    }
}

}  // namespace dos
