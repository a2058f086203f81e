// The look-up of a DOS path on the host: the drive, each directory by its typed name (remembered
// for the next look-up of the same part), and the last name.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/failures.h"
#include "platform/files/directory_cache.h"
#include "platform/files/drives.h"
#include "platform/files/inside_drive.h"
#include "platform/files/work_files.h"
#include "platform/text/dos_names.h"

namespace dos::detail {
namespace {

// Only "\\" divides a DOS path: "/" starts an option or the copy file in a command tail, and
// inside a name it is a character like any other (one no host name holds).
bool isSeparator(char c) {
    return c == '\\';
}

}  // namespace

namespace {

// Directory parts looked up before: (drive, current directory for a relative part, the names as
// typed) to the host names they led to, each followed by a '/' (no host name holds one). A search
// asks for the same few again and again (the files of one directory, one after the other, and the
// directories above it), so a fixed table of them, each key in the slot its hash picks, holds what
// is asked for next; a tree of thousands of directories no longer keeps every one. A look-up the
// table misses is only a new resolution, of its parts the directory cache mostly holds. Only
// successes are kept; a remembered one that fails later is looked up afresh by its user.
class RememberedLocations {
  public:
    // The host names remembered for a key; nullptr when none are.
    const std::string* find(std::string_view key) const {
        const Slot& slot = slots_[slotOf(key)];
        return slot.used && slot.key == key ? &slot.dirs : nullptr;
    }
    void remember(std::string_view key, std::string_view dirs) {
        Slot& slot = slots_[slotOf(key)];
        // The slot's strings keep their room for the key that takes it next.
        slot.key.assign(key);
        slot.dirs.assign(dirs);
        slot.used = true;
    }
    void clear() {
        for (Slot& slot : slots_) slot = Slot{};
    }

  private:
    // Enough for the directories of a search and those above them, with room to spare for keys
    // that meet in a slot; small beside what a tree's listings hold.
    static constexpr std::size_t kSlots = 512;
    struct Slot {
        std::string key;
        std::string dirs;
        bool used = false;
    };
    static std::size_t slotOf(std::string_view key) { return PathHash{}(key) % kSlots; }
    std::array<Slot, kSlots> slots_;
};

RememberedLocations& rememberedLocations() {
    // Never destroyed, as the directory cache.
    static auto* remembered = new RememberedLocations;
    return *remembered;
}

}  // namespace

void forgetLocations() {
    rememberedLocations().clear();
}

void raiseFailure(const Location& location) {
    if (location.hostError != 0) {
        noteOpenFailure(location.root, location.directoryPath(), location.hostError);
    }
    raise(*location.failure);
}

namespace {

// Whether a directory of this name, not found in the location's directory, may be there all the
// same, its host path only longer than the host takes (the failure then set): a name any entry
// could have, on a path too long to reach it.
bool tooLong(Location& location, std::string_view name) {
    const std::string host = hostSpelling(withoutStandIns(Bytes(name)));
    const std::size_t length = location.root.size() + (location.root == "/" ? 0 : 1) +
                               location.dirs.joined().size() + host.size();
    if (host.size() > NAME_MAX || length < PATH_MAX) return false;
    location.failure = Condition::Other;
    location.hostError = ENAMETOOLONG;
    return true;
}

// The rest of locate: the last name, once the directories are found.
void lastNameOf(Location& location, const std::vector<std::string_view>& names,
                std::size_t directoryNames, bool lastName) {
    if (directoryNames == names.size()) return;

    location.last = names.back();
    if (location.last.find('/') != Bytes::npos) {
        // On the host a "/" would divide the name, even lead out of the drive: such a name stands
        // for no entry, and its host spelling holds none.
        Bytes spelled = location.last;
        for (char& c : spelled) c = c == '/' ? '\x7F' : c;
        location.lastHost = hostSpelling(spelled);
        return;
    }
    if (hasWildcards(location.last)) {
        location.lastHost = hostSpelling(location.last);
        return;
    }
    if (!lastName) {
        auto spellings = exactSpellings(location.last);
        location.lastHost = std::move(spellings.first);
        location.exact = spellings.second.empty();
        return;
    }
    Bytes name = location.last;
    auto found = findEntry(location.root, location.directoryPath(), name);
    if (!found && name.back() == '.' && name.find_first_not_of('.') != Bytes::npos) {
        // A DOS name never ends with a dot: "NAME." names NAME, for an open as for a test, and
        // makes NAME. A host entry spelt with the dot is still taken first. A name of dots alone
        // keeps them: "..." must not become the directory above.
        name.pop_back();
        found = findEntry(location.root, location.directoryPath(), name);
    }
    location.lastExists = found.has_value();
    location.lastHost = found ? *found : hostSpelling(withoutStandIns(name));
}

// A work file whose bytes are kept in the private directory: there under its own name, which is
// also its one exact spelling.
Location privateWorkFile(Location location, const Bytes& name, const std::string& host,
                         bool lastName) {
    static std::string why;
    why.clear();
    location.root = privateWorkDirectory(&why);
    if (location.root.empty()) {
        noteReason(why.c_str());
        location.failure = Condition::Other;
        return location;
    }
    location.last = name;
    location.lastHost = host;
    location.exact = true;
    struct stat info;
    if (lastName) location.lastExists = lstat(location.hostPath().c_str(), &info) == 0;
    return location;
}

}  // namespace

Location locate(const Bytes& path, Lookup lookup, bool lastName, WorkNames work) {
    Location location;
    auto& table = driveTable();
    std::size_t at = 0;
    location.drive = table.current;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = static_cast<char>(path[0] | 0x20);
        if (letter < 'a' || letter > 'z') {
            location.failure = Condition::PathNotFound;
            return location;
        }
        location.drive = letter - 'a';
        at = 2;
    }
    const Drive& drive = table.drives[location.drive];
    if (drive.root.empty()) {
        location.failure = Condition::PathNotFound;
        return location;
    }
    if (path.find('\0') != Bytes::npos) {
        location.failure = Condition::Other;
        return location;
    }
    location.root = drive.root;
    const bool absolute = at < path.size() && isSeparator(path[at]);
    if (absolute) ++at;

