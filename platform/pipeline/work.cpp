// What a worker does to a group without the lock: list, open, read, look.
#include "platform/pipeline/work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "platform/files/archive_signature.h"
#include "platform/files/handed_ahead.h"
#include "platform/files/host_entries.h"
#include "platform/files/host_io.h"
#include "platform/files/inside_drive.h"
#include "platform/pipeline/members.h"

namespace dos::detail {

namespace {

// A descriptor a worker opened: closed by that worker when it is done with the file or the listing.
// No descriptor leaves the thread that opened it, since each worker has a table of descriptors of
// its own (worker_thread.cpp): the program's thread is handed what was read, never a number.
class Descriptor {
  public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }

  private:
    int fd_;
};

// The group's directory, opened inside its drive (a link out of it is not followed: the program's
// own read then meets it).
int openDirectory(const Group& group, int flags) {
    if (group.directory.empty() || !group.root) return -1;
    const std::string path(group.directory, 0, group.directory.size() - 1);
    return openInsideDrive(*group.root, path, flags | O_CLOEXEC);
}

std::vector<File> patternFiles(const HostEntries& entries, const std::string& directory,
                               const Bytes& folded) {
    const std::vector<const HostEntry*> found = patternEntries(entries, folded);
    std::vector<File> files(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        files[i].host.append(directory).append(found[i]->host());
    return files;
}

// Reads the pattern's directory whole (kept in the group for the program's own read of it) and
// gives the pattern's files.
std::vector<File> listPattern(Group& group) {
    Descriptor fd(openDirectory(group, O_RDONLY | O_DIRECTORY));
    if (!fd.open()) return {};
    // A directory to be searched is a tree's: the lister wants its directories' attribute bytes.
    struct stat info {};
    HostEntries entries;
    if (fstat(fd.get(), &info) != 0 ||
        !readEntries(fd.get(), group.directory, entries, group.kind == Group::Kind::Search)) {
        return {};
    }
    // The program looks at them only once the group is listed.
    group.listingRead = true;
    group.listedInfo = info;
    group.listing = std::move(entries);
    // A directory to be searched opens none of its files.
    if (group.kind != Group::Kind::Listing) return {};
    return patternFiles(group.listing, group.directory, group.folded);
}

// A large directory's files after the first kGroupFiles, in groups of their own that name the
// pattern again; files keeps the first ones.
std::vector<GroupPointer> laterGroups(std::vector<File>& files, const std::vector<Bytes>& paths,
                                      const std::shared_ptr<const std::string>& root) {
    std::vector<GroupPointer> more;
    for (std::size_t from = kGroupFiles; from < files.size(); from += kGroupFiles) {
        auto rest = std::make_shared<Group>();
        rest->paths = paths;
        rest->root = root;
        rest->kind = Group::Kind::Later;
        const auto end = std::min(files.size(), from + kGroupFiles);
        rest->files.assign(std::make_move_iterator(files.begin() + from),
                           std::make_move_iterator(files.begin() + end));
        more.push_back(std::move(rest));
    }
    files.resize(std::min(files.size(), kGroupFiles));
    return more;
}

// The directories below a tree's directory that a list enters (attribute byte exactly 16: no
// hidden, system, read-only or linked one), in name order, each a group of the tree.
std::vector<GroupPointer> treeGroups(const Group& group) {
    const std::vector<const HostEntry*> found = enteredDirectories(group.listing, group.folded);
    std::vector<GroupPointer> below;
    below.reserve(found.size());
    for (const HostEntry* entry : found) {
        auto next = std::make_shared<Group>();
        next->kind = Group::Kind::Search;
        next->tree = true;
        next->root = group.root;
        next->directory.append(group.directory).append(entry->host()).append(1, '/');
        next->folded = group.folded;
        next->treeDirectory.append(group.treeDirectory).append(entry->name()).append(1, '\\');
        next->paths.push_back(next->treeDirectory + group.folded);
        below.push_back(std::move(next));
    }
    return below;
}

// A file too large to keep, read through for a look that marks blocks, piece by piece in the
// worker's room, each piece a whole number of blocks: no block spans two, so the pieces are
// marked as the whole file would be. Only a file it marks nothing in is taken (without bytes);
// at the first mark the rest is left to the program's open, which searches the file as ever.
void lookThrough(int fd, File& file, char* room, const InstalledLook& look) {
    const std::size_t block = look.look->blockSize();
    if (block == 0 || block > kReadAheadAtMost) return;
    const std::size_t piece = kReadAheadAtMost / block * block;
    const auto size = static_cast<std::size_t>(file.info.st_size);
    bool bears = false;  // an archive's signature, where the look asks
    for (std::size_t done = 0; done < size; done += piece) {
        const std::size_t n = std::min(piece, size - done);
        if (readAll(fd, room, n) != n) return;
        if (done == 0 && look.look->asksForArchives())
            bears = archiveSignature(room, n, nullptr, 0);
        look.look->look(room, n, file.looked.marks);
        if (!file.looked.marks.empty()) {
            file.looked = {};
            return;
        }
    }
    file.usable = true;
    file.looked.look = look.number;
    file.looked.size = size;
    file.looked.plain = look.look->asksForArchives() && !bears && !archiveSignatureAtEnd(fd, size);
}

// Opens the group's files and reads those that are small, each closed again at once. The look,
// when there is one, goes through the bytes of each file read, and only a file it marked something
// in keeps them, while the group's and the window's bytes allow: most files hold nothing wanted,
// and a scan of those needs only the look's word. A larger one is read through for the look
// alone (lookThrough). A file larger still, and one whose bytes find no room, is left to the
// program's own open. `at` is the group's directory (not open for a run of named files).
void openFilesIn(const Descriptor& at, Group& group, const InstalledLook& look,
                 Reservation& reserved) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const std::string& directory = group.directory;
    // Each file is read here first; the room is the worker's own, kept from file to file.
    thread_local std::unique_ptr<char[]> room;
    if (!room) room = std::make_unique_for_overwrite<char[]>(kReadAheadAtMost);
    for (File& file : group.files) {
        // The program may have opened it itself already.
        if (!file.step.claim()) continue;
        const bool inDirectory = at.open() && file.host.size() > directory.size() &&
                                 file.host.compare(0, directory.size(), directory) == 0;
        // Inside the group's drive only: a link out of it is not followed, and the program's own
        // open then meets it.
        const Descriptor fd(!group.root ? -1
                            : inDirectory
                                ? openInsideDriveAt(at.get(), *group.root, file.host,
                                                    file.host.c_str() + directory.size(), kFlags)
                                : openInsideDrive(*group.root, file.host, kFlags));
        const bool regular =
            fd.open() && fstat(fd.get(), &file.info) == 0 && S_ISREG(file.info.st_mode);
        // A larger file is only looked through, a small one read whole. Short of the length just
        // seen, the file changes under us: the open reads it itself.
        const bool large = regular && std::cmp_greater(file.info.st_size, kReadAheadAtMost);
        const auto size = static_cast<std::size_t>(file.info.st_size);
        if (large && look.look && look.look->asksForArchives() &&
            lookAtArchiveFile(fd.get(), size, look, group.reserved, file.looked)) {
            // A larger archive's members were walked and looked at here (members.h); one beyond
            // the bounds is left to the program.
            file.usable = file.looked.members != nullptr;
            if (file.usable) file.looked.look = look.number;
            file.looked.size = size;
        } else if (large && look.look && size <= kLookedAheadAtMost) {
            lookThrough(fd.get(), file, room.get(), look);
        } else if (regular && std::cmp_less_equal(file.info.st_size, kReadAheadAtMost) &&
                   readAll(fd.get(), room.get(), static_cast<std::size_t>(file.info.st_size)) ==
                       static_cast<std::size_t>(file.info.st_size)) {
            const auto read = static_cast<std::size_t>(file.info.st_size);
            file.usable = true;
            if (look.look) {
                look.look->look(room.get(), read, file.looked.marks);
                file.looked.look = look.number;
                file.looked.size = read;
                // Only where archives are searched inside: a plain file is passed by when nothing
                // is marked in it, and scanned as its bytes without a look for an archive when
                // something is.
                const bool archive =
                    look.look->asksForArchives() && archiveSignature(room.get(), read);
                file.looked.plain = look.look->asksForArchives() && !archive;
                // An archive's members are walked and looked at here too (members.h).
                if (archive) lookAtMembers(room.get(), read, look, reserved, file.looked);
            }
            if (!look.look || !file.looked.marks.empty()) {
                if (reserved.add(read, kGroupBytes, kWindowBytes)) {
                    file.bytes =
                        std::make_shared_for_overwrite<char[]>(std::max<std::size_t>(read, 1));
                    std::copy_n(room.get(), read, file.bytes.get());
                } else {
                    // No room for them.
                    file.usable = false;
                    file.looked = {};
                }
            }
        }
        file.step.publish();
    }
}

}  // namespace

