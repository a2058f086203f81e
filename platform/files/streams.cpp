// Streams: raw and line input through a buffer, and line output with CR LF; the close of every
// kind. The table, the buffer, the open and what is taken of the read-ahead have files of their
// own (stream_table, stream_buffer, stream_open, stream_ahead).
#include "platform/files/streams.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/busy.h"
#include "platform/base/failures.h"
#include "platform/files/directory_cache.h"
#include "platform/files/host_io.h"
#include "platform/files/scan_tally.h"
#include "platform/files/stream_ahead.h"
#include "platform/files/stream_buffer.h"
#include "platform/files/stream_table.h"

namespace dos {

using namespace detail::streams;

namespace {

OpenFile* readable(const Stream& stream) {
    OpenFile* file = find(stream);
    if (file == nullptr || file->kind == Kind::Write) {
        static const Bytes kNoName;
        detail::FailureScope scope("cannot read", file == nullptr ? kNoName : file->name, false);
        detail::noteReason(file == nullptr ? "the file is not open"
                                           : "the file is open for writing");
        raise(Condition::Other);
        return nullptr;
    }
    file->openedLength = -1;
    dropBytesAhead(*file);
    return file;
}

}  // namespace

void close(Stream& stream) {
    auto& files = openFiles();
    auto found = files.find(stream.id);
    if (found != files.end() && tally().stream == stream.id) {
        tally().bytesBefore +=
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, found->second.position));
        tally().stream = 0;
    }
    stream.id = 0;
    if (found == files.end()) return;
    detail::noteActivity();
    auto node = files.extract(found);
    OpenFile& file = node.mapped();
    if (file.kind != Kind::Write && file.buffer.size() == kBufferSize &&
        spareBuffers().size() < 4) {
        spareBuffers().push_back(std::move(file.buffer));
    }
    {
        detail::FailureScope scope("cannot write", file.name);
        int error = file.kind == Kind::Write ? flush(file) : 0;
        if (file.lostWrite != 0) error = file.lostWrite;
        if (file.fd >= 0 && ::close(file.fd) != 0 && error == 0 && errno != EINTR) {
            error = errno;
        }
        if (error != 0) {
            detail::noteHostError(error);
            raise(Condition::Other);
            return;
        }
    }
    if (spareNode().empty()) {
        // Kept for the next open, with the room its name took.
        Bytes name = std::move(file.name);
        name.clear();
        file = OpenFile{};
        file.name = std::move(name);
        spareNode() = std::move(node);
    }
}

std::size_t read(Stream& stream, char* buffer, std::size_t n) {
    detail::noteBusy();
    OpenFile* file = readable(stream);
    if (file == nullptr || n == 0) return 0;
    detail::FailureScope scope("cannot read", file->name);
    if (n < kBufferSize) {
        while (available(*file) < n) {
            std::size_t before = available(*file);
            if (!fill(*file)) {
                detail::noteHostError(errno);
                raise(Condition::Other);
                return 0;
            }
            if (available(*file) == before) break;  // the end of the file
        }
        std::size_t count = std::min(n, available(*file));
        std::memcpy(buffer, file->buffer.data() + file->begin, count);
        take(*file, count);
        return count;
    }
    // A read of at least the buffer's size takes the buffered bytes, then reads the rest straight
    // into the caller's memory. The host writes nothing where a read of its fails, so a failure
    // before any byte arrived leaves the caller's bytes as they were; one after some arrived ends
    // this read there with those bytes, and the next read meets the failure again.
    std::size_t count = available(*file);
    std::memcpy(buffer, file->buffer.data() + file->begin, count);
    take(*file, count);
    file->begin = file->end = 0;
    int error = 0;
    const int fd = descriptor(*file);
    const std::size_t got = fd < 0 ? 0 : detail::readAll(fd, buffer + count, n - count, &error);
    if (fd < 0) error = errno;
    file->position += static_cast<std::int64_t>(got);
    count += got;
    if (error != 0 && count == 0) {
        detail::noteHostError(error);
        raise(Condition::Other);
    }
    return count;
}

std::int64_t position(const Stream& stream) {
    OpenFile* file = find(stream);
    if (file == nullptr) {
        raise(Condition::Other);
        return 0;
    }
    if (file->kind == Kind::Write) {
        return file->position + static_cast<std::int64_t>(file->buffer.size());
    }
    return file->position;
}

