// One archive of a file, read through libarchive, and its members' bytes handed on block by block.
//
// libarchive calls back into this file for the bytes it reads; nothing raised or thrown may pass
// through it, so the callbacks only note what failed, and the operations of dos.h raise it once
// libarchive has returned.
#include "platform/files/archive_level.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/busy.h"
#include "platform/files/host_io.h"
#include "platform/text/dos_names.h"

namespace dos::detail {

const ArchiveLibrary& la() {
    return *archiveLibrary();
}

namespace {

// The file is read in blocks of this many bytes, and a member handed to an archive inside it too.
constexpr std::size_t kBlock = 64 * 1024;
// What the look for an archive inside a member may take of the member before it knows: the
// formats look at a few hundred KiB at most (an archive behind a self-extracting program).
constexpr std::size_t kLookMost = 8 * 1024 * 1024;

const char kZeros[kBlock] = {};

using Support = int (*)(struct archive*);

// The compression filters libarchive decodes itself; one it would hand to a program of the host
// (when built without the library) is left out.
const std::vector<Support>& usableFilters() {
    static const std::vector<Support> usable = [] {
        const Support filters[] = {
            la().archive_read_support_filter_bzip2, la().archive_read_support_filter_compress,
            la().archive_read_support_filter_gzip,  la().archive_read_support_filter_lz4,
            la().archive_read_support_filter_lzip,  la().archive_read_support_filter_lzma,
            la().archive_read_support_filter_rpm,   la().archive_read_support_filter_xz,
            la().archive_read_support_filter_zstd,
        };
        std::vector<Support> list;
        for (const Support filter : filters) {
            struct archive* trial = la().archive_read_new();
            if (trial != nullptr && filter(trial) == ARCHIVE_OK) list.push_back(filter);
            la().archive_read_free(trial);
        }
        return list;
    }();
    return usable;
}

// Every archive format libarchive reads but mtree (a text format that names host files to read),
// and raw, which takes whatever is left: a compressed stream, or a file that is no archive. Only
// raw (and empty) when rawOnly. A format or filter added here is added to archive_signature.cpp
// too, or the read-ahead passes its files by unopened.
void supportFormats(struct archive* handle, bool rawOnly) {
    la().archive_read_support_format_empty(handle);
    la().archive_read_support_format_raw(handle);
    for (const Support filter : usableFilters()) filter(handle);
    if (rawOnly) return;
    la().archive_read_support_format_7zip(handle);
    la().archive_read_support_format_ar(handle);
    la().archive_read_support_format_cab(handle);
    la().archive_read_support_format_cpio(handle);
    la().archive_read_support_format_iso9660(handle);
    la().archive_read_support_format_lha(handle);
    la().archive_read_support_format_rar(handle);
    la().archive_read_support_format_rar5(handle);
    la().archive_read_support_format_tar(handle);
    la().archive_read_support_format_warc(handle);
    la().archive_read_support_format_xar(handle);
    la().archive_read_support_format_zip(handle);
}

// The read block of a file's level that went, for the next: the look at each file of a tree
// allocates none.
std::unique_ptr<char[]>& spareBlock() {
    thread_local std::unique_ptr<char[]> spare;
    return spare;
}

}  // namespace

// Notes a failure of the level: libarchive's own word for it (or `fallback`), behind the member
// it concerns. One the archive around it caused is that archive's failure, noted there.
void noteFailure(Level& level, const Bytes& member, const char* fallback) {
    if (level.outer != nullptr && level.outer->memberFailed) return;
    if (level.failure->has_value()) return;
    const char* said = level.handle != nullptr ? la().archive_error_string(level.handle) : nullptr;
    std::string reason = said != nullptr && *said != '\0' ? said : fallback;
    if (!member.empty()) reason = "member " + member + ": " + reason;
    const bool memory = level.handle != nullptr && la().archive_errno(level.handle) == ENOMEM;
    *level.failure = Failure{memory ? Condition::OutOfMemory : Condition::Other, reason};
}

void startMember(Level& level, const Bytes& member) {
    level.member = member;
    level.data = nullptr;
    level.dataLeft = 0;
    level.dataOffset = 0;
    level.handedOn = 0;
    level.replay.clear();
    level.replayAt = 0;
    level.memberEnded = false;
    level.memberFailed = false;
}

// Whether the level's member has a byte to hand on, decompressing the next block when needed.
// False at its end and after a failure (noted).
bool fetch(Level& level) {
    if (level.replayAt < level.replay.size() || level.dataLeft > 0 ||
        level.dataOffset > level.handedOn) {
        return true;
    }
    while (!level.memberEnded && !level.memberFailed) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int result = la().archive_read_data_block(level.handle, &block, &size, &offset);
        if (result == ARCHIVE_EOF) {
            level.memberEnded = true;
            break;
        }
        if (result != ARCHIVE_OK) {
            noteFailure(level, level.member, "its data cannot be read");
            level.memberFailed = true;
            if (result == ARCHIVE_FATAL) level.done = true;
            break;
        }
        level.data = static_cast<const char*>(block);
        level.dataLeft = size;
        level.dataOffset = offset;
        // Bytes the archive gives again are handed on once.
        if (offset < level.handedOn) {
            const auto again = static_cast<std::size_t>(
                std::min<std::int64_t>(level.handedOn - offset, static_cast<std::int64_t>(size)));
            level.data += again;
            level.dataLeft -= again;
            level.dataOffset += static_cast<std::int64_t>(again);
        }
        if (level.dataLeft > 0 || level.dataOffset > level.handedOn) return true;
    }
    return false;
}

