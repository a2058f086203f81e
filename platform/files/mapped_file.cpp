// The scan's views: windows of the file cache mapped in place for large stretches of a file, reads
// into the caller's buffer otherwise. A file cut under a mapped window must not kill the program
// with SIGBUS: the guard puts zero pages where the fault was, notes where, and the load that
// faulted goes on. Nothing unwinds out of the handler, so the code reading a window needs no
// care of its own; it asks viewedBytes where the file's bytes end. Other threads read a window's
// file with reads of their own (ViewReads), through a copy of its descriptor taken from the
// program's first thread, whose table holds it.
#include "platform/files/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/base/busy.h"
#include "platform/base/failures.h"
#include "platform/files/host_io.h"
#include "platform/files/streams.h"
#include "platform/testing.h"

namespace dos {
namespace detail {
namespace {

// One mapped window. The guard reads start and end and writes fault from the signal handler,
// so those are lock-free atomics; the rest belongs to the thread that mapped the window.
struct Window {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> start{0};  // the first mapped page; 0 while nothing is mapped
    std::atomic<std::uintptr_t> end{0};
    std::atomic<std::uintptr_t> fault{0};  // the first page that faulted; 0 for none
    const char* data = nullptr;            // the first byte asked for
    std::size_t size = 0;
    std::int64_t offset = 0;  // of data in the file
    int fd = -1;
    pid_t mapper = 0;  // the thread that mapped it, in whose table fd is
    Bytes name;        // for a failure's details
};

constexpr int kWindows = 16;
Window windows[kWindows];

std::uintptr_t pageSize() {
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}
std::uintptr_t guardPageSize = 4096;  // pageSize(), for the handler

struct sigaction earlierBusAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Window& w : windows) {
        const std::uintptr_t start = w.start.load(std::memory_order_acquire);
        const std::uintptr_t end = w.end.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= end) continue;
        // Zero pages over the rest of the window: the load that faulted reads a zero when it
        // runs again, and so do the pages after it, which lie past the file's end as well.
        const std::uintptr_t page = address & ~(guardPageSize - 1);
        // The system call itself rather than the library's wrapper: a sanitizer's wrapper would
        // count the new pages as written while the other half's thread may be reading them,
        // which it may (it reads the file's bytes or zeros, and either ends at the cut).
        void* zeros = reinterpret_cast<void*>(syscall(
            SYS_mmap, page, end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
        if (zeros == MAP_FAILED) break;
        std::uintptr_t seen = w.fault.load(std::memory_order_relaxed);
        while ((seen == 0 || page < seen) &&
               !w.fault.compare_exchange_weak(seen, page, std::memory_order_release)) {
        }
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    // No window's: to whoever took the signal before (the crash handler, a sanitizer). The
    // default action comes when the fault does again, on return.
    if ((earlierBusAction.sa_flags & SA_SIGINFO) != 0) {
        earlierBusAction.sa_sigaction(signal, info, context);
    } else if (earlierBusAction.sa_handler != SIG_DFL && earlierBusAction.sa_handler != SIG_IGN) {
        earlierBusAction.sa_handler(signal);
    } else {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(SIGBUS, &standard, nullptr);
    }
}

// Installs the guard, unless it is installed: checked for every window, as the start of the
// platform sets its own crash handlers.
void ensureGuard() {
    struct sigaction current {};
    if (sigaction(SIGBUS, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onBusError) return;
    earlierBusAction = current;
    struct sigaction guard {};
    guard.sa_sigaction = onBusError;
    sigemptyset(&guard.sa_mask);
    guard.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &guard, nullptr);
}

void (*afterView)() = nullptr;

void viewMade() {
    if (auto action = std::exchange(afterView, nullptr)) action();
}

}  // namespace

const char* mapWindow(int fd, std::int64_t offset, std::size_t n, const Bytes& name, int* record) {
    *record = -1;
    if (n == 0 || offset < 0) return nullptr;
    const std::uintptr_t page = pageSize();
    guardPageSize = page;
    ensureGuard();
    int slot = 0;
    for (; slot < kWindows; ++slot) {
        bool expected = false;
        if (windows[slot].taken.compare_exchange_strong(expected, true)) break;
    }
    if (slot == kWindows) return nullptr;
    Window& w = windows[slot];
    const auto skip = static_cast<std::size_t>(offset % static_cast<std::int64_t>(page));
    const std::size_t length = n + skip;
    // Not populated at once (MAP_POPULATE): on this work the page faults' fault-around is faster.
    void* pages = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd,
                       static_cast<off_t>(offset - static_cast<std::int64_t>(skip)));
    if (pages == MAP_FAILED) {
        w.taken.store(false);
        return nullptr;
    }
    madvise(pages, length, MADV_SEQUENTIAL);
    const auto start = reinterpret_cast<std::uintptr_t>(pages);
    w.data = static_cast<const char*>(pages) + skip;
    w.size = n;
    w.offset = offset;
    w.fd = fd;
    w.mapper = gettid();
    w.name = name;
    w.fault.store(0, std::memory_order_relaxed);
    w.end.store(start + (length + page - 1) / page * page, std::memory_order_release);
    w.start.store(start, std::memory_order_release);
    *record = slot;
    return w.data;
}

void unmapWindow(int record) {
    if (record < 0 || record >= kWindows) return;
    Window& w = windows[record];
    const std::uintptr_t start = w.start.exchange(0, std::memory_order_acq_rel);
    const std::uintptr_t end = w.end.load(std::memory_order_acquire);
    if (start != 0) munmap(reinterpret_cast<void*>(start), end - start);
    w.end.store(0, std::memory_order_release);
    w.fault.store(0, std::memory_order_release);
    w.taken.store(false, std::memory_order_release);
}

std::size_t windowFault(int record) {
    const Window& w = windows[record];
    const std::uintptr_t fault = w.fault.load(std::memory_order_acquire);
    if (fault == 0) return w.size;
    const auto first = reinterpret_cast<std::uintptr_t>(w.data);
    return fault <= first ? 0 : std::min<std::size_t>(w.size, fault - first);
}

}  // namespace detail

