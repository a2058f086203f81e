// A stream's buffer: filled from the file for reading, written out for writing.
#include "platform/files/stream_buffer.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/signals.h"
#include "platform/files/host_io.h"
#include "platform/files/stream_ahead.h"

namespace dos::detail::streams {

std::vector<std::string>& spareBuffers() {
    static std::vector<std::string> spare;
    return spare;
}

namespace {

// The first bytes of a record to go out take the lock on the file that other programs appending
// records take too (this one's copies among them): theirs wait until the record has ended. A
// program that is to end (Ctrl+C meanwhile) waits no longer; its bytes go out unlocked.
void lockRecord(OpenFile& file) {
    file.recordLocked = true;
    while (flock(file.fd, LOCK_EX) != 0 && errno == EINTR && !detail::pendingSignal) {
    }
}

}  // namespace

int flush(OpenFile& file) {
    if (file.inRecord && !file.recordLocked && !file.buffer.empty()) lockRecord(file);
    int error = 0;
    std::size_t done = detail::writeAll(file.fd, file.buffer.data(), file.buffer.size(), &error);
    if (done < file.buffer.size()) {
        if (error == 0) error = EIO;
        // A write cut short (a file size limit, a full disk) is taken back to the end of its last
        // whole line: the file never ends inside a line.
        std::size_t whole = 0;  // the bytes written up to the end of their last line
        if (done > 0) {
            const std::size_t lineEnd = file.buffer.rfind('\n', done - 1);
            if (lineEnd != std::string::npos) whole = lineEnd + 1;
        }
        const off_t end = lseek(file.fd, 0, SEEK_CUR);
        const auto cut = static_cast<off_t>(done - whole);
        if (cut > 0 && end >= cut && ftruncate(file.fd, end - cut) == 0) done = whole;
    }
    file.position += static_cast<std::int64_t>(done);
    file.buffer.clear();
    return error;
}

bool fill(OpenFile& file) {
    if (file.begin > 0) {
        std::memmove(file.buffer.data(), file.buffer.data() + file.begin, file.end - file.begin);
        file.end -= file.begin;
        file.begin = 0;
    }
    if (file.buffer.size() != kBufferSize) {
        auto& spare = spareBuffers();
        if (file.buffer.empty() && !spare.empty()) {
            file.buffer = std::move(spare.back());
            spare.pop_back();
        } else {
            file.buffer.resize(kBufferSize);
        }
    }
    const int fd = descriptor(file);
    if (fd < 0) return false;
    for (;;) {
        ssize_t n = ::read(fd, file.buffer.data() + file.end, kBufferSize - file.end);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        file.end += static_cast<std::size_t>(n);
        return true;
    }
}

}  // namespace dos::detail::streams
