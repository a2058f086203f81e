// Reading ahead: the next files the program expects to open, opened and read on worker threads.
// The program's thread decides everything it shows: a file is taken only by an open of the same
// host path; whatever a worker met besides an ordinary file read whole is left to the open
// itself, which then meets it as it would have without reading ahead. A pattern expected is
// listed by a worker too, so the files of the next directories are ready before the program has
// searched them.
//
// Work goes out in groups (a pattern's files, or a run of named files): the threads meet once per
// group, not once per file, since a small file takes less time to open and read than two threads
// take to hand it over; within a group a worker is on, each file done is published by itself,
// without a meeting (FileStep). A group owns what it holds (its share of the bytes, a listing) and
// lets go of it when nobody holds the group any more; a worker closes every descriptor it opened
// before it publishes what it read, and hands on bytes, never a descriptor. It is taken from only
// while its epoch, stamped when it was handed out, is the read-ahead's (what may make files stale
// moves that on).
#include "platform/pipeline/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/files/directory_cache.h"
#include "platform/files/drives.h"
#include "platform/files/handed_ahead.h"
#include "platform/files/host_io.h"
#include "platform/files/streams.h"
#include "platform/pipeline/freshness.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/planner.h"
#include "platform/pipeline/recycler.h"
#include "platform/pipeline/window.h"
#include "platform/text/dos_names.h"

namespace dos {
namespace detail {
namespace {

// A descriptor a worker opened: closed by that worker when it is done with the file or the listing.
// No descriptor leaves the thread that opened it, since each worker has a table of descriptors of
// its own (see startWorkerThread): the program's thread is handed what was read, never a number.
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

// The look installed, with its number (counted from 1).
struct InstalledLook {
    std::shared_ptr<const FileLook> look;
    std::uint64_t number = 0;
};

struct ReadAhead {
    Lock lock;
    Change work;
    Change done;
    Window window;  // the lock held
    Recycler recycler;
    int programWaits = 0;         // the program's thread asleep on done (0 or 1)
    int idle = 0;                 // workers waiting for a group
    int working = 0;              // workers on a group or a side job
    void (*sideJob)() = nullptr;  // posted, not yet begun (dos::postWork)
    bool stopped = false;         // the program ends: no group is begun any more
    InstalledLook look;           // for the files read from now on

    // The program's thread only.
    Freshness freshness;
    int workers = 0;
    bool fewDescriptors = false;    // too few for reading ahead: the workers take side jobs only
    bool threadsExhausted = false;  // no more threads can be started
    bool descriptorsLooked = false;
    Planner planner;
    GroupPointer current;    // the group being taken from
    std::size_t cursor = 0;  // its next file
    dos::testing::TakenAhead taken;
    // An expected open or directory read that no worker has begun waits for one rather than
    // being done here (tests only: what they count then does not hang on the machine's load).
    bool takesWait = false;

    // Workers that failed (short of memory) and stopped; changed under the lock, looked at without
    // it too, by a program about to wait.
    std::atomic<int> lost = 0;
    // Tests: the next so many groups a worker takes up fail as if memory were short.
    std::atomic<int> failing = 0;