    // The names of the path, as parts of it; one list for every look-up of the thread, which
    // keeps its room.
    thread_local std::vector<std::string_view> names;
    names.clear();
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        if (end > at) names.emplace_back(path.data() + at, end - at);
        at = end + 1;
    }
    bool endsInDirectory =
        path.empty() || isSeparator(path.back()) || (path.size() == 2 && path[1] == ':');
    std::size_t directoryNames = endsInDirectory ? names.size() : names.size() - 1;
    if (!endsInDirectory && (names.back() == "." || names.back() == "..")) {
        directoryNames = names.size();
    }

    // A work file in the root of C: may be kept in the run's private directory instead.
    if (work != WorkNames::Users && location.drive == 2 && names.size() == 1 &&
        directoryNames == 0 && (absolute || drive.current.empty())) {
        const Bytes name(names[0]);
        if (std::string host = privateWorkFileName(name);
            !host.empty() && (work == WorkNames::Own || privateWorkFileMade(host))) {
            return privateWorkFile(std::move(location), name, host, lastName);
        }
    }

    // The keys of the directory part and of each part of it, remembered under every one: one
    // string, whose first ends[0] bytes stand for the drive's directory itself (or the current
    // one) and first ends[k] bytes for the first k names. Both keep their room for the thread's
    // next look-up.
    thread_local std::string key;
    thread_local std::vector<std::size_t> ends;
    key.clear();
    ends.clear();
    key += static_cast<char>('A' + location.drive);
    if (!absolute) {
        for (const auto& name : drive.current) {
            key += '/';
            key += name;
        }
    }
    key += '\x01';
    ends.push_back(key.size());
    for (std::size_t k = 0; k < directoryNames; ++k) {
        key += names[k];
        key += '\\';
        ends.push_back(key.size());
    }
    auto& remembered = rememberedLocations();
    auto keyOf = [&](std::size_t k) { return std::string_view(key).substr(0, ends[k]); };
    auto remember = [&](std::size_t k) { remembered.remember(keyOf(k), location.dirs.joined()); };
    std::size_t done = 0;
    bool recalled = false;
    if (lookup == Lookup::Remembered) {
        // The longest part of it looked up before: most often all of it (the files of one
        // directory, one after the other).
        for (std::size_t k = directoryNames + 1; k > 0 && !recalled; --k) {
            const std::string* hit = remembered.find(keyOf(k - 1));
            if (hit == nullptr) continue;
            location.dirs.assignJoined(*hit);
            location.remembered = true;
            done = k - 1;
            recalled = true;
        }
    }
    if (!recalled) {
        if (stat(location.root.c_str(), &location.directoryInfo) != 0 ||
            !S_ISDIR(location.directoryInfo.st_mode)) {
            location.failure = Condition::DiskNotReady;
            return location;
        }
        location.directoryLooked = true;
        if (!absolute) location.dirs.assignNames(drive.current);
        remember(0);
    }

    for (std::size_t k = done; k < directoryNames; ++k) {
        const std::string_view name = names[k];
        if (name == "..") {
            // Never above the drive's own directory.
            if (location.dirs.empty()) {
                location.failure = Condition::PathNotFound;
                return location;
            }
            location.dirs.pop_back();
            location.directoryLooked = false;
        } else if (name != ".") {
            bool looked = false;
            bool leadsOut = false;
            auto found = findDirectory(location.root, location.directoryPath(), Bytes(name),
                                       &location.directoryInfo, &looked, &leadsOut);
            if (!found) {
                if (!tooLong(location, name)) location.failure = Condition::PathNotFound;
                return location;
            }
            location.dirs.push_back(*found);
            location.directoryLooked = looked;
            if (leadsOut) {
                location.failure = Condition::Other;
                location.hostError = EXDEV;
                return location;
            }
        }
        remember(k + 1);
    }
    lastNameOf(location, names, directoryNames, lastName);
    return location;
}

Condition conditionFor(int error, bool lastName) {
    switch (error) {
        case ENOENT:
            return lastName ? Condition::FileNotFound : Condition::PathNotFound;
        case ENOTDIR:
            return Condition::PathNotFound;
        default:
            return Condition::Other;
    }
}

}  // namespace dos::detail
