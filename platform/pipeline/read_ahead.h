// Reading ahead (read_ahead.cpp): the files the program said it is about to open for reading are
// opened, looked at and, when small, read on worker threads, in a window of files ahead of the one
// the program opens now. What the files take of it is in files/handed_ahead.h. Nothing outside
// platform/ includes this header.
#pragma once

#include <memory>

// The number of worker threads, which the read-ahead's tests look at too.
#include "platform/pipeline/worker_thread.h"

namespace dos::detail {

// Hands the files what is read ahead (files/handed_ahead.h), once, at the program's start.
void installReadAhead();

// Forgets every file done ahead (they are done again when still expected): after a wait for a
// key, the files may have changed in the meantime.
void restartReadAhead();

// Forgets everything and waits until no worker reads any more (half a second at most): the
// program ends, and its static objects, which workers use, go.
void stopReadAhead();

// Forgets everything, the files written too (for tests).
void resetReadAhead();

// Takes what the program expects and what is done ahead for it aside, so that a program the shell
// runs in-process reads ahead for itself from nothing; at the end of its scope that program's
// leftovers are forgotten and the caller's come back as they were, counts of what was taken too.
class ReadAheadAside {
  public:
    ReadAheadAside();
    ~ReadAheadAside();
    ReadAheadAside(const ReadAheadAside&) = delete;
    ReadAheadAside& operator=(const ReadAheadAside&) = delete;

  private:
    struct Kept;
    std::unique_ptr<Kept> kept;
};

// Puts the limit on open files back as the program found it, in a program the shell starts: the
// read-ahead may have raised it for its own descriptors.
void giveBackOpenFilesLimit();

}  // namespace dos::detail
