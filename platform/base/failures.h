// What a platform operation is doing when it fails, and the failure raised (failures.cpp). What a
// failure leads to (its record for standard error, the program's handler) is the program's
// (program/errors.cpp), which installs it at start. Nothing outside platform/ includes this
// header.
#pragma once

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

// What raise(condition) leads to, given the innermost operation's scope (nullptr when none
// stands). Until one is installed, a failure is passed over.
using FailureRaised = void (*)(Condition condition, const FailureScope* innermost);
void installFailureRaised(FailureRaised raised);

// What raise(condition, action, name, reason) leads to: a failure that says itself what failed.
using FailureDescribed = void (*)(Condition condition, const Bytes& action, const Bytes& name,
                                  const Bytes& reason);
void installFailureDescribed(FailureDescribed described);

}  // namespace dos::detail
