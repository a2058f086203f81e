// The details of a failure for standard error (errors.cpp): what a platform operation was doing
// when it raised its condition, and the lines written at the end of the program. Nothing outside
// platform/ includes this header.
#pragma once

#include <string>

#include "platform/dos.h"

namespace dos::detail {

// What a platform operation is doing, for the failures it raises: stands for the length of the
// operation (an operation inside another stands in front of it until it ends). The name must
// outlive the scope.
class FailureScope {
  public:
    FailureScope(const char* action, const Bytes& name, bool hasHostPath = true);
    ~FailureScope();
    FailureScope(const FailureScope&) = delete;
    FailureScope& operator=(const FailureScope&) = delete;

    const char* action;
    const Bytes* name;
    bool hasHostPath;
    int error = 0;                 // the host's error number, when the host said why
    const char* reason = nullptr;  // the platform's own reason, when it refused by itself
    FailureScope* outer;
};

// For the next failure the innermost operation raises: the host's error number, or the
// platform's own reason.
void noteHostError(int error);
void noteReason(const char* reason);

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
