// What both programs' error traps share: the guard against a failure inside a trap's own work,
// the count of failures passed over, and the clean-up of streams and work files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace sifter {

// While a trap does its own work (messages, closing streams, deleting work files), a failure must
// not come back into the traps: while one of these stands, trapBusy() is true and the traps pass
// every failure over silently.
class TrapWork {
  public:
    TrapWork();
    ~TrapWork();
    TrapWork(const TrapWork&) = delete;
    TrapWork& operator=(const TrapWork&) = delete;

  private:
    bool outer_;
};
bool trapBusy();

// 76 path not found and 71 disk not ready: the failures both traps take for a bad path.
bool isPathError(dos::Condition condition);

// Counts a failure the trap passes over.
void passOver();
// How many failures the traps have passed over since the program started. A routine that must
// tell "nothing found" from "the look-up itself failed" compares it before and after.
std::uint64_t failuresPassedOver();

// A failure of the one entry in hand (OneEntry): its file's open or a read of it, its directory's
// search (access denied, an I/O error), not a write to the copy file.
bool failureOfOneEntry();
// Passes that entry over: it counts in state.filesPassedOver, and standard error gets a line
// naming it, its host path and the reason at the end of the program.
void passOverEntry();

// For a trap that ends the program: the failure it ends on, as the line standard error gets (after
// those of the files passed over, and followed by the TrapNote that stands, if one does).
void noteTrapEnd();

// While one stands, a trap that ends the program adds this line on standard error: what the
// program was doing, in terms the user can act on.
class TrapNote {
  public:
    explicit TrapNote(std::string line);
    ~TrapNote();
    TrapNote(const TrapNote&) = delete;
    TrapNote& operator=(const TrapNote&) = delete;

  private:
    std::string line_;
    const std::string* outer_;
};

// Closes the copy, scan and list streams.
void closeAllStreams();
// Deletes a work file only when it is there, so that a missing one raises nothing.
void deleteIfPresent(const char* name);
// Closes the list stream and deletes the recursive walk's work files that are there.
void cleanUpTempFiles();

}  // namespace sifter
