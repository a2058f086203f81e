// The program's side of failures (errors.cpp): what a failure raised leads to, the handler and
// the last failure taken aside, and the lines on standard error at the end. Nothing outside
// platform/ includes this header.
#pragma once

#include <string>

#include "platform/base/failures.h"
#include "platform/dos.h"

namespace dos::detail {

// What raise (base/failures.h) leads to, installed at start: the failure's details recorded for
// lastFailure and standard error (unless the handler's own work raised it), then the installed
// handler's turn.
void failureRaised(Condition condition, const FailureScope* innermost);
// What raise(condition, action, name, reason) leads to.
void failureDescribed(Condition condition, const Bytes& action, const Bytes& name,
                      const Bytes& reason);

// Takes the program-wide handler and the last failure's details aside for the length of its scope
// (a program the shell runs in-process, which runs without the handler) and puts both back.
class HandlerAside {
  public:
    HandlerAside();
    ~HandlerAside();
    HandlerAside(const HandlerAside&) = delete;
    HandlerAside& operator=(const HandlerAside&) = delete;

  private:
    ErrorHandler handler;
    FailureDetails failure;
};

// start(): the program's name for standard error, and from now on the exit lines are written.
void startDiagnostics(const std::string& programName);
// finish(): writes the exit lines, once; nothing for a platform started for tests.
void writeExitDiagnostic();
// startForTests(): nothing recorded, nothing set.
void resetDiagnostics();

}  // namespace dos::detail
