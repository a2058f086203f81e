// The read-ahead's policy where a test wants it otherwise than the programs: what the program's
// thread does with expected work that no worker has begun, and what a worker meets as it takes a
// group up. The programs run by this class as it is; a test installs another (test_policy.cpp,
// behind dos::testing::waitForReadAhead and failReadAheadWork) until the next startForTests.
#pragma once

namespace dos::detail {

class ReadAheadPolicy {
  public:
    virtual ~ReadAheadPolicy() = default;

    // Whether the program's thread does itself an expected open or directory read that no worker
    // has begun (opening it here is as quick as waiting), and works on queued groups itself while
    // it waits where no processor is to spare. Otherwise it waits for a worker: what a test
    // counts then does not hang on the machine's load, and what the open or search gives is the
    // same either way.
    virtual bool programTakesOver() const { return true; }

    // A worker (or the program's thread working as one) takes a group up: what this throws fails
    // the work on it, as a shortage of memory would. Called without the lock, on several threads.
    virtual void takingUp() {}
};

// The policy the read-ahead runs by from now on (nullptr: the programs' own); the program's
// thread.
void installReadAheadPolicy(ReadAheadPolicy* policy);
const ReadAheadPolicy& readAheadPolicy();

}  // namespace dos::detail
