// The scan's reader: scanStream in windows of whole blocks, seen in place where the platform maps
// them (large files) or read into one buffer, with the position the scan has reached (ahead of the
// stream's own while a scan runs). A member of an archive (state.scanArchive) is read the same
// way, its decompressed bytes into the buffer; its length is known once it has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/block_matcher.h"
#include "engine/stretch_search.h"

namespace sifter {

// The window the scan reads at once: whole blocks, just under 4 MiB. Mapped, a larger window costs
// the kernel less per byte; much larger ones only add memory.
constexpr std::size_t kChunkSize = 59918 * kBlockSize;
// A mapped window is larger: as many stretches as the workers share at once (stretch_search.h),
// about 32 MiB: the workers wait for each other only at a window's end. The scan touches only the
// blocks it reports, and the workers read their stretches rather than the pages (stretch_search.h).
constexpr std::size_t kMappedWindow = kStretchesAtMost * kStretch;

struct ChunkReader {
    bool active = false;           // a scan is running
    std::int64_t limit = 0;        // nothing at or beyond it is read
    std::int64_t position = 0;     // just after the block last read
    std::int64_t bufferStart = 0;  // file offset of data[0]
    std::size_t bufferSize = 0;
    const char* data = nullptr;  // bufferSize bytes: the mapped pages, or buffer
    dos::FileView view;
    // A large window's search in stretches (stretch_search.h); ended before the window goes.
    std::optional<StretchSearch> stretches;
    // Not 0 while the scan is of a file passed by (takeUnmarkedFile): the number of the look that
    // marked nothing in it. Its one window is its length without its bytes, which the look says
    // all of.
    std::uint64_t unmarkedLook = 0;
    // The scan is of the member of state.scanArchive, not of scanStream.
    bool member = false;
    // How often the scan took the stream back from code that moved it (resumeScanStream).
    std::uint64_t resumed = 0;
    alignas(64) char buffer[kChunkSize];  // only for bytes that are read; touched as far as used
};

// The one reader, of state.scanStream.
extern ChunkReader scanReader;

// Starts the reader at the stream's position and length, and ends it however the scan is left
// (ESC unwinds through it).
struct ActiveScan {
    ActiveScan();
    // For a file passed by: `length` bytes, which the look numbered `look` marked nothing in.
    ActiveScan(std::int64_t length, std::uint64_t look);
    // For the member of state.scanArchive, at its first byte.
    struct Member {};
    explicit ActiveScan(Member);
    ~ActiveScan();
    ActiveScan(const ActiveScan&) = delete;
    ActiveScan& operator=(const ActiveScan&) = delete;
};

// Gets the next window from the scan position; the stream stands after it.
void refillChunk();

// Whether the file was cut under the window (it shrank during the scan): the window and the
// limit then end at the cut. Cheap unless the window is mapped and the platform saw a cut, or
// lookAtFile asks the host (for a NUL byte that may be the zeros past a cut).
inline bool chunkCut(bool lookAtFile = false) {
    ChunkReader& r = scanReader;
    if (r.view.mapping < 0) return false;
    const std::size_t sound = dos::viewedBytes(r.view, lookAtFile);
    if (sound >= r.bufferSize) return false;
    r.bufferSize = sound;
    r.limit = r.bufferStart + static_cast<std::int64_t>(sound);
    return true;
}

// The scan position: while a scan runs it is this, not the stream's own. Outside a scan both are
// the stream's position.
std::int64_t scanPosition();
// The length scanStream had when its scan began (outside a scan: its length now). Nothing reads
// further, so a scan stays finite when the file grows under it (the copy file among the files).
// A member's is its length once it is known to have ended, and larger than any position before.
std::int64_t scanLimit();
// Reads up to n bytes at the stream's own position, never beyond scanLimit().
std::size_t readScanned(char* buffer, std::size_t n);
// The stream's own position (scanStream's, or the member's while one is scanned), and a move of it
// (for a member, back only to bytes it keeps).
std::int64_t streamPosition();
void seekStream(std::int64_t position);
// Hands the stream to code that reads and seeks it itself (the text-match pause), and takes it
// back: afterwards the scan goes on from the stream's own position.
void releaseScanStream();
void resumeScanStream();

}  // namespace sifter