void releaseView(FileView& view) {
    if (view.mapping >= 0) detail::unmapWindow(view.mapping);
    view = FileView{};
}

void viewNext(Stream& stream, std::size_t n, char* buffer, FileView& view, std::size_t mapped) {
    releaseView(view);
    detail::noteBusy();
    if (detail::takeReadAhead(stream, n, view)) {
        view.data = view.held.get();
        view.size = n;
        detail::viewMade();
        return;
    }
    detail::RawRead raw;
    if (!detail::rawRead(stream, raw)) return;
    view.data = buffer;
    if (n >= detail::kMapAtLeast) {
        struct stat info;
        // A file that reports no size is read: it may hold bytes all the same (/proc's do).
        if (fstat(raw.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            // Not past the end: the pages there cannot be read.
            const std::int64_t left = std::max<std::int64_t>(0, info.st_size - raw.position);
            const auto viewed = static_cast<std::size_t>(
                std::min<std::int64_t>(left, static_cast<std::int64_t>(std::max(n, mapped))));
            n = std::min(n, viewed);
            int record = -1;
            const char* pages =
                n >= detail::kMapAtLeast
                    ? detail::mapWindow(raw.fd, raw.position, viewed, *raw.name, &record)
                    : nullptr;
            if (pages != nullptr) {
                view.data = pages;
                view.size = viewed;
                view.mapping = record;
                detail::rawReadTaken(stream, viewed, false);
                detail::viewMade();
                return;
            }
        }
    }
    detail::FailureScope scope("cannot read", *raw.name);
    int error = 0;
    const std::size_t got = detail::readAll(raw.fd, buffer, n, &error);
    view.size = got;
    detail::rawReadTaken(stream, got, true);
    if (error != 0) {
        detail::noteHostError(error);
        raise(Condition::Other);
    }
    detail::viewMade();
}

std::size_t viewedBytes(FileView& view, bool lookAtFile) {
    if (view.mapping < 0) return view.size;
    const std::size_t sound = detail::windowFault(view.mapping);
    if (sound >= view.size && !lookAtFile) return view.size;
    const detail::Window& w = detail::windows[view.mapping];
    std::size_t end = view.size;
    struct stat info;
    if (fstat(w.fd, &info) == 0) {
        end = static_cast<std::size_t>(std::clamp<std::int64_t>(
            info.st_size - w.offset, 0, static_cast<std::int64_t>(view.size)));
    }
    if (sound < end) {
        // A page inside the file faulted: a failed read, unless the page reads now (the file
        // was cut there, then grew again).
        char probe = 0;
        if (pread(w.fd, &probe, 1, static_cast<off_t>(w.offset) + static_cast<off_t>(sound)) < 0) {
            const int error = errno;
            view.size = sound;
            detail::FailureScope scope("cannot read", w.name);
            detail::noteHostError(error);
            raise(Condition::Other);
            return view.size;
        }
        end = sound;
    }
    view.size = std::min(sound, end);
    return view.size;
}

namespace {

// This thread's handle on the program's process, in its own table of descriptors: a worker's
// table is not the program's thread's (worker_thread.cpp), so it takes a copy of a descriptor of
// that thread through it (pidfd_getfd). -1 when the host refuses; kept for the thread's life.
int ownProcess() {
    thread_local const int process = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
    return process;
}

}  // namespace

ViewReads::ViewReads(const FileView& view) {
    if (view.mapping < 0 || view.mapping >= detail::kWindows) return;
    const detail::Window& w = detail::windows[view.mapping];
    if (w.start.load(std::memory_order_acquire) == 0) return;
    start = w.offset;
    if (gettid() == w.mapper) {
        fd = w.fd;
        return;
    }
    // Only the program's first thread shares its table with the process's handle.
    if (w.mapper != getpid() || ownProcess() < 0) return;
    // Its own copy (close-on-exec), closed at the end: the window's descriptor stays the stream's.
    const int copy = static_cast<int>(syscall(SYS_pidfd_getfd, ownProcess(), w.fd, 0));
    if (copy >= 0) {
        fd = copy;
        owned = true;
    }
}

ViewReads::~ViewReads() {
    if (owned) ::close(fd);
}

std::size_t ViewReads::read(std::size_t offset, char* buffer, std::size_t n) const {
    if (fd < 0) return 0;
    std::size_t got = 0;
    while (got < n) {
        const ssize_t step =
            ::pread(fd, buffer + got, n - got,
                    static_cast<off_t>(start + static_cast<std::int64_t>(offset + got)));
        if (step > 0) {
            got += static_cast<std::size_t>(step);
        } else if (step == 0 || errno != EINTR) {
            break;
        }
    }
    return got;
}

namespace testing {

void afterNextView(void (*action)()) {
    detail::afterView = action;
}

}  // namespace testing

}  // namespace dos
