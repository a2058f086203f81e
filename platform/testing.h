// The platform's test hooks, for the tests, the fuzz targets and the benchmarks: a hidden screen,
// keys from a queue, a clock that only counts, drives mapped by hand, and what the read-ahead did.
// The programs never include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"

namespace dos {

// Test hooks: a hidden screen, keys from a queue, a clock that only counts.
namespace testing {

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

// Starts the platform for a test: Presentation::Hidden, the fake clock and tone queue, keys from
// pushKeys only (an exhausted queue at a key wait ends the program as Ctrl+Break does), all
// streams closed, no error handler, drives from mapDrive only.
void startForTests();

Cell cell(int row, int column);
Bytes rowText(int row);  // the 80 character bytes of a row

void pushKeys(const Bytes& keys);

int ticksWaited();                               // total since startForTests
std::vector<std::pair<int, int>> tonesQueued();  // (hz, ticks), in order

// Maps a drive letter to a host directory; the first drive mapped becomes current at its root.
void mapDrive(char letter, const std::string& hostDirectory);

// Runs action once, right after the next view is made (to change the file under a scan).
void afterNextView(void (*action)());
void setEnvironment(const Bytes& name, const Bytes& value);
// startForTests keeps the work files in the root of C:, as DOS did; this keeps them in a private
// directory of the run instead, as the programs do by default (finish removes it).
void keepWorkFilesPrivate();

// What opens and directory reads took from the worker threads since startForTests: files opened
// (and read, when small, and looked through) ahead, and directories listed ahead. All stay 0 when
// nothing is read ahead, so a test of reading ahead fails when it is bypassed.
struct TakenAhead {
    std::size_t files = 0;
    std::size_t listings = 0;
    std::size_t looked = 0;  // files of those that a worker looked through too (installFileLook)
    std::size_t bytesLeftOut = 0;  // and of those, the ones it kept no bytes of (nothing marked)
    std::size_t passedBy = 0;      // and of those, the ones a scan passed by (takeUnmarkedFile)
};
TakenAhead takenAhead();
// Until the next startForTests, an open or directory search that was expected waits for a worker
// to do what no worker has begun yet, rather than doing it itself: what the tests count does not
// then hang on the machine's load. What the open or search gives is the same either way.
void waitForReadAhead();
// The next so many groups of files a worker takes up fail as if memory were short: the worker
// gives them back and stops.
void failReadAheadWork(int groups);
// From now on, counts the reads from the host (on any thread) of this host directory and those
// below it; a look that finds a kept listing still good reads nothing.
void countDirectoryReads(const std::string& hostDirectory);
std::size_t directoryReadsCounted();
// Kept member bytes beyond this many go to the work file (kMemberBytesInMemory until changed).
void keepMemberBytesInMemoryAtMost(std::size_t bytes);
// Archives whose members openArchive took as a worker walked and looked at them, since the start.
std::size_t archivesTakenAhead();
// Whether the member being read has bytes in a work file.
bool memberBytesInWorkFile(const Archive& archive);

}  // namespace testing

}  // namespace dos