    // Whether a worker may still take up the groups queued; the program's thread, the lock held.
    bool workersLeft() const { return lost.load() < workers; }
};

ReadAhead& ahead() {
    static ReadAhead* r = new ReadAhead;  // never destroyed: workers wait on it until the end
    return *r;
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
    Descriptor fd(::open(group.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.open()) return {};
    // A directory to be searched is a tree's: the lister wants its directories' attribute bytes.
    struct stat info {};
    HostEntries entries;
    if (fstat(fd.get(), &info) != 0 ||
        !readEntries(fd.get(), entries, group.kind == Group::Kind::Search)) {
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
std::vector<GroupPointer> laterGroups(std::vector<File>& files, const std::vector<Bytes>& paths) {
    std::vector<GroupPointer> more;
    for (std::size_t from = kGroupFiles; from < files.size(); from += kGroupFiles) {
        auto rest = std::make_shared<Group>();
        rest->paths = paths;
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
    for (std::size_t done = 0; done < size; done += piece) {
        const std::size_t n = std::min(piece, size - done);
        if (readAll(fd, room, n) != n) return;
        look.look->look(room, n, file.looked.marks);
        if (!file.looked.marks.empty()) {
            file.looked = {};
            return;
        }
    }
    file.usable = true;
    file.looked.look = look.number;
    file.looked.size = size;
}

// Opens the group's files and reads those that are small, each closed again at once. The look,
// when there is one, goes through the bytes of each file read, and only a file it marked something
// in keeps them, while the group's and the window's bytes allow: most files hold nothing wanted,
// and a scan of those needs only the look's word. A larger one is read through for the look
// alone (lookThrough). A file larger still, and one whose bytes find no room, is left to the
// program's own open. `at` is the group's directory (not open for a run of named files).
void openFiles(ReadAhead& r, Group& group, const InstalledLook& look, const Descriptor& at) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const std::string& directory = group.directory;
    // Each file is read here first; the room is the worker's own, kept from file to file.
    thread_local std::unique_ptr<char[]> room;
    if (!room) room = std::make_unique_for_overwrite<char[]>(kReadAheadAtMost);
    group.reserved = Reservation(r.window.bytesHeld());
    for (File& file : group.files) {
        // The program may have opened it itself already.
        if (!file.step.claim()) continue;
        const bool inDirectory = at.open() && file.host.size() > directory.size() &&
                                 file.host.compare(0, directory.size(), directory) == 0;
        const Descriptor fd(inDirectory
                                ? ::openat(at.get(), file.host.c_str() + directory.size(), kFlags)
                                : ::open(file.host.c_str(), kFlags));
        const bool regular =
            fd.open() && fstat(fd.get(), &file.info) == 0 && S_ISREG(file.info.st_mode);
        // A larger file is only looked through, a small one read whole. Short of the length just
        // seen, the file changes under us: the open reads it itself.
        if (regular && look.look && std::cmp_greater(file.info.st_size, kReadAheadAtMost) &&
            std::cmp_less_equal(file.info.st_size, kLookedAheadAtMost)) {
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
            }
            if (!look.look || !file.looked.marks.empty()) {
                if (group.reserved.add(read, kGroupBytes, kWindowBytes)) {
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

// The first group within the workers' reach that none has begun; the lock is held.
GroupPointer nextGroup(ReadAhead& r) {
    if (r.stopped) return nullptr;
    return r.window.next();
}

void wake(ReadAhead& r, std::size_t workers) {
    for (std::size_t i = 0; i < workers; ++i) r.work.notifyOne();
}

// Wakes every idle worker to look for groups again; the lock is held.
void nudgeWorkers(ReadAhead& r) {
    r.window.nudge();
    r.work.notifyAll();
}

bool runGroup(ReadAhead& r, const GroupPointer& group, std::unique_lock<Lock>& guard);

// Whether the program's thread does queued work itself while it waits, as a worker would: only
// where no processor is to spare for a look before sleeping. There (two processors: one worker)
// the workers list and read more than the program's thread takes, which would otherwise sleep
// through most of a tree; on more, it is the busier one, and its waits are short.
bool programHelps(const ReadAhead& r) {
    return !spinningPays() && !r.takesWait && r.workersLeft();
}

// Waits until ready() holds, which a worker makes so; the lock is held. A worker on a group is
// usually done within microseconds.
template <typename Ready>
void await(ReadAhead& r, std::unique_lock<Lock>& guard, Ready ready) {
    while (!ready() && programHelps(r)) {
        const GroupPointer group = nextGroup(r);
        if (!group || !runGroup(r, group, guard)) break;
    }
    awaitReady(guard, r.done, &r.programWaits, ready);
}

// A worker's work on a group it has taken up: its directory listed, its files opened and read.
// Called and left with the lock not held (an exception may leave it held).
void workOn(ReadAhead& r, const GroupPointer& group, std::unique_lock<Lock>& guard,
            const InstalledLook& look) {
    if (r.failing.load(std::memory_order_relaxed) > 0 && r.failing.fetch_sub(1) > 0) {
        throw std::bad_alloc();
    }
    if (!group->names.empty()) {
        group->files.resize(group->names.size());
        for (std::size_t i = 0; i < group->names.size(); ++i) {
            group->files[i].host.reserve(group->directory.size() + group->names[i].size());
            group->files[i].host += group->directory;
            group->files[i].host += group->names[i];
        }
        // The program may look for its files among them from now on.
        group->joined.store(true, std::memory_order_release);
    }
    std::vector<GroupPointer> more;
    if (group->lists()) {
        std::vector<File> files = listPattern(*group);
        // A large directory goes on in groups of its own, after this one, which other workers
        // may take up at once.
        if (group->kind == Group::Kind::Listing) more = laterGroups(files, group->paths);
        // A tree's directories below this one come next, before the program asks for them.
        if (group->tree) more = treeGroups(*group);
        for (const GroupPointer& next : more) {
            next->epoch = group->epoch;
            next->spare = group->spare;
        }
        guard.lock();
        // The program looks for its files among them from now on.
        if (group->kind == Group::Kind::Listing) group->files = std::move(files);
        group->listed = true;
        const std::size_t wakes = r.window.insertBehind(group, more, r.idle);
        // The program may be waiting to read the directory itself.
        const bool waiting = r.programWaits > 0;
        guard.unlock();
        if (waiting) r.done.notifyAll();
        wake(r, wakes);
    }
    if (group->files.empty()) return;
    // The files of one directory are opened by their names in it: one walk of its path for the
    // group rather than one for each file. A kept directory's stat is taken from it too.
    const Descriptor at(group->directory.empty()
                            ? -1
                            : ::open(group->directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (group->kind == Group::Kind::Known && group->spare) {
        struct stat info;
        if (at.open() && fstat(at.get(), &info) == 0) group->directoryInfo = info;
        group->looked.store(true, std::memory_order_release);
    }
    openFiles(r, *group, look, at);
}

// Works on a group taken up, as a worker does (the program's thread too, while it waits); the
// lock is held on entry and on return. False when the work failed: short of memory, most likely.
// What the group holds then goes back, and the program does its files and its directory itself,
// as for any a worker could not do.
bool runGroup(ReadAhead& r, const GroupPointer& group, std::unique_lock<Lock>& guard) {
    group->stage = Group::Stage::Working;
    ++r.working;
    const InstalledLook look = r.look;
    // More queued behind it and nobody awake to take it up: the next worker is woken here.
    const bool wakeNext = r.idle > 0 && nextGroup(r) != nullptr;
    guard.unlock();
    if (wakeNext) r.work.notifyOne();
    bool failed = false;
    try {
        workOn(r, group, guard, look);
    } catch (...) {
        failed = true;
    }
    if (!guard.owns_lock()) guard.lock();
    if (failed) group->passWork();
    group->stage = Group::Stage::Done;
    --r.working;
    return !failed;
}

void workerBody() {
    ReadAhead& r = ahead();
    std::unique_lock<Lock> guard(r.lock);
    Recycler::Hands hands;
    for (;;) {
        if (r.recycler.released()) r.recycler.remake(guard, hands);
        if (r.sideJob != nullptr && !r.stopped) {
            // The program's thread may be about to wait for it: before any group.
            void (*job)() = std::exchange(r.sideJob, nullptr);
            ++r.working;
            guard.unlock();
            job();
            guard.lock();
            --r.working;
            if (r.stopped) {
                guard.unlock();
                r.done.notifyAll();
                guard.lock();
            }
            continue;
        }
        GroupPointer group = nextGroup(r);
        if (!group) {
            // Until more is offered, which is often within microseconds.
            const unsigned seen = r.window.offers();
            awaitReady(guard, r.work, &r.idle, [&] { return r.window.offers() != seen; });
            continue;
        }
        const bool failed = !runGroup(r, group, guard);
        if (failed) ++r.lost;
        if (r.programWaits > 0 || r.stopped || failed) {
            guard.unlock();
            r.done.notifyAll();
            if (failed) return;  // this worker takes no more
            guard.lock();
        }
    }
}

// Descriptors the read-ahead was once let hold at once, kept as the limit it asks for: a worker
// now holds three at most (a directory, its path and a file), in a table of its own where the
// host allows one; under a lower limit the program's own opens could fail for want of them, and
// nothing is read ahead.
constexpr rlim_t kDescriptorsWanted =
    4 * (kGroupFiles + 1) * kGroupsAhead + 2 * kGroupFiles * kGroupsAhead;

// At least `wanted` worker threads, as far as the program may start them (all of them once it
// reads ahead: one for side jobs alone, since idle threads that look for work cost the busy ones).
bool haveThreads(ReadAhead& r, int wanted) {
    // One pool for all the program's work beside it: the files read ahead and the scan's second
    // halves (side jobs) share every thread the program may start.
    wanted = std::min(wanted, workerThreadsAllowed());
    while (r.workers < wanted && !r.threadsExhausted) {
        if (startWorkerThread(workerBody)) {
            ++r.workers;
        } else {
            r.threadsExhausted = true;
        }
    }
    return r.workers > 0;
}

// The limit on open files as the program found it, when the read-ahead raised it.
std::optional<struct rlimit> limitFound;

// Whether the limit on open files leaves the read-ahead its descriptors. A soft limit below them
// is raised as far as the hard one lets it: the usual soft limit (1024) is kept low for programs
// that wait on descriptors with select(2), which this one never calls.
bool enoughDescriptors() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= kDescriptorsWanted) {
        return true;
    }
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kDescriptorsWanted) return false;
    struct rlimit raised = limit;
    raised.rlim_cur = kDescriptorsWanted;
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return false;
    limitFound = limit;
    return true;
}

}  // namespace

void giveBackOpenFilesLimit() {
    if (limitFound) setrlimit(RLIMIT_NOFILE, &*limitFound);
}

namespace {

bool haveWorkers(ReadAhead& r) {
    if (!r.descriptorsLooked) {
        r.descriptorsLooked = true;
        r.fewDescriptors = !enoughDescriptors();
    }
    if (r.fewDescriptors) return false;
    return haveThreads(r, workerThreadsAllowed());
}

// Hands out expected entries while the workers' reach has room; the lock is not held.
void topUp(ReadAhead& r) {
    if (!r.planner.pending()) return;
    std::unique_lock<Lock> guard(r.lock);
    if (!r.window.roomAhead()) return;
    // Every worker failed: the program does all itself, as without workers.
    if (r.workers > 0 && !r.workersLeft()) return;
    const std::size_t room = r.window.room();
    r.recycler.takeReusable(room);
    guard.unlock();
    if (!haveWorkers(r)) return;
    std::vector<GroupPointer> fresh = r.planner.plan(room, r.recycler);
    if (fresh.empty()) return;
    for (const GroupPointer& group : fresh) {
        group->epoch = r.freshness.epoch();
        group->spare = r.workers > 1;
    }
    guard.lock();
    const std::size_t wakes = r.window.append(fresh, r.idle);
    guard.unlock();
    wake(r, wakes);
}

// Lets go of the groups of the window that are no longer valid; the lock is held.
void dropStale(ReadAhead& r) {
    r.window.dropStale(r.freshness, r.recycler, r.workersLeft());
}

// Lets go of the group being taken from.
void dropCurrent(ReadAhead& r) {
    if (r.current) r.recycler.retire(std::move(r.current));
    r.current = nullptr;
    r.cursor = 0;
}

// Lets go of everything handed out and expected; the bytes the streams hold from it go too.
void forgetAhead(ReadAhead& r) {
    dropBytesAhead();
    r.planner.clear();
    r.current = nullptr;
    r.cursor = 0;
    r.recycler.forgetRetiring();
    std::vector<GroupPointer> released;
    {
        std::lock_guard<Lock> guard(r.lock);
        r.window.clear();
        released = r.recycler.takeReleased();
    }
}

// Whether a worker has done the file: one no worker has begun is the program's from now on (the
// worker passes it by: opening it here is as quick as waiting), one a worker is on is waited for.
bool workedOn(ReadAhead& r, const Group& group, File& file) {
    // Tests wait for the worker instead: what they count then does not hang on the machine's load.
    if (!r.takesWait && file.step.takeOver()) return false;
    auto begun = [&] {
        const FileStep::Step step = file.step.now();
        return step != FileStep::Pending && step != FileStep::Working;
    };
    if (!begun()) {
        std::unique_lock<Lock> guard(r.lock);
        await(r, guard, [&] { return begun() || group.stage == Group::Stage::Done; });
    }
    return file.step.now() == FileStep::Ready;
}

// The file of the current group for the host path, from the cursor on; the ones before it are
// not opened after all (they go with the group).
std::optional<OpenedAhead> takeFromCurrent(ReadAhead& r, const std::string& hostPath) {
    std::vector<File>& files = r.current->files;
    // A group of names is searched by them: they are this thread's own, where the paths its
    // worker joined are not yet in this processor's cache.
    const NameList& names = r.current->names;
    const std::string& directory = r.current->directory;
    const bool byName = names.size() == files.size() && hostPath.size() > directory.size() &&
                        hostPath.compare(0, directory.size(), directory) == 0;
    if (!names.empty() && !byName) return std::nullopt;
    const std::string_view name = std::string_view(hostPath).substr(byName ? directory.size() : 0);
    for (std::size_t i = r.cursor; i < files.size(); ++i) {
        if (byName ? names[i] != name : files[i].host != hostPath) continue;
        // A worker still on the group need not open those.
        for (std::size_t k = r.cursor; k < i; ++k) files[k].step.takeOver();
        r.cursor = i + 1;
        File& file = files[i];
        if (!workedOn(r, *r.current, file) || !r.freshness.takeable(file)) return std::nullopt;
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

}  // namespace

int processorsAllowed() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(1, CPU_COUNT(&mask));
    // A mask wider than cpu_set_t holds (over 1024 processors): the machine's count will do.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int workerThreadsFor(const char* setting, int processors) {
    if (setting != nullptr && *setting != '\0') {
        char* end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (*end == '\0' && n >= 0) return static_cast<int>(std::min(n, 64L));
    }
    return std::clamp(processors - 1, 0, kDefaultThreads);
}

int workerThreadsAllowed() {
    static const int allowed = workerThreadsFor(std::getenv("SIFTER_THREADS"), processorsAllowed());
    return allowed;
}

namespace {

std::optional<OpenedAhead> takeOpened(ReadAhead& r, const std::string& hostPath) {
    if (r.current && r.freshness.valid(*r.current)) {
        const std::size_t cursor = r.cursor;
        if (auto opened = takeFromCurrent(r, hostPath)) return opened;
        // Taken and found unusable, or not one of the group's at all.
        if (r.cursor != cursor) return std::nullopt;
    }
    dropCurrent(r);
    std::size_t wakes = 0;
    bool room = false;
    {
        std::unique_lock<Lock> guard(r.lock);
        dropStale(r);
        const std::deque<GroupPointer>& groups = r.window.groups();
        auto match = std::find_if(groups.begin(), groups.end(), [&](const GroupPointer& group) {
            return group->mayHold(hostPath);
        });
        if (match == groups.end()) {
            r.recycler.handOverRetiring(r.workersLeft());
            return std::nullopt;
        }
        GroupPointer group = *match;
        // The entries expected before it are not opened after all.
        const bool hadMore = r.window.size() > kGroupsAhead;
        const auto gone = static_cast<std::size_t>(match - groups.begin()) + 1;
        r.window.letGoOf(0, gone - 1, r.recycler, r.workersLeft());
        if (r.takesWait && group->stage == Group::Stage::Queued && r.workersLeft()) {
            // First in the window now, within the workers' reach.
            nudgeWorkers(r);
            await(r, guard,
                  [&] { return group->stage != Group::Stage::Queued || !r.workersLeft(); });
        }
        r.window.remove(group);
        // Groups beyond the workers' reach come into it.
        if (hadMore) wakes = r.window.movedOn(gone, r.idle);
        // A group no worker got to yet is let go of: its opens are as quickly made here. One a
        // worker is on is taken from file by file, as its files are done; a pattern's files are
        // known once its directory is listed, a kept directory's once its names are joined.
        if (group->stage != Group::Stage::Queued) {
            if (group->lists()) {
                await(r, guard, [&] { return group->listed.load(); });
            } else if (!group->names.empty()) {
                await(r, guard,
                      [&] { return group->joined.load() || group->stage == Group::Stage::Done; });
            }
            r.current = std::move(group);
            r.cursor = 0;
        }
        r.recycler.handOverRetiring(r.workersLeft());
        // Only the program's thread takes groups out of the window: while it holds more than
        // half the reach, topUp hands out nothing, and need not take the lock to see so.
        room = r.window.roomAhead();
    }
    wake(r, wakes);
    if (room) topUp(r);
    if (!r.current) return std::nullopt;
    auto opened = takeFromCurrent(r, hostPath);
    if (r.cursor >= r.current->files.size()) dropCurrent(r);
    return opened;
}

std::optional<ListedAhead> takeListed(ReadAhead& r, const std::string& directory) {
    std::unique_lock<Lock> guard(r.lock);
    dropStale(r);
    // A tree's directories are looked for in all its queue: those before the one asked for were
    // passed by (read by the program some other way), and the program waits for a worker rather
    // than reading the directory itself, since only a worker's read queues what lies below it.
    const std::size_t reach =
        r.planner.tree() ? r.window.size() : std::min(r.window.size(), kGroupsAhead);
    for (std::size_t i = 0; i < reach; ++i) {
        Group& group = *r.window.groups()[i];
        if (!group.lists() ||
            (group.stage == Group::Stage::Queued && !(r.takesWait && r.workersLeft()) &&
             !group.tree) ||
            std::string_view(group.directory).substr(0, group.directory.size() - 1) != directory) {
            continue;
        }
        // Groups beyond the workers' reach come into it once this one and those before it go.
        const bool hadMore = r.window.size() > Window::reachOf(group);
        if (group.kind == Group::Kind::Search && i > 0) {
            // Passed by: the directories expected before it, which were not searched.
            r.window.letGoOf(0, i, r.recycler, r.workersLeft());
            i = 0;
        }
        if (group.stage == Group::Stage::Queued) nudgeWorkers(r);
        await(r, guard, [&] {
            return group.listed || group.stage == Group::Stage::Done || !r.workersLeft();
        });
        std::optional<ListedAhead> listed;
        if (group.listingRead) {
            listed.emplace();
            listed->info = group.listedInfo;
            listed->entries = std::move(group.listing);
            group.listing.clear();
        }
        std::size_t wakes = 0;
        if (group.kind == Group::Kind::Search) {
            const std::deque<GroupPointer>& groups = r.window.groups();
            const auto at = static_cast<std::size_t>(
                std::find_if(groups.begin(), groups.end(),
                             [&](const GroupPointer& held) { return held.get() == &group; }) -
                groups.begin());
            r.window.letGoOf(at, at + 1, r.recycler, r.workersLeft());
            if (hadMore) wakes = r.window.movedOn(1, r.idle);
        }
        r.recycler.handOverRetiring(r.workersLeft());
        guard.unlock();
        wake(r, wakes);
        return listed;
    }
    return std::nullopt;
}

std::string expectedHostOf(const Bytes& path) {
    ReadAhead& r = ahead();
    if (r.current && r.freshness.valid(*r.current)) {
        const Group& group = *r.current;
        if (group.kind != Group::Kind::Run || r.cursor >= group.paths.size() ||
            group.paths[r.cursor] != path) {
            return {};
        }
        return group.files[r.cursor].host;
    }
    // A run's names and host paths stay as they were handed out; workers change only the rest.
    std::lock_guard<Lock> guard(r.lock);
    dropStale(r);
    if (r.window.empty()) return {};
    const Group& group = *r.window.groups().front();
    if (group.kind != Group::Kind::Run || group.paths.empty() || group.paths.front() != path) {
        return {};
    }
    return group.files.front().host;
}

std::optional<struct stat> statOpened(const std::string& hostPath) {
    ReadAhead& r = ahead();
    auto ready = [&](const File& file) -> std::optional<struct stat> {
        if (file.step.now() != FileStep::Ready || !r.freshness.takeable(file)) return std::nullopt;
        return file.info;
    };
    if (r.current && r.freshness.valid(*r.current)) {
        const std::vector<File>& files = r.current->files;
        for (std::size_t i = r.cursor; i < files.size(); ++i) {
            if (files[i].host == hostPath) return ready(files[i]);
        }
    }
    std::lock_guard<Lock> guard(r.lock);
    dropStale(r);
    const std::size_t reach = std::min(r.window.size(), kGroupsAhead);
    for (std::size_t i = 0; i < reach; ++i) {
        // A group's files are the workers' until it is done.
        const Group& group = *r.window.groups()[i];
        if (group.stage != Group::Stage::Done || !group.mayHold(hostPath)) continue;
        for (const File& file : group.files) {
            if (file.host == hostPath) return ready(file);
        }
    }
    return std::nullopt;
}

std::optional<struct stat> statListed(const std::string& directory) {
    ReadAhead& r = ahead();
    std::lock_guard<Lock> guard(r.lock);
    dropStale(r);
    const std::size_t reach = std::min(r.window.size(), kGroupsAhead);
    for (std::size_t i = 0; i < reach; ++i) {
        const Group& group = *r.window.groups()[i];
        if (group.kind != Group::Kind::Known || !group.looked.load(std::memory_order_acquire) ||
            !group.directoryInfo || group.directory.size() != directory.size() + 1 ||
            group.directory.compare(0, directory.size(), directory) != 0) {
            continue;
        }
        return group.directoryInfo;
    }
    return std::nullopt;
}

std::optional<OpenedAhead> takeOpenedCounted(const std::string& hostPath) {
    ReadAhead& r = ahead();
    std::optional<OpenedAhead> opened = takeOpened(r, hostPath);
    if (opened) ++r.taken.files;
    if (opened && opened->looked.look != 0) ++r.taken.looked;
    if (opened && opened->read && !opened->bytes) ++r.taken.bytesLeftOut;
    return opened;
}

std::optional<ListedAhead> takeListedCounted(const std::string& directory) {
    ReadAhead& r = ahead();
    std::optional<ListedAhead> listed = takeListed(r, directory);
    if (listed) ++r.taken.listings;
    return listed;
}

void passedBy() {
    ++ahead().taken.passedBy;
}

void writtenFile(const struct stat& info) {
    // What was done ahead before goes at the next take.
    ahead().freshness.noteWritten(info);
}

// What the files take, as they reach it (files/handed_ahead.h).
class Handed final : public HandedAhead {
  public:
    std::uint64_t installedLook() override {
        // Installed by the program's thread, and asked by it.
        return ahead().look.number;
    }
    std::optional<OpenedAhead> takeOpened(const std::string& hostPath) override {
        return takeOpenedCounted(hostPath);
    }
    std::optional<struct stat> statOpened(const std::string& hostPath) override {
        return detail::statOpened(hostPath);
    }
    std::optional<struct stat> statListed(const std::string& directory) override {
        return detail::statListed(directory);
    }
    std::string expectedHost(const Bytes& path) override { return expectedHostOf(path); }
    std::optional<ListedAhead> takeListed(const std::string& directory) override {
        return takeListedCounted(directory);
    }
    void passedBy() override { detail::passedBy(); }
    void writtenFile(const struct stat& info) override { detail::writtenFile(info); }
};

}  // namespace

void installReadAhead() {
    static Handed handed;
    installHandedAhead(&handed);
}

void restartReadAhead() {
    ReadAhead& r = ahead();
    r.freshness.moveOn();
    // At once: the program may wait long for a key, or be short of memory.
    forgetAhead(r);
}

void stopReadAhead() {
    restartReadAhead();
    ReadAhead& r = ahead();
    std::unique_lock<Lock> guard(r.lock);
    r.stopped = true;
    // A worker held up by the host (a file on a mount that does not answer) must not keep the
    // program from ending: it is inside a system call, touching nothing that goes.
    r.done.waitAtMost(guard, std::chrono::milliseconds(500), [&] { return r.working == 0; });
}

struct ReadAheadAside::Kept {
    Planner::Hints hints;
    GroupPointer current;
    std::size_t cursor = 0;
    std::deque<GroupPointer> window;
    dos::testing::TakenAhead taken;
};

ReadAheadAside::ReadAheadAside() : kept(std::make_unique<Kept>()) {
    ReadAhead& r = ahead();
    kept->hints = r.planner.setAside();
    kept->current = std::exchange(r.current, nullptr);
    kept->cursor = std::exchange(r.cursor, 0);
    kept->taken = r.taken;
    std::lock_guard<Lock> guard(r.lock);
    kept->window = r.window.takeAll();
}

ReadAheadAside::~ReadAheadAside() {
    ReadAhead& r = ahead();
    forgetAhead(r);
    r.planner.putBack(std::move(kept->hints));
    r.current = std::move(kept->current);
    r.cursor = kept->cursor;
    // Unless that program waited for a key or opened a file for writing meanwhile.
    if (r.current && !r.freshness.valid(*r.current)) dropCurrent(r);
    r.taken = kept->taken;
    {
        std::lock_guard<Lock> guard(r.lock);
        r.window.putBack(std::move(kept->window));
        dropStale(r);
        // Groups queued before may be taken up again.
        nudgeWorkers(r);
    }
    topUp(r);
}

void resetReadAhead() {
    restartReadAhead();
    ReadAhead& r = ahead();
    r.freshness.forgetWritten();
    r.taken = {};
    r.takesWait = false;
    r.failing = 0;
    // The limit on open files is looked at again.
    r.descriptorsLooked = false;
    {
        std::lock_guard<Lock> guard(r.lock);
        r.stopped = false;
        r.sideJob = nullptr;
    }
}

}  // namespace detail

std::uint64_t installFileLook(std::shared_ptr<const FileLook> look) {
    static std::uint64_t installed = 0;
    detail::ReadAhead& r = detail::ahead();
    std::lock_guard<Lock> guard(r.lock);
    r.look = {std::move(look), ++installed};
    return r.look.number;
}

namespace {

void expect(std::vector<Bytes> paths, bool listOnly) {
    detail::ReadAhead& r = detail::ahead();
    if (r.planner.listOnly() != listOnly || r.planner.tree()) {
        detail::forgetAhead(r);
        r.planner.setMode(listOnly, false);
    }
    // Entries still expected in the same order keep what is done for them: the rest of the run
    // being taken from, then the groups handed out.
    if (r.current && !r.freshness.valid(*r.current)) detail::dropCurrent(r);
    std::size_t kept = 0;
    if (r.current && r.current->kind == detail::Group::Kind::Run) {
        const auto& named = r.current->paths;
        for (std::size_t i = r.cursor; i < named.size() && kept < paths.size(); ++i) {
            if (named[i] != paths[kept]) break;
            ++kept;
        }
    }
    {
        std::lock_guard<Lock> guard(r.lock);
        detail::dropStale(r);
        std::size_t at = 0;
        for (; at < r.window.size(); ++at) {
            const detail::Group& group = *r.window.groups()[at];
            if (group.kind == detail::Group::Kind::Later) continue;
            if (kept + group.paths.size() > paths.size() ||
                !std::equal(group.paths.begin(), group.paths.end(), paths.begin() + kept)) {
                break;
            }
            kept += group.paths.size();
        }
        r.window.keepFirst(at);
    }
    paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(kept));
    r.planner.expect(std::move(paths));
    detail::topUp(r);
}

}  // namespace

bool postWork(void (*job)()) {
    detail::ReadAhead& r = detail::ahead();
    if (!detail::haveThreads(r, 1) || !r.workersLeft()) return false;
    {
        std::lock_guard<Lock> guard(r.lock);
        if (r.stopped) return false;
        r.sideJob = job;
        r.window.nudge();
    }
    r.work.notifyOne();
    return true;
}

void expectReads(std::vector<Bytes> paths) {
    expect(std::move(paths), false);
}

void expectSearches(std::vector<Bytes> patterns) {
    expect(std::move(patterns), true);
}

void expectTreeSearches(const Bytes& pattern) {
    detail::ReadAhead& r = detail::ahead();
    detail::forgetAhead(r);
    r.planner.setMode(true, true);
    std::string host;
    Bytes folded;
    // Its first directory kept from before would be taken as kept, and its worker's read, which
    // queues the rest, never taken: it is read once more.
    if (detail::resolve(pattern, &host, &folded) && !folded.empty()) detail::forgetDirectory(host);
    r.planner.expect({pattern});
    detail::topUp(r);
}

testing::TakenAhead testing::takenAhead() {
    return detail::ahead().taken;
}

void testing::waitForReadAhead() {
    detail::ahead().takesWait = true;
}

void testing::failReadAheadWork(int groups) {
    detail::ahead().failing = groups;
}

}  // namespace dos