void joinNames(Group& group) {
    group.files.resize(group.names.size());
    for (std::size_t i = 0; i < group.names.size(); ++i) {
        group.files[i].host.reserve(group.directory.size() + group.names[i].size());
        group.files[i].host += group.directory;
        group.files[i].host += group.names[i];
    }
    // The program may look for its files among them from now on.
    group.joined.store(true, std::memory_order_release);
}

std::vector<File> listDirectory(Group& group, std::vector<GroupPointer>& more) {
    std::vector<File> files = listPattern(group);
    // A large directory goes on in groups of its own, after this one, which other workers may
    // take up at once.
    if (group.kind == Group::Kind::Listing) more = laterGroups(files, group.paths, group.root);
    // A tree's directories below this one come next, before the program asks for them.
    if (group.tree) more = treeGroups(group);
    for (const GroupPointer& next : more) {
        next->epoch = group.epoch;
        next->spare = group.spare;
    }
    return files;
}

void openFiles(Group& group, const InstalledLook& look, std::atomic<std::size_t>& bytesHeld) {
    if (group.files.empty()) return;
    // The files of one directory are opened by their names in it: one walk of its path for the
    // group rather than one for each file. A kept directory's stat is taken from it too.
    const Descriptor at(openDirectory(group, O_PATH | O_DIRECTORY));
    if (group.kind == Group::Kind::Known && group.spare) {
        struct stat info;
        if (at.open() && fstat(at.get(), &info) == 0) group.directoryInfo = info;
        group.looked.store(true, std::memory_order_release);
    }
    group.reserved = Reservation(bytesHeld);
    openFilesIn(at, group, look, group.reserved);
}

void helpOpenFiles(Group& group, const InstalledLook& look, Reservation& reserved) {
    const Descriptor at(openDirectory(group, O_PATH | O_DIRECTORY));
    openFilesIn(at, group, look, reserved);
}

}  // namespace dos::detail
