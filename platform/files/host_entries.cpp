// A directory's entries read from the host, their names in one block of text: on the program's
// thread for the directory cache, on the workers' for the read-ahead.
#include "platform/files/host_entries.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>

#include "platform/files/attributes.h"
#include "platform/testing.h"
#include "platform/text/dos_names.h"

namespace dos::detail {

// A tree's listings hold one for each of its names.
static_assert(sizeof(HostEntry) <= 16);

void HostEntries::add(std::vector<HostEntry>& gathered, std::string& text, std::string_view host,
                      std::string_view name, std::string_view folded, unsigned char type,
                      int attributes) {
    HostEntry& entry = gathered.emplace_back();
    entry.type = type;
    entry.attributes = static_cast<std::int16_t>(attributes);
    entry.hostSize_ = static_cast<std::uint16_t>(host.size());
    entry.nameSize_ = static_cast<std::uint16_t>(name.size());
    entry.nameIsHost_ = name == host;
    entry.foldedIsName_ = folded == name;
    text.append(host);
    if (!entry.nameIsHost_) text.append(name);
    if (!entry.foldedIsName_) text.append(folded);
}

void HostEntries::done(const std::vector<HostEntry>& gathered, std::string_view text) {
    static_assert(std::is_trivially_copyable_v<HostEntry> &&
                  std::is_trivially_destructible_v<HostEntry>);
    const std::size_t entryBytes = gathered.size() * sizeof(HostEntry);
    block_ = std::make_unique_for_overwrite<std::byte[]>(
        std::max<std::size_t>(entryBytes + text.size(), 1));
    size_ = static_cast<std::uint32_t>(gathered.size());
    auto* entries = reinterpret_cast<HostEntry*>(block_.get());
    std::uninitialized_copy(gathered.begin(), gathered.end(), entries);
    char* at = reinterpret_cast<char*>(block_.get()) + entryBytes;
    std::copy(text.begin(), text.end(), at);
    for (HostEntry& entry : std::span(entries, gathered.size())) {
        entry.text_ = at;
        at += entry.hostSize_ + (entry.nameIsHost_ ? 0 : entry.nameSize_) +
              (entry.foldedIsName_ ? 0 : entry.nameSize_);
    }
    // Sorted once where it was read (a worker, mostly), so that no match of it is sorted again.
    std::sort(entries, entries + gathered.size(), inSearchOrder);
}

namespace {

// The tests' count of directory reads.
struct ReadCount {
    std::atomic<bool> on{false};
    std::mutex lock;
    std::string below;
    std::size_t reads = 0;
};

ReadCount& readCount() {
    static ReadCount* count = new ReadCount;
    return *count;
}

}  // namespace

bool readEntries(int fd, std::string_view directory, HostEntries& entries, bool attributes) {
    if (ReadCount& count = readCount(); count.on.load(std::memory_order_relaxed)) {
        const std::lock_guard<std::mutex> guard(count.lock);
        if (directory.starts_with(count.below)) ++count.reads;
    }
    // One buffer for each thread that reads directories.
    thread_local std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(64 * 1024);
    // The entries and their names, gathered before the listing takes them (their room is kept).
    thread_local std::vector<HostEntry> gathered;
    thread_local std::string text;
    gathered.clear();
    text.clear();
    entries.clear();
    for (;;) {
        const ssize_t got = getdents64(fd, buffer.get(), 64 * 1024);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += entry->d_reclen;
            const std::string host = entry->d_name;
            if (host == "." || host == "..") continue;
            const Bytes name = dosName(host);
            const int looked =
                attributes && entry->d_type != DT_REG ? hostAttributesAt(fd, host) : -1;
            HostEntries::add(gathered, text, host, name, upperCase(name), entry->d_type, looked);
        }
    }
    entries.done(gathered, text);
    // A very large directory's room is not kept for the small ones that follow.
    constexpr std::size_t kRoomKept = 4096;
    if (gathered.capacity() > kRoomKept) gathered = {};
    if (text.capacity() > 16 * kRoomKept) text = {};
    return true;
}

}  // namespace dos::detail

namespace dos::testing {

void countDirectoryReads(const std::string& hostDirectory) {
    detail::ReadCount& count = detail::readCount();
    const std::lock_guard<std::mutex> guard(count.lock);
    count.below = hostDirectory;
    count.reads = 0;
    count.on.store(true, std::memory_order_relaxed);
}

std::size_t directoryReadsCounted() {
    detail::ReadCount& count = detail::readCount();
    const std::lock_guard<std::mutex> guard(count.lock);
    return count.reads;
}

}  // namespace dos::testing
