// Find-first and find-next, attribute look-ups and the current directory.
#include "platform/files/directory_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/failures.h"
#include "platform/files/attributes.h"
#include "platform/files/directory_cache.h"
#include "platform/files/drives.h"
#include "platform/files/handed_ahead.h"
#include "platform/files/inside_drive.h"
#include "platform/text/dos_names.h"

namespace dos {
namespace {

using detail::Search;

// One search is shared by the whole program: findFirst fills it, findNext moves its position, and
// foundAttributes and lastFoundHostPath read the name handed out last. A search started inside
// another would overwrite it, which is what KeptSearch prevents.
Search& search() {
    static Search current;
    return current;
}

}  // namespace

namespace detail {
void resetSearch() {
    // Keeps the room the names and the paths took: the next search needs as much.
    Search& found = search();
    // The position, the drive and whatever else is not carried over below go back to their
    // defaults through this new object.
    Search fresh;
    // Moving takes over the string's or vector's buffer, and clear() then empties it without
    // giving the memory up.
    auto keepRoom = [](auto& into, auto& from) {
        into = std::move(from);
        into.clear();
    };
    keepRoom(fresh.names, found.names);
    keepRoom(fresh.directory, found.directory);
    keepRoom(fresh.prefix, found.prefix);
    keepRoom(fresh.root, found.root);
    found = std::move(fresh);
}

// The reset after the move matters: a moved-from search may still hold plain numbers such as its
// position, which would no longer fit its emptied names.
KeptSearch::KeptSearch() : kept(std::move(search())) {
    resetSearch();
}

// Whatever the inner search found is dropped and the outer one continues at its old position, so
// these objects have to end in the reverse order of their making.
KeptSearch::~KeptSearch() {
    search() = std::move(kept);
}
}  // namespace detail

namespace {

// The attribute byte of the entry an exact spelling of the last name gives, looked up at once in
// the directory found before; -1 when that spelling names nothing there, or only a full look-up
// can tell (then a fresh look-up decides, as for any other name).
int exactAttributes(const detail::Location& location) {
    if (!location.exact) return -1;
    const std::string host = location.hostPath();
    // A file a worker has just opened for the open to come: its stat tells as much.
    if (const auto info = detail::statOpenedAhead(host)) {
        // The stat comes from an open file, so links are already followed and no second look at
        // the target is needed.
        return detail::followedAttributes(*info, location.lastHost);
    }
    return detail::hostAttributes(host, location.lastHost);
}

}  // namespace

// A single name and a pattern take separate roads, but both fill the list of names and let
// findNext hand out the first. An empty result without a raised condition means nothing matched.
// The previous search is lost even when this one fails.
Bytes findFirst(const Bytes& spec, int attributes) {
    detail::FailureScope scope("cannot search", spec);
    detail::resetSearch();
    Search& found = search();
    // A work file's name: the program's own file where it has made one.
    constexpr auto kWork = detail::WorkNames::OwnWhereMade;
    detail::Location location = detail::locate(spec, detail::Lookup::Remembered, false, kWork);

    if (!location.failure && !location.last.empty() && !detail::hasWildcards(location.last)) {
        // One name: the entry an open of the same path would take.
        int entry = exactAttributes(location);
        if (entry >= 0) {
            // The entry exists, so a fresh look-up would add nothing: with an attribute set of 0,
            // a dot name is hidden and gives an empty result. A read-only file still passes, since
            // admitted ignores that bit.
            if (!detail::admitted(entry, attributes)) return {};
            // The attribute byte is complete, so foundAttributes never has to look at this entry
            // again. That is why the search's directory can stay empty on this road; the empty
            // prefix also makes lastFoundHostPath decline.
            found.names.push_back(
                {detail::dosName(location.lastHost), location.lastHost, entry, true});
            return findNext();
        }
        location = detail::locate(spec, detail::Lookup::Fresh, true, kWork);
        if (location.failure) {
            detail::raiseFailure(location);
            return {};
        }
        // An absent name is an ordinary empty result here, whereas attributesOf raises
        // FileNotFound for it.
        if (!location.lastExists) return {};
        std::string directory = location.directoryPath();
        if (directory.back() != '/') directory += '/';
        entry = detail::hostAttributes(directory + location.lastHost, location.lastHost);
        if (entry < 0 && errno == ENAMETOOLONG) {
            // There, on a path longer than the host takes: passed over, not missing.
            detail::noteHostError(ENAMETOOLONG);
            raise(Condition::Other);
            return {};
        }
        if (entry < 0 || !detail::admitted(entry, attributes)) return {};
        found.names.push_back({detail::dosName(location.lastHost), location.lastHost, entry, true});
        return findNext();
    }
    if (location.failure) {
        detail::raiseFailure(location);
        return {};
    }

    // A spec that ends at a directory searches everything in it. The pattern is upper-cased
    // because it is compared with the entries' folded names.
    const Bytes folded = upperCase(location.last.empty() ? Bytes("*.*") : location.last);
    int error = 0;
    // The host directory, kept with its '/' for the search's names.
    std::string& directory = found.directory;
    location.directoryPathInto(directory);
    // A stat the look-up has already taken is passed on as the directory's stamp, which saves
    // taking another.
    detail::DirectoryMatch matched =
        detail::matchHostDirectory(location.root, directory, folded, &error,
                                   location.directoryLooked ? &location.directoryInfo : nullptr);
    if (error != 0 && location.remembered) {
        // The directories remembered may have gone since: look them up again.
        location = detail::locate(spec);
        if (location.failure) {
            detail::raiseFailure(location);
            return {};
        }
        location.directoryPathInto(directory);
        matched = detail::matchHostDirectory(
            location.root, directory, folded, &error,
            location.directoryLooked ? &location.directoryInfo : nullptr);
    }
    if (error != 0) {
        detail::noteOpenFailure(location.root, directory, error);
        raise(detail::conditionFor(error, false));
        return {};
    }
    // foundAttributes and lastFoundHostPath append the host name directly to this text, so it must
    // end in a slash; a root that already does gets no second one.
    if (directory.back() != '/') directory += '/';
    // Only a full path below a drive's root gets a prefix: "C:\DIR\*.TXT" keeps the 7 characters
    // "C:\DIR\", while "C:\*.*" keeps none. The backslash at index 2 guarantees that rfind finds
    // something.
    if (spec.size() > 3 && spec[1] == ':' && spec[2] == '\\' && !location.dirs.empty()) {
        found.prefix.assign(spec, 0, spec.rfind('\\') + 1);
        found.drive = location.drive;
        found.root.assign(location.root);
    }
    found.names.reserve(matched.matches->size());
    // The kept match covers entries of every attribute, so the caller's set is applied here. Names
    // are copied because the cache's entries may go with its next call, while findNext may be
    // called much later.
    for (const detail::MatchedEntry& match : *matched.matches) {
        if (!detail::admitted(match.attributes, attributes)) continue;
        const detail::HostEntry& entry = matched.entry(match);
        found.names.push_back(
            {Bytes(entry.name()), std::string(entry.host()), match.attributes, match.full});
    }
    return findNext();
}

// The position stands one past the name returned. At the end it stays put, so further calls keep
// returning empty and foundAttributes still describes the last name.
Bytes findNext() {
    Search& found = search();
    if (found.next >= found.names.size()) return {};
    return found.names[found.next++].name;
}

namespace detail {

// Answers from memory, without a host call, when the path is exactly the prefix plus the last name
// found: "C:\DIR\" and "A.TXT" need a path of 12 characters. On false, host is left empty and the
// caller needs an ordinary look-up.
bool lastFoundHostPath(const Bytes& path, std::string& host) {
    host.clear();
    const Search& found = search();
    if (found.prefix.empty() || found.next == 0 || found.next > found.names.size()) return false;
    const FoundName& entry = found.names[found.next - 1];
    const Bytes& name = entry.name;
    // The DOS name must equal the host's spelling, and the drive must still have the root it was
    // searched under; otherwise the joined path could name another entry.
    if (path.size() != found.prefix.size() + name.size() ||
        path.compare(0, found.prefix.size(), found.prefix) != 0 ||
        path.compare(found.prefix.size(), name.size(), name) != 0 || name != entry.host ||
        driveTable().drives[found.drive].root != found.root) {
        return false;
    }
    // For bytes from 0x80 up, the host form may differ from the bytes given, and findEntry tries
    // that form first, so equal bytes do not settle which entry is meant. The cast is needed where
    // char is signed.
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    host.reserve(found.directory.size() + entry.host.size());
    host.append(found.directory).append(entry.host);
    return true;
}

}  // namespace detail

int foundAttributes(int bits) {
    Search& found = search();
    if (found.next == 0 || found.next > found.names.size()) return 0;
    detail::FoundName& entry = found.names[found.next - 1];
    // Pattern matches may lack the read-only bit, and the host is asked only when the caller wants
    // that bit. Asking for the directory bit alone costs nothing.
    if (!entry.full && (bits & attr::kReadOnly) != 0) {
        // Only a look at the entry tells; one gone since keeps what its search saw.
        const int looked = detail::hostAttributes(found.directory + entry.host, entry.host);
        if (looked >= 0) entry.attributes = looked;
        // Set even when the look failed, so an entry that has gone is not looked up again on each
        // call.
        entry.full = true;
    }
    return entry.attributes & bits;
}

// A result of 0 is also what an ordinary writable file gives, so only the raised condition marks a
// failure. A failure of the first, remembered look-up is not reported; the fresh one decides.
int attributesOf(const Bytes& path) {
    detail::FailureScope scope("cannot look up", path);
    constexpr auto kWork = detail::WorkNames::OwnWhereMade;
    detail::Location location = detail::locate(path, detail::Lookup::Remembered, false, kWork);
    if (!location.failure && !location.last.empty() && !detail::hasWildcards(location.last)) {
        const int attributes = exactAttributes(location);
        if (attributes >= 0) return attributes;
    }
    location = detail::locate(path, detail::Lookup::Fresh, true, kWork);
    if (location.failure) {
        detail::raiseFailure(location);
        return 0;
    }
    // The path ends at a directory, as "C:\DIR\" does. Its own last name is passed along because a
    // leading dot makes it hidden.
    if (location.last.empty()) {
        if (location.dirs.empty()) return attr::kDirectory;  // a drive's root
        int attributes =
            detail::hostAttributes(location.directoryPath(), std::string(location.dirs.back()));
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

// Sets the current directory of the drive the path names without switching to that drive. The
// drive table is written only after every check has passed, so a failure leaves the old directory
// in force.
void changeDirectory(const Bytes& path) {
    detail::FailureScope scope("cannot change to", path);
    detail::Location location = detail::locate(path, detail::Lookup::Remembered);
    if (location.failure) return detail::raiseFailure(location);
    std::vector<std::string> target = location.dirs.names();
    if (!location.last.empty()) {
        struct stat info;
        // stat follows links, so a link to a directory is accepted. The order of the tests
        // matters: info is filled only once stat has succeeded.
        if (!location.lastExists || stat(location.hostPath().c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode)) {
            return raise(Condition::PathNotFound);
        }
        target.push_back(location.lastHost);
    }
    detail::driveTable().drives[location.drive].current = std::move(target);
}

// Works in two passes, gathering names before removing any: one read-only file among three matches
// means none is deleted. A host error during the second pass stops it, and files already removed
// stay removed.
void deleteFiles(const Bytes& spec) {
    detail::FailureScope scope("cannot delete", spec);
    detail::noteActivity();
    detail::Location location = detail::locate(spec);
    if (location.failure) return detail::raiseFailure(location);
    // A bare directory would mean every file in it; nothing here deletes that much.
    if (location.last.empty()) return raise(Condition::Other);

    std::string directory = location.directoryPath();
    std::vector<std::string> doomed;
    bool readOnly = false;
    auto consider = [&](const std::string& host) {
        int attributes = detail::hostAttributes(directory + "/" + host, host);
        // Hidden and system entries and directories are passed over silently, so a spec matching
        // nothing else ends in FileNotFound.
        if (attributes < 0 || !detail::admitted(attributes, 0)) return;
        if (attributes & attr::kReadOnly) readOnly = true;
        doomed.push_back(host);
    };
    if (detail::hasWildcards(location.last)) {
        int error = 0;
        const auto& entries = detail::readHostDirectory(location.root, directory, &error);
        if (error != 0) {
            detail::noteOpenFailure(location.root, directory, error);
            return raise(detail::conditionFor(error, false));
        }
        Bytes pattern = upperCase(location.last);
        for (const auto& entry : entries) {
            if (detail::wildcardMatch(pattern, entry.folded())) consider(std::string(entry.host()));
        }
    } else if (location.lastExists) {
        consider(location.lastHost);
    }
    if (doomed.empty()) return raise(Condition::FileNotFound);
    if (readOnly) {
        detail::noteReason("the file is read-only");
        return raise(Condition::Other);
    }
    // Forgotten before the first removal, so that a pass that stops halfway leaves no stale
    // listing behind. The doomed names are copies and outlive the dropped entries.
    detail::forgetDirectory(directory);
    for (const auto& host : doomed) {
        if (unlink((directory + "/" + host).c_str()) != 0) {
            detail::noteHostError(errno);
            return raise(Condition::Other);
        }
    }
}

}  // namespace dos
