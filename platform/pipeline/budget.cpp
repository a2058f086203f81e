// The open-files budget: the limit on open files raised for the read-ahead, and given back.
#include "platform/pipeline/budget.h"

#include <optional>

namespace dos::detail {

namespace {

// The limit on open files as the program found it, when the read-ahead raised it. Plain data, for
// a child between its fork and its exec, which may allocate nothing.
std::optional<struct rlimit> limitFound;

}  // namespace

bool OpenFilesBudget::raiseLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= kDescriptorsWanted) {
        return true;
    }
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kDescriptorsWanted) return false;
    struct rlimit raised = limit;
    raised.rlim_cur = kDescriptorsWanted;
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return false;
    limitFound = limit;
    return true;
}

void OpenFilesBudget::giveBack() {
    if (limitFound) setrlimit(RLIMIT_NOFILE, &*limitFound);
}

}  // namespace dos::detail
