// The operations under way, innermost first, and a failure raised handed to what the program
// installed.
#include "platform/base/failures.h"

namespace dos {

namespace detail {
namespace {

// Operations under way form a chain linked through `outer`, with the newest at its head. An error
// number or reason is noted on that head, and raise(condition) hands it to the installed function.
FailureScope* innermost = nullptr;
FailureRaised installedRaised = nullptr;
FailureDescribed installedDescribed = nullptr;

}  // namespace

FailureScope::FailureScope(const char* what, const Bytes& named, bool withHostPath)
    : action(what), name(&named), hasHostPath(withHostPath), outer(innermost) {
    innermost = this;
}

FailureScope::~FailureScope() {
    // Scopes must end in the reverse order of their start, or the head would point at one already
    // gone.
    innermost = outer;
}

void noteHostError(int error) {
    // The note lives in the scope, so it must be made before the failure is raised and is lost
    // when the scope ends.
    if (innermost != nullptr) innermost->error = error;
}

void noteReason(const char* reason) {
    if (innermost != nullptr) innermost->reason = reason;
}

void installFailureRaised(FailureRaised raised) {
    installedRaised = raised;
}

void installFailureDescribed(FailureDescribed described) {
    installedDescribed = described;
}

}  // namespace detail

void raise(Condition condition) {
    if (detail::installedRaised != nullptr) detail::installedRaised(condition, detail::innermost);
}

void raise(Condition condition, const Bytes& action, const Bytes& name, const Bytes& reason) {
    if (detail::installedDescribed != nullptr) {
        detail::installedDescribed(condition, action, name, reason);
    }
}

}  // namespace dos
