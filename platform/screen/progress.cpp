// The progress line: while standard output is a pipe or a file nothing on it may change, so what
// the search is doing goes to standard error when a person watches that and asked for it
// (SIFTER_PROGRESS=on: a pager on the same terminal would be drawn over), one line redrawn in
// place with a carriage return and erased with blanks at the end (no control sequence, so any
// terminal shows it).
#include "platform/screen/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/coarse_clock.h"
#include "platform/files/host_io.h"
#include "platform/screen/glyphs.h"

namespace dos::detail {
namespace {

constexpr std::int64_t kRedrawMilliseconds = 100;
// Screen changes and key polls come by the million: the clock is read only every so many.
constexpr unsigned kCallsPerClockReading = 64;

struct Progress {
    bool shown = false;
    bool utf8 = true;
    int columns = 80;
    unsigned callsSinceClock = 0;
    std::int64_t lastDraw = 0;
    std::uint64_t drawnFiles = 0;
    std::uint64_t drawnBytes = 0;
    int drawnWidth = 0;  // columns of the line on the terminal now
};

Progress progress;

// Blanks over the line, for the signal handler: prepared whenever the width changes.
char erasing[512];
volatile std::size_t erasingLength = 0;

void prepareErasing(int width) {
    erasingLength = 0;
    const std::size_t blanks =
        std::min<std::size_t>(static_cast<std::size_t>(width), sizeof erasing - 2);
    erasing[0] = '\r';
    std::memset(erasing + 1, ' ', blanks);
    erasing[blanks + 1] = '\r';
    erasingLength = width > 0 ? blanks + 2 : 0;
}

std::string amount(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

}  // namespace

std::string progressLine(const ScanTally& tally, int columns, bool utf8) {
    const std::string counts = "searched " + std::to_string(tally.files) +
                               (tally.files == 1 ? " file, " : " files, ") + amount(tally.bytes);
    const int room = columns - 1;
    if (room <= 0) return {};
    if (static_cast<int>(counts.size()) >= room)
        return counts.substr(0, static_cast<std::size_t>(room));
    // The name, one column a byte: its end when it does not fit whole.
    Bytes name = tally.file;
    const std::size_t nameRoom = static_cast<std::size_t>(room) - counts.size();
    if (name.size() + 2 > nameRoom) {
        name = nameRoom > 8 ? "..." + name.substr(name.size() - (nameRoom - 5)) : Bytes();
    }
    std::string line = counts;
    if (!name.empty()) {
        line += ": ";
        for (const char byte : name) {
            const auto code = static_cast<std::uint8_t>(byte);
            line += utf8 ? utf8Glyphs()[code] : std::string(1, asciiStandIn(code));
        }
    }
    return line;
}

void startProgress(bool shown, int columns, bool utf8) {
    progress = Progress{};
    progress.shown = shown;
    progress.columns = columns;
    progress.utf8 = utf8;
    progress.lastDraw = coarseMilliseconds();  // a search that ends at once shows nothing
    erasingLength = 0;
}

void showProgressIfDue() {
    if (!progress.shown) return;
    if (++progress.callsSinceClock < kCallsPerClockReading) return;
    progress.callsSinceClock = 0;
    const std::int64_t now = coarseMilliseconds();
    if (now - progress.lastDraw < kRedrawMilliseconds) return;
    const ScanTally tally = scanTally();
    if (tally.files == progress.drawnFiles && tally.bytes == progress.drawnBytes) return;
    progress.lastDraw = now;
    progress.drawnFiles = tally.files;
    progress.drawnBytes = tally.bytes;
    const std::string line = progressLine(tally, progress.columns, progress.utf8);
    // Columns: the line's glyphs, one each (UTF-8 continuation bytes take none).
    const int width = static_cast<int>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
    std::string bytes = "\r" + line;
    if (width < progress.drawnWidth) {
        bytes.append(static_cast<std::size_t>(progress.drawnWidth - width), ' ');
    }
    bytes += '\r';
    const int covered = std::max(width, progress.drawnWidth);
    writeAll(STDERR_FILENO, bytes.data(), bytes.size());
    progress.drawnWidth = covered;
    prepareErasing(covered);
}

void endProgress() {
    if (progress.drawnWidth > 0) {
        writeAll(STDERR_FILENO, erasing, erasingLength);
        progress.drawnWidth = 0;
        erasingLength = 0;
    }
    progress.shown = false;
}

void endProgressFromSignal() {
    if (erasingLength > 0) writeAll(STDERR_FILENO, erasing, erasingLength);
}

}  // namespace dos::detail
