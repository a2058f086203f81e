// The open-files budget: whether the limit on open files leaves the read-ahead its descriptors.
//
// The descriptors the workers hold stay under kDescriptorsWanted in all (about 1,600): a soft
// limit on open files below that (the usual 1,024, kept low for programs that wait on descriptors
// with select(2), which this one never calls) is raised as far as the hard limit lets it, and a
// program the shell starts gets the limit as it was (giveBackOpenFilesLimit, between its fork and
// its exec); under a lower hard limit nothing is read ahead, and the workers take side jobs only.
#pragma once

#include <sys/resource.h>

#include "platform/pipeline/group.h"

namespace dos::detail {

class OpenFilesBudget {
  public:
    // Descriptors the read-ahead was once let hold at once, kept as the limit it asks for: a
    // worker now holds three at most (a directory, its path and a file), in a table of its own
    // where the host allows one; under a lower limit the program's own opens could fail for want
    // of them.
    static constexpr rlim_t kDescriptorsWanted =
        4 * (kGroupFiles + 1) * kGroupsAhead + 2 * kGroupFiles * kGroupsAhead;

    // Whether there are descriptors enough for reading ahead; the limit is looked at (and raised)
    // once. The program's thread.
    bool enough() {
        if (!looked_) {
            looked_ = true;
            enough_ = raiseLimit();
        }
        return enough_;
    }
    // The limit is looked at again (for tests).
    void lookAgain() { looked_ = false; }
    // Puts the limit back as the program found it, in a child between its fork and its exec:
    // allocates nothing, and reaches no object.
    static void giveBack();

  private:
    static bool raiseLimit();

    bool looked_ = false;
    bool enough_ = false;
};

}  // namespace dos::detail
