// One pool of worker threads serves both kinds of work beside the program: a job posted (the
// stretches of a large window) and the files read ahead. With one thread allowed, as on two
// processors, that one thread does both.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dos.h"
#include "platform/pipeline/read_ahead.h"
#include "platform/testing.h"
#include "tests/support/temp_drive.h"

namespace {

std::atomic<bool> jobDone{false};
std::atomic<std::thread::id> jobThread;

void job() {
    jobThread = std::this_thread::get_id();
    jobDone = true;
}

TEST(WorkerPool, PostedJobsAndReadingAheadShareThePool) {
    dos::testing::startForTests();
    dos::testing::waitForReadAhead();
    sifter::test::TempDrive drive;
    drive.write("D/A.TXT", "alpha");
    drive.write("D/B.TXT", "beta");
    drive.write("D/C.TXT", "gamma");

    ASSERT_TRUE(dos::postWork(job));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!jobDone && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(jobDone);
    EXPECT_NE(jobThread.load(), std::this_thread::get_id());

    // The same thread (the only one when one is allowed) reads ahead too.
    const auto before = dos::testing::takenAhead().files;
    dos::expectReads({"C:\\D\\*.*"});
    dos::Stream stream;
    for (const char* name : {"C:\\D\\A.TXT", "C:\\D\\B.TXT", "C:\\D\\C.TXT"}) {
        dos::openRead(stream, name);
        EXPECT_TRUE(dos::isOpen(stream)) << name;
        dos::close(stream);
    }
    EXPECT_EQ(dos::testing::takenAhead().files - before, 3u);
    dos::detail::resetReadAhead();
}

}  // namespace
