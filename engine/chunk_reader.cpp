#include "engine/chunk_reader.h"

#include <algorithm>
#include <limits>

#include "engine/search_state.h"

namespace sifter {

ChunkReader scanReader;

namespace {

// Up to n bytes from the stream's position: fewer only at the end of the file, or where a failed
// read the trap passed over stopped it.
std::size_t readFromStream(char* buffer, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        std::size_t step = scanReader.member
                               ? dos::readMember(state.scanArchive, buffer + got, n - got)
                               : dos::read(state.scanStream, buffer + got, n - got);
        if (step == 0) break;
        got += step;
    }
    return got;
}

// A member's length, once its reads have come to its end: where a scan stops.
void noteMemberEnd() {
    ChunkReader& r = scanReader;
    if (r.member && r.active && dos::memberEnded(state.scanArchive)) {
        r.limit = dos::memberPosition(state.scanArchive);
    }
}

// Drops the window: the next block gets a new one from the position.
void dropWindow() {
    ChunkReader& r = scanReader;
    // The workers may still be reading the window.
    r.stretches.reset();
    dos::releaseView(r.view);
    r.data = r.buffer;
    r.bufferStart = r.position;
    r.bufferSize = 0;
}

}  // namespace

ActiveScan::ActiveScan() {
    ChunkReader& r = scanReader;
    r.limit = dos::length(state.scanStream);
    r.position = dos::position(state.scanStream);
    dropWindow();
    r.active = true;
}

ActiveScan::ActiveScan(std::int64_t length, std::uint64_t look) {
    ChunkReader& r = scanReader;
    r.limit = length;
    r.position = 0;
    dropWindow();
    r.unmarkedLook = look;
    r.active = true;
}

ActiveScan::ActiveScan(Member) {
    ChunkReader& r = scanReader;
    r.limit = std::numeric_limits<std::int64_t>::max();
    r.position = dos::memberPosition(state.scanArchive);
    r.member = true;
    dropWindow();
    r.active = true;
}

ActiveScan::~ActiveScan() {
    dropWindow();
    scanReader.unmarkedLook = 0;
    scanReader.member = false;
    scanReader.active = false;
}

void refillChunk() {
    ChunkReader& r = scanReader;
    dropWindow();
    const auto left = static_cast<std::size_t>(std::max<std::int64_t>(0, r.limit - r.position));
    if (r.unmarkedLook != 0) {
        // One window, without bytes, holds the whole file, whatever its length.
        r.view.size = left;
        r.view.looked.look = r.unmarkedLook;
        r.view.looked.size = left;
        r.data = nullptr;
        r.bufferSize = left;
        return;
    }
    const std::size_t wanted = std::min(kChunkSize, left);
    if (r.member) {
        r.data = r.buffer;
        r.bufferSize = readFromStream(r.buffer, wanted);
        if (r.bufferSize < wanted) r.limit = r.position + static_cast<std::int64_t>(r.bufferSize);
        noteMemberEnd();
        return;
    }
    dos::viewNext(state.scanStream, wanted, r.buffer, r.view,
                  std::min<std::size_t>(kMappedWindow, left));
    // A view of no bytes at all is of a file read ahead that holds nothing the look wants: only
    // its marks are looked at (markedMatch).
    r.data = r.view.data != nullptr || r.view.size > 0 ? r.view.data : r.buffer;
    r.bufferSize = r.view.size;
    // A file that shrank, or a failed read the trap passed over: this is where it ends now.
    if (r.bufferSize < wanted) r.limit = r.position + static_cast<std::int64_t>(r.bufferSize);
}

std::int64_t streamPosition() {
    return scanReader.member ? dos::memberPosition(state.scanArchive)
                             : dos::position(state.scanStream);
}

void seekStream(std::int64_t position) {
    if (scanReader.member) {
        dos::seekMember(state.scanArchive, position);
    } else {
        dos::seek(state.scanStream, position);
    }
}

std::int64_t scanPosition() {
    return scanReader.active ? scanReader.position : streamPosition();
}

std::int64_t scanLimit() {
    return scanReader.active ? scanReader.limit : dos::length(state.scanStream);
}

std::size_t readScanned(char* buffer, std::size_t n) {
    std::int64_t left = scanLimit() - streamPosition();
    if (left <= 0) return 0;
    n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
    const std::size_t got = readFromStream(buffer, n);
    noteMemberEnd();
    return got;
}

void releaseScanStream() {
    if (scanReader.active) seekStream(scanReader.position);
}

void resumeScanStream() {
    ChunkReader& r = scanReader;
    if (!r.active) return;
    r.position = streamPosition();
    ++r.resumed;
    dropWindow();
}

}  // namespace sifter
