// The group: the unit of work the program's thread hands out and the workers take up (a pattern's
// files, or a run of named files), with its files and what a worker made of them.
//
// The threads meet once per group, not once per file: a small file takes less time to open and
// read than two threads take to hand it over. Within a group a worker is on, each file done is
// published by itself, without a meeting (FileStep): the worker claims each file before it opens
// it and publishes it once read, looked at and closed; the program takes a file published at once,
// waits for one claimed, and opens one no worker has claimed itself (the worker then passes it by).
// A group holds at most kGroupFiles files: a tree's directory is usually one group, and each group
// costs the program's thread its making and its taking.
//
// A group owns what its worker made and gives it back in its destructor: its share of the
// window's bytes (Reservation), its listing, its files' bytes. It goes when nobody holds it any
// more (the window, the group being taken from, a worker still on it, a caller's read-ahead set
// aside), on whichever thread lets go of it last; the recycler (recycler.h) sees to it that this
// is seldom the program's thread.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/files/host_entries.h"

namespace dos::detail {

// Bounds: files in one group (small groups let several workers share a large directory, and each
// group costs the program's thread its making and its taking: a directory of a tree usually
// fits one), bytes one group reads, bytes all groups hold, groups the workers may work on ahead of
// the program (window.h). Open descriptors stay under kGroupFiles x kGroupsAhead (budget.h).
constexpr std::size_t kGroupFiles = 16;
constexpr std::size_t kGroupBytes = 1024 * 1024;
constexpr std::size_t kWindowBytes = 8 * 1024 * 1024;
constexpr std::size_t kGroupsAhead = 16;
// Workers on one group at most: the one that took it up and those that help it with its files
// when there is no group left to take up (a group of large files, which the program's thread
// would otherwise come to before its one worker).
constexpr int kWorkersOnAGroup = 3;
// A tree's directories are listed further ahead when they keep no descriptor (more than one
// worker): each is a few names, and the program takes them one after the other as fast as the
// workers list them.
constexpr std::size_t kTreeGroupsAhead = 64;
// Directories of a tree queued at most (each a few names until a worker lists it).
constexpr std::size_t kTreeQueued = 64 * 1024;

// A share of the window's bytes (Window::bytesHeld), given back when its owner lets it go.
class Reservation {
  public:
    Reservation() = default;
    explicit Reservation(std::atomic<std::size_t>& held) : held_(&held) {}
    Reservation(Reservation&& other) noexcept
        : held_(other.held_), bytes_(std::exchange(other.bytes_, 0)) {}
    Reservation& operator=(Reservation&& other) noexcept {
        if (this != &other) {
            giveBack(bytes_);
            held_ = other.held_;
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() { giveBack(bytes_); }

    // Reserves n bytes more when this share stays within `most` and all shares within `window`.
    bool add(std::size_t n, std::size_t most, std::size_t window) {
        if (bytes_ + n > most) return false;
        std::size_t before = held_->load();
        do {
            if (before + n > window) return false;
        } while (!held_->compare_exchange_weak(before, before + n));
        bytes_ += n;
        return true;
    }

  private:
    void giveBack(std::size_t bytes) noexcept {
        if (bytes == 0) return;
        *held_ -= bytes;
        bytes_ -= bytes;
    }
    std::atomic<std::size_t>* held_ = nullptr;
    std::size_t bytes_ = 0;
};

// How far a file of a group a worker is on has come. A worker claims each file before it opens
// it and publishes it once done; the program takes over a file no worker has claimed (it opens it
// itself, and the worker passes it by), waits for one being done, and takes one published.
class FileStep {
  public:
    enum Step : std::uint8_t {
        Pending,  // nobody has begun it
        Working,  // a worker is on it
        Ready,    // done: what the worker made of it is the program's to look at
        Passed,   // the program does it itself (taken over, or the worker failed)
    };

    FileStep() = default;
    // Files move only before their group is handed out or listed, when nobody else sees them.
    FileStep(FileStep&& other) noexcept : step_(other.step_.load(std::memory_order_relaxed)) {}
    FileStep& operator=(FileStep&& other) noexcept {
        step_.store(other.step_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    // The worker's: whether it may do the file, which the program has not taken over.
    bool claim() { return from(Pending, Working); }
    // The worker's: what it made of the file is done, and the program's from now on.
    void publish() {
        Step working = Working;
        step_.compare_exchange_strong(working, Ready, std::memory_order_acq_rel);
    }
    // The program's: whether it takes the file over, no worker having begun it.
    bool takeOver() { return from(Pending, Passed); }
    // A worker that failed passes every file it has not published.
    void pass() {
        if (step_.load(std::memory_order_relaxed) != Ready) {
            step_.store(Passed, std::memory_order_release);
        }
    }
    // What a worker made of it may be looked at once this is Ready.
    Step now() const { return step_.load(std::memory_order_acquire); }

  private:
    bool from(Step before, Step after) {
        return step_.compare_exchange_strong(before, after, std::memory_order_acq_rel);
    }
    std::atomic<Step> step_ = Pending;
};

struct File {
    std::string host;  // host path
    FileStep step;     // the fields below are the worker's until it is Ready
    struct stat info {};
    // Its bytes, unless the look marked nothing in them: a scan then wants none of them.
    std::shared_ptr<char[]> bytes;
    // An ordinary file small enough to be read ahead, read whole (and then closed by its worker).
    bool usable = false;
    FileLooked looked;  // what the look marked in its bytes
};

// Names in one text, each from the end of the one before: a group's names cost the thread that
// makes them two allocations, not one each, and the thread that lets go of the group as few
// frees (a free of another thread's memory takes its allocator's lock, which the other thread
// then waits for).
class NameList {
  public:
    void reserve(std::size_t names, std::size_t bytes) {
        ends_.reserve(names);
        text_.reserve(bytes);
    }
    void add(std::string_view name) {
        text_.append(name);
        ends_.push_back(text_.size());
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(from, ends_[i] - from);
    }
    void clear() {
        text_.clear();
        ends_.clear();
    }
    bool contains(std::string_view name) const;

  private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

// What a worker made for a group, and everything it holds goes with it: the group goes when its
// last owner lets it go (the window, the program's current group, a worker still on it, a
// ReadAheadAside), on whichever thread that is.
struct Group {
    enum class Kind {
        Run,      // named files
        Listing,  // a pattern: the worker lists its directory, then opens its first files
        Search,   // a directory to be searched: the worker lists it, and opens nothing
        Known,    // a pattern whose files the program's own entries of the directory gave
        Later,    // a large directory's files after the first ones
    };
    Kind kind = Kind::Run;
    // The read-ahead's epoch when it was handed out (a large directory's or a tree's further
    // groups take their first group's): what it holds is taken only while that is still the
    // read-ahead's epoch (freshness.h).
    std::uint64_t epoch = 0;
    // More than one worker when it was handed out (its further groups take their first group's):
    // what the program's thread could do for it as well (a stat, its destruction) goes to the
    // workers. With one, on two processors, that worker is as busy as the program's thread.
    bool spare = false;
    // Listing, Search and Known (and a Known group's Later ones): the host directory, with its
    // '/'.
    std::string directory;
    // The host directory of the drive its files lie on: every open of its worker stays inside
    // it (files/inside_drive.h). Shared, so that a group and those it adds copy no text.
    std::shared_ptr<const std::string> root;
    Bytes folded;  // Listing and Search: the pattern's last name, upper-cased
    // Search: a tree's directory, whose worker queues the directories below it; the program's
    // name of the directory, up to its last '\\' or ':'.
    bool tree = false;
    Bytes treeDirectory;
    // The entries expected, as the program named them: a run's, one for each file; a pattern's,
    // the pattern (Later groups name it again).
    std::vector<Bytes> paths;
    // Known (and its Later groups): the host names of its files in directory, in find-first's
    // order; its worker makes them into files, so that the program's thread joins no paths.
    NameList names;
    std::atomic<bool> joined = false;  // its worker has made them into files
    // Known: a stat its worker took of the directory, for the program's check that the entries
    // it keeps still stand; the program may look at it once `looked` holds, while the worker
    // opens the files.
    std::optional<struct stat> directoryInfo;
    std::atomic<bool> looked = false;
    std::vector<File> files;
    Reservation reserved;  // of the window's bytes, for the files' bytes
    // A pattern's directory as read for it, for the program's own read of it: whether it was
    // read, its stat (taken before the read) and every entry. Once listed (or failed to be), the
    // worker no longer touches them.
    std::atomic<bool> listed = false;
    bool listingRead = false;
    struct stat listedInfo {};
    HostEntries listing;
    // Changed under the lock; looked at without it too, by a program about to wait.
    enum class Stage { Queued, Working, Done };
    std::atomic<Stage> stage = Stage::Queued;
    // Under the lock: the workers on it (one that took it up, and those that help it with the
    // files nobody has begun); it is done once the last leaves. The shares of the window's bytes
    // the helpers reserved go with the group.
    int workersOn = 0;
    std::vector<Reservation> helped;

    // Made as new for another use, with the room of what the program's thread fills in kept: a
    // group it makes then costs it no allocation, and the worker that lets go of the group frees
    // none of the program's thread's memory (a free of another thread's memory takes the lock of
    // that thread's allocator, which that thread then waits for). Only while nobody else holds it.
    void reuse();

    // Whether a worker lists a directory for it.
    bool lists() const { return kind == Kind::Listing || kind == Kind::Search; }

    // Whether an open of the host path may be one of this group's; the lock is held.
    bool mayHold(const std::string& host) const;

    // A worker failed on it; the lock is held. The program does itself the files not published
    // yet, and the directory when it was not listed (the program may already be taking the
    // rest). What the worker made of them goes with the group.
    void passWork();
};
using GroupPointer = std::shared_ptr<Group>;

// The ordinary files among a directory's entries that a find-first of the pattern would give
// (hidden ones too), in its order; entries whose kind the directory read does not tell are left
// to the program.
std::vector<const HostEntry*> patternEntries(const HostEntries& entries, const Bytes& folded);

// The directories among a directory's entries that a list of a tree enters (attribute byte
// exactly 16: no hidden, system, read-only or linked one) and the pattern matches, in name order.
std::vector<const HostEntry*> enteredDirectories(const HostEntries& entries, const Bytes& folded);

}  // namespace dos::detail