// The next bytes of the level's member, at most `most`: where they are (valid until the next
// pull) and how many; 0 at its end or after a failure.
std::size_t pull(Level& level, const char** bytes, std::size_t most) {
    if (most == 0 || !fetch(level)) return 0;
    std::size_t n = 0;
    if (level.replayAt < level.replay.size()) {
        // Handed on once already, to the look: not counted again.
        n = std::min(most, level.replay.size() - level.replayAt);
        *bytes = level.replay.data() + level.replayAt;
        level.replayAt += n;
        return n;
    }
    if (level.dataOffset > level.handedOn) {
        // A sparse member's gap reads as zeros.
        n = static_cast<std::size_t>(std::min<std::int64_t>(
            level.dataOffset - level.handedOn, static_cast<std::int64_t>(std::min(most, kBlock))));
        *bytes = kZeros;
    } else {
        n = std::min(most, level.dataLeft);
        *bytes = level.data;
        level.data += n;
        level.dataLeft -= n;
        level.dataOffset += static_cast<std::int64_t>(n);
    }
    level.handedOn += static_cast<std::int64_t>(n);
    if (level.recording) {
        if (level.recorded.size() + n <= kLookMost) {
            level.recorded.append(*bytes, n);
        } else {
            level.recordLost = true;
        }
    }
    return n;
}

namespace {

la_ssize_t readFile(struct archive* handle, void* context, const void** buffer) {
    Level& level = *static_cast<Level*>(context);
    if (level.memory != nullptr) {
        // All the rest at once: nothing to copy.
        const std::int64_t n = std::max<std::int64_t>(0, level.size - level.offset);
        *buffer = level.memory + level.offset;
        level.offset += n;
        return static_cast<la_ssize_t>(n);
    }
    if (!level.block) {
        level.block =
            spareBlock() ? std::move(spareBlock()) : std::make_unique_for_overwrite<char[]>(kBlock);
    }
    for (;;) {
        const ssize_t n = pread(level.fd, level.block.get(), kBlock, level.offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            la().archive_set_error(handle, errno, "%s", std::strerror(errno));
            return -1;
        }
        level.offset += n;
        *buffer = level.block.get();
        return n;
    }
}

la_int64_t skipFile(struct archive*, void* context, la_int64_t request) {
    Level& level = *static_cast<Level*>(context);
    const la_int64_t skipped =
        std::max<la_int64_t>(0, std::min(request, level.size - level.offset));
    level.offset += skipped;
    return skipped;
}

la_int64_t seekFile(struct archive*, void* context, la_int64_t offset, int whence) {
    Level& level = *static_cast<Level*>(context);
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? level.offset
                                                   : level.size;
    if (base + offset < 0) return ARCHIVE_FATAL;
    level.offset = base + offset;
    return level.offset;
}

la_ssize_t readOuterMember(struct archive* handle, void* context, const void** buffer) {
    Level& level = *static_cast<Level*>(context);
    const char* bytes = kZeros;
    const std::size_t n = pull(*level.outer, &bytes, kBlock);
    if (n == 0 && level.outer->memberFailed) {
        la().archive_set_error(handle, EIO, "the archive around it failed");
        return -1;
    }
    *buffer = bytes;
    return static_cast<la_ssize_t>(n);
}

}  // namespace

// Opens the level over its source (the file, or the outer level's member) and reads its first
// header.
Content openLevel(Level& level, bool rawOnly) {
    level.handle = la().archive_read_new();
    if (level.handle == nullptr) return Content::Plain;
    supportFormats(level.handle, rawOnly);
    la().archive_read_set_callback_data(level.handle, &level);
    if (level.outer == nullptr) {
        la().archive_read_set_read_callback(level.handle, readFile);
        la().archive_read_set_skip_callback(level.handle, skipFile);
        la().archive_read_set_seek_callback(level.handle, seekFile);
    } else {
        la().archive_read_set_read_callback(level.handle, readOuterMember);
    }
    if (la().archive_read_open1(level.handle) != ARCHIVE_OK) return Content::Plain;
    level.headerResult = la().archive_read_next_header(level.handle, &level.header);
    level.headerWaiting = true;
    const int format = la().archive_format(level.handle) & ARCHIVE_FORMAT_BASE_MASK;
    const bool plain = format == ARCHIVE_FORMAT_RAW || format == ARCHIVE_FORMAT_EMPTY;
    if (!plain && level.headerResult == ARCHIVE_EOF) return Content::Empty;
    if (plain && la().archive_filter_count(level.handle) <= 1) return Content::Plain;
    level.single = plain;
    return Content::Archive;
}

// A fresh level over the same source as `level`, to read it again from its start.
std::unique_ptr<Level> anew(const Level& level) {
    auto fresh = std::make_unique<Level>();
    fresh->outer = level.outer;
    fresh->failure = level.failure;
    fresh->memory = level.memory;
    fresh->fd = level.fd;
    fresh->size = level.size;
    fresh->path = level.path;
    return fresh;
}

// A member's path in the archive as a DOS path: each name as a host name's DOS name.
Bytes memberName(struct archive_entry* entry) {
    const char* name = la().archive_entry_pathname(entry);
    if (name == nullptr) name = la().archive_entry_pathname_utf8(entry);
    if (name == nullptr) return {};
    Bytes path;
    const std::string_view whole = name;
    for (std::size_t at = 0; at <= whole.size();) {
        std::size_t end = whole.find('/', at);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view part = whole.substr(at, end - at);
        if (!part.empty() && part != ".") {
            if (!path.empty()) path += '\\';
            path += dosName(std::string(part));
        }
        at = end + 1;
    }
    return path;
}

Bytes joined(const Bytes& outer, const Bytes& name) {
    return outer.empty() ? name : outer + "\\" + name;
}

Level::~Level() {
    if (handle != nullptr) la().archive_read_free(handle);
    if (block && !spareBlock()) spareBlock() = std::move(block);
}

}  // namespace dos::detail