std::int64_t length(const Stream& stream) {
    OpenFile* file = find(stream);
    if (file != nullptr && file->readLength >= 0) return file->readLength;
    if (file != nullptr && file->openedLength >= 0) return file->openedLength;
    // A file read ahead that the stream has not opened again: as it was read.
    if (file != nullptr && file->fd < 0 && file->ahead) return file->ahead->info.st_size;
    struct stat info;
    if (file == nullptr || fstat(file->fd, &info) != 0) {
        raise(Condition::Other);
        return 0;
    }
    std::int64_t size = info.st_size;
    if (file->kind == Kind::Write) size += static_cast<std::int64_t>(file->buffer.size());
    return size;
}

std::optional<FileStamp> stampOf(const Stream& stream) {
    OpenFile* file = find(stream);
    struct stat info;
    if (file == nullptr || file->kind != Kind::Raw || file->fd < 0 || fstat(file->fd, &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    constexpr std::int64_t kNano = 1000 * 1000 * 1000;
    FileStamp stamp{.device = info.st_dev,
                    .inode = info.st_ino,
                    .size = info.st_size,
                    .written = info.st_mtim.tv_sec * kNano + info.st_mtim.tv_nsec,
                    .changed = info.st_ctim.tv_sec * kNano + info.st_ctim.tv_nsec};
    // The host's own clock, which those times come from.
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
        const std::int64_t before =
            now.tv_sec * kNano + now.tv_nsec - std::chrono::nanoseconds(kSettledAfter).count();
        stamp.settled = stamp.written < before && stamp.changed < before;
    }
    return stamp;
}

void seek(Stream& stream, std::int64_t target) {
    OpenFile* file = readable(stream);
    if (file == nullptr) return;
    if (target < 0) return raise(Condition::Other);
    file->endMark = false;
    // Within the bytes already buffered no host call is needed.
    std::int64_t bufferStart = file->position - static_cast<std::int64_t>(file->begin);
    if (target >= bufferStart && target <= bufferStart + static_cast<std::int64_t>(file->end)) {
        file->begin = static_cast<std::size_t>(target - bufferStart);
        file->position = target;
        return;
    }
    const int fd = descriptor(*file);
    if (fd < 0 || lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        return raise(Condition::Other);
    }
    file->begin = file->end = 0;
    file->position = target;
}

bool atEnd(const Stream& stream) {
    OpenFile* file = readable(stream);
    if (file == nullptr) return true;
    detail::FailureScope scope("cannot read", file->name);
    if (file->kind == Kind::Lines) {
        bool failed = false;
        bool ended = lineEnded(*file, &failed);
        if (failed) {
            detail::noteHostError(errno);
            raise(Condition::Other);
        }
        return ended;
    }
    int next = peek(*file);
    if (next == -2) {
        detail::noteHostError(errno);
        raise(Condition::Other);
    }
    return next < 0;
}

Bytes readLine(Stream& stream) {
    detail::noteBusy();
    OpenFile* file = readable(stream);
    if (file == nullptr) return {};
    detail::FailureScope scope("cannot read", file->name);
    bool failed = false;
    if (lineEnded(*file, &failed)) {
        if (!failed) detail::noteReason("read past the end of the file");
        raise(Condition::Other);
        return {};
    }
    Bytes line;
    for (;;) {
        if (available(*file) == 0 && !fill(*file)) {
            detail::noteHostError(errno);
            raise(Condition::Other);
            return {};
        }
        if (available(*file) == 0) return line;
        const char* start = file->buffer.data() + file->begin;
        std::size_t count = available(*file);
        std::size_t k = 0;
        while (k < count && start[k] != '\r' && start[k] != '\n' && start[k] != '\x1A') ++k;
        line.append(start, k);
        take(*file, k);
        if (k == count) continue;
        char stop = start[k];
        if (stop == '\x1A') {
            file->endMark = true;
            return line;
        }
        take(*file, 1);
        // An LF right after a CR belongs to the same line end.
        if (stop == '\r' && peek(*file) == '\n') take(*file, 1);
        return line;
    }
}

std::vector<Bytes> bufferedLines(const Stream& stream, std::size_t most) {
    std::vector<Bytes> lines;
    const OpenFile* file = find(stream);
    if (file == nullptr || file->kind != Kind::Lines || file->endMark) return lines;
    const char* at = file->buffer.data() + file->begin;
    const char* end = file->buffer.data() + file->end;
    while (lines.size() < most && at < end) {
        const char* stop = at;
        while (stop < end && *stop != '\r' && *stop != '\n' && *stop != '\x1A') ++stop;
        // A line the buffer does not hold to its end is not known yet.
        if (stop == end) break;
        lines.emplace_back(at, stop);
        if (*stop == '\x1A') break;
        at = stop + 1;
        if (*stop == '\r' && at < end && *at == '\n') ++at;
    }
    return lines;
}

void writeLine(Stream& stream, const Bytes& text) {
    OpenFile* file = find(stream);
    static const Bytes kNoName;
    detail::FailureScope scope("cannot write", file == nullptr ? kNoName : file->name,
                               file != nullptr);
    if (file == nullptr || file->kind != Kind::Write || file->lostWrite != 0) {
        if (file == nullptr || file->kind != Kind::Write) {
            detail::noteReason("the file is not open for writing");
        } else {
            detail::noteHostError(std::exchange(file->lostWrite, 0));
        }
        return raise(Condition::Other);
    }
    file->buffer += text;
    file->buffer += "\r\n";
    if (file->buffer.size() >= kBufferSize) {
        if (const int error = flush(*file); error != 0) {
            detail::noteHostError(error);
            raise(Condition::Other);
        }
    }
}

void beginRecord(Stream& stream) {
    if (OpenFile* file = find(stream); file != nullptr && file->kind == Kind::Write) {
        file->inRecord = true;
    }
}

void endRecord(Stream& stream) {
    OpenFile* file = find(stream);
    if (file == nullptr || file->kind != Kind::Write || !file->inRecord) return;
    detail::FailureScope scope("cannot write", file->name);
    const int error = flush(*file);
    if (file->recordLocked) flock(file->fd, LOCK_UN);
    file->inRecord = false;
    file->recordLocked = false;
    if (error != 0) {
        detail::noteHostError(error);
        raise(Condition::Other);
    }
}

namespace detail {

bool rawRead(const Stream& stream, RawRead& raw) {
    OpenFile* file = readable(stream);
    if (file == nullptr) return false;
    if (file->begin != file->end && file->fd >= 0) {
        // The descriptor stands past the buffered bytes: back to the position. Should the host
        // refuse, the stream is read from where the descriptor stands, as a failed read would.
        if (lseek(file->fd, static_cast<off_t>(file->position), SEEK_SET) < 0) {
            file->position += static_cast<std::int64_t>(file->end - file->begin);
        }
    }
    file->begin = file->end = 0;
    raw.fd = descriptor(*file);
    if (raw.fd < 0) {
        detail::FailureScope scope("cannot read", file->name);
        detail::noteHostError(errno);
        raise(Condition::Other);
        return false;
    }
    raw.position = file->position;
    raw.name = &file->name;
    return true;
}

void rawReadTaken(const Stream& stream, std::size_t n, bool descriptorMoved) {
    OpenFile* file = find(stream);
    if (file == nullptr) return;
    file->position += static_cast<std::int64_t>(n);
    if (!descriptorMoved) lseek(file->fd, static_cast<off_t>(file->position), SEEK_SET);
}

// Raises nothing itself (it runs at key waits and at the end of the program): a failure is
// reported by the stream's next write or its close.
void flushWriteStreams() {
    noteActivity();
    for (auto& [id, file] : openFiles()) {
        file.openedLength = -1;
        if (file.kind == Kind::Write && !file.buffer.empty()) {
            if (const int error = flush(file); error != 0) file.lostWrite = error;
        }
    }
}

std::vector<FailedWrite> unreportedWriteFailures() {
    std::vector<FailedWrite> failed;
    for (auto& [id, file] : openFiles()) {
        if (file.kind == Kind::Write && file.lostWrite != 0) {
            failed.push_back({file.name, std::exchange(file.lostWrite, 0)});
        }
    }
    return failed;
}

void closeAllStreams() {
    for (auto& [id, file] : openFiles()) {
        if (file.kind == Kind::Write) flush(file);
        if (file.fd >= 0) ::close(file.fd);
    }
    openFiles().clear();
}

}  // namespace detail

}  // namespace dos
