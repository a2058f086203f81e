// Reading ahead: what openRead and the reads give is the same with it as without it, and never
// older than the last write of this program or the last key wait; lines can be looked at ahead
// without being taken.
#include "platform/pipeline/read_ahead.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using sifter::test::takeConditions;
using sifter::test::TempDrive;

class ReadAheadTest : public ::testing::Test {
  protected:
    // Opens expected wait for the workers to do what none has begun (what the tests count does
    // not then hang on the machine's load), unless told otherwise.
    explicit ReadAheadTest(bool waitForWorkers = true)
        : started((dos::testing::startForTests(),
                   waitForWorkers ? dos::testing::waitForReadAhead() : void(), 0)) {
        sifter::test::recordConditions();
    }
    ~ReadAheadTest() override {
        dos::releaseView(view);
        dos::close(stream);
        dos::setErrorHandler(nullptr);
    }

    // The whole file as a scan sees it: opened, then viewed from its start.
    std::string scanned(const dos::Bytes& path) {
        dos::openRead(stream, path);
        if (!dos::isOpen(stream)) return "<not open>";
        std::string bytes;
        std::vector<char> buffer(1 << 20);
        const auto length = static_cast<std::size_t>(dos::length(stream));
        while (bytes.size() < length) {
            dos::viewNext(stream, std::min(buffer.size(), length - bytes.size()), buffer.data(),
                          view);
            if (view.size == 0) break;
            bytes.append(view.data, view.size);
        }
        dos::releaseView(view);
        dos::close(stream);
        return bytes;
    }

    // Gives the workers time to get ahead of the program, so that a fault would show.
    static void letWorkersRun() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

    int started;
    TempDrive drive;
    dos::Stream stream;
    dos::FileView view;
};

TEST_F(ReadAheadTest, OpensGiveTheFilesBytesWhateverWasExpected) {
    const std::string large(300 * 1024, 'L');  // too large to be read ahead: opened by the program
    drive.write("D/A.TXT", "alpha");
    drive.write("D/B.TXT", "");
    drive.write("D/C.TXT", large);
    drive.write("D/.HIDDEN", "hidden");
    drive.write("E/ONE.TXT", "one");
    dos::expectReads({"C:\\D\\*.*", "C:\\E\\ONE.TXT", "C:\\E\\MISSING.TXT"});
    letWorkersRun();
    EXPECT_EQ(scanned("C:\\D\\.HIDDEN"), "hidden");
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "alpha");
    EXPECT_EQ(scanned("C:\\D\\B.TXT"), "");
    EXPECT_EQ(scanned("C:\\D\\C.TXT"), large);
    EXPECT_EQ(scanned("C:\\E\\ONE.TXT"), "one");
    EXPECT_EQ(scanned("C:\\E\\MISSING.TXT"), "<not open>");
    EXPECT_EQ(takeConditions(), std::vector<dos::Condition>{dos::Condition::FileNotFound});
    // Taken from the workers, not opened again: D's small files and E's one.
    EXPECT_EQ(dos::testing::takenAhead().files, 4u);
    // Out of the order expected, and again: the same bytes.
    dos::expectReads({"C:\\D\\*.*"});
    letWorkersRun();
    EXPECT_EQ(scanned("C:\\D\\C.TXT"), large);
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "alpha");
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "alpha");
}

// The usual soft limit on open files (1024) is below what the read-ahead holds: it is raised as
// far as the hard limit lets it, and a program the shell starts gets the limit back.
TEST_F(ReadAheadTest, ALowSoftLimitOnOpenFilesIsRaisedForTheReadAhead) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 4096) {
        GTEST_SKIP() << "the hard limit on open files is too low to raise the soft one";
    }
    struct rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    drive.write("D/A.TXT", "alpha");
    dos::expectReads({"C:\\D\\*.*"});
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "alpha");
    EXPECT_EQ(dos::testing::takenAhead().files, 1u);
    struct rlimit now;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_GT(now.rlim_cur, 256u);
    EXPECT_EQ(now.rlim_max, saved.rlim_max);
    dos::detail::giveBackOpenFilesLimit();
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, 256u);
    setrlimit(RLIMIT_NOFILE, &saved);
}

// A worker that fails (short of memory) gives its group back and stops; the program opens and
// lists what that group held itself, with the same bytes, and the other workers go on.
TEST_F(ReadAheadTest, AWorkerThatFailsGivesItsWorkBack) {
    drive.write("D/A.TXT", "alpha");
    drive.write("D/B.TXT", "beta");
    drive.write("E/ONE.TXT", "one");
    dos::testing::failReadAheadWork(1);
    dos::expectReads({"C:\\D\\*.*"});
    letWorkersRun();
    EXPECT_EQ(dos::findFirst("C:\\D\\*.*", 0), "A.TXT");
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "alpha");
    EXPECT_EQ(scanned("C:\\D\\B.TXT"), "beta");
    EXPECT_EQ(dos::testing::takenAhead().listings, 0u);
    EXPECT_EQ(dos::testing::takenAhead().files, 0u);
    // The other workers go on; with one allowed (SIFTER_THREADS=1) the one that failed was the
    // only one, and the program opens everything itself.
    dos::expectReads({"C:\\E\\ONE.TXT"});
    letWorkersRun();
    EXPECT_EQ(scanned("C:\\E\\ONE.TXT"), "one");
    EXPECT_EQ(dos::testing::takenAhead().files, dos::detail::workerThreadsAllowed() > 1 ? 1u : 0u);
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(ReadAheadTest, ASearchOfAnExpectedPatternTakesItsListing) {
    drive.write("D/B.TXT", "b");
    drive.write("D/A.TXT", "a");
    drive.write("D/SUB/C.TXT", "c");
    dos::expectReads({"C:\\D\\*.TXT"});
    letWorkersRun();
    EXPECT_EQ(dos::findFirst("C:\\D\\*.TXT", 0), "A.TXT");
    EXPECT_EQ(dos::findNext(), "B.TXT");
    EXPECT_EQ(dos::findNext(), "");
    EXPECT_EQ(dos::testing::takenAhead().listings, 1u);
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "a");
    EXPECT_EQ(dos::testing::takenAhead().files, 1u);
}

// A directory to be searched is read by a worker with its entries' attribute bytes (a tree's
// directories are entered only when theirs is exactly 16): the search takes them as the host
// gives them.
TEST_F(ReadAheadTest, AnExpectedSearchTakesItsListingWithTheAttributeBytes) {
    drive.write("T/a.txt", "a");
    drive.makeDirectory("T/Sub");
    drive.makeDirectory("T/RO");
    drive.makeDirectory("T/.hid");
    chmod(drive.host("T/RO").c_str(), 0555);
    symlink(drive.host("T/Sub").c_str(), drive.host("T/link").c_str());
    auto found = [] {
        std::vector<std::string> names;
        for (auto name = dos::findFirst(
                 "C:\\T\\*.*", dos::attr::kDirectory | dos::attr::kHidden | dos::attr::kSystem);
             !name.empty(); name = dos::findNext()) {
            names.push_back(name + "=" + std::to_string(dos::foundAttributes()));
        }
        return names;
    };
    dos::expectSearches({"C:\\T\\*.*"});
    letWorkersRun();
    EXPECT_EQ(found(),
              (std::vector<std::string>{".hid=18", "a.txt=0", "link=20", "RO=17", "Sub=16"}));
    // Later (an open between), the bytes the worker took are old: the read-only bit is looked at
    // again.
    chmod(drive.host("T/RO").c_str(), 0755);
    EXPECT_EQ(scanned("C:\\T\\A.TXT"), "a");
    EXPECT_EQ(found(),
              (std::vector<std::string>{".hid=18", "a.txt=0", "link=20", "RO=16", "Sub=16"}));
    EXPECT_EQ(dos::testing::takenAhead().listings, 1u);
    EXPECT_TRUE(takeConditions().empty());
}

// A tree expected once: the workers queue the directories below each one they list, those a
// list enters only, in the order a walk that takes each branch whole searches them.
TEST_F(ReadAheadTest, ATreeExpectedOnceIsListedByWorkersDirectoryByDirectory) {
    for (const char* name :
         {"T/b.txt", "T/A/B/c.txt", "T/C/d.txt", "T/RO/X/e.txt", "T/.H/Y/f.txt"}) {
        drive.write(name, "x");
    }
    chmod(drive.host("T/RO").c_str(), 0555);
    dos::expectTreeSearches("C:\\T\\*.*");
    for (const char* directory : {"C:\\T\\", "C:\\T\\A\\", "C:\\T\\A\\B\\", "C:\\T\\C\\"}) {
        EXPECT_NE(dos::findFirst(std::string(directory) + "*.*", dos::attr::kDirectory), "")
            << directory;
    }
    EXPECT_EQ(dos::testing::takenAhead().listings, 4u);
    // Neither a read-only directory nor a hidden one is queued.
    EXPECT_EQ(dos::findFirst("C:\\T\\RO\\*.*", dos::attr::kDirectory), "X");
    EXPECT_EQ(dos::findFirst("C:\\T\\.H\\*.*", dos::attr::kDirectory), "Y");
    EXPECT_EQ(dos::testing::takenAhead().listings, 4u);
    chmod(drive.host("T/RO").c_str(), 0755);
    EXPECT_TRUE(takeConditions().empty());
}

// As the programs run: an open takes a file a worker has done, waits for one a worker is on, and
// opens one no worker has begun itself (the worker then passes it by). Whichever it is, the bytes
// are the file's.
class ReadAheadUnwaitedTest : public ReadAheadTest {
  protected:
    ReadAheadUnwaitedTest() : ReadAheadTest(false) {}
};

TEST_F(ReadAheadUnwaitedTest, OpensRightAfterTheHintGiveTheFilesBytes) {
    std::vector<dos::Bytes> named;
    std::vector<std::string> contents;
    for (int f = 0; f < 40; ++f) {
        const std::string name = std::string("F").append(std::to_string(f)).append(".TXT");
        contents.push_back(std::string(static_cast<std::size_t>(f) * 997, char('a' + f % 26)));
        drive.write("R/" + name, contents.back());
        drive.write("P/" + name, contents.back());
        named.push_back("C:\\R\\" + name);
    }
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        dos::expectReads(named);
        for (std::size_t f = 0; f < named.size(); ++f) {
            EXPECT_EQ(scanned(named[f]), contents[f]) << named[f];
        }
        dos::expectReads({"C:\\P\\*.TXT"});
        for (std::size_t f = 0; f < named.size(); ++f) {
            const std::string name = "C:\\P\\F" + std::to_string(f) + ".TXT";
            EXPECT_EQ(scanned(name), contents[f]) << name;
        }
        dos::detail::restartReadAhead();
    }
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(ReadAheadTest, AStreamUsedOtherwiseReadsFromItsStart) {
    drive.write("D/A.TXT", "0123456789");
    dos::expectReads({"C:\\D\\A.TXT"});
    letWorkersRun();
    dos::openRead(stream, "C:\\D\\A.TXT");
    char bytes[4] = {};
    ASSERT_EQ(dos::read(stream, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    dos::seek(stream, 8);
    ASSERT_EQ(dos::read(stream, bytes, 4), 2u);
    EXPECT_EQ(std::string(bytes, 2), "89");
}

// A worker closes what it read; the open of a file read ahead opens it again, as an open without
// the read-ahead would: only the file the worker read gives the bytes it read, and a stream reads
// on from the file it opened, whatever takes its name later.
TEST_F(ReadAheadTest, AnOpenOfAFileReadAheadOpensTheFileUnderItsNameThen) {
    drive.write("D/A.TXT", "0123456789");
    drive.write("D/B.TXT", "abcdefghij");
    drive.write("D/C.TXT", "old");
    dos::expectReads({"C:\\D\\A.TXT", "C:\\D\\B.TXT", "C:\\D\\C.TXT"});
    letWorkersRun();
    auto replace = [&](const std::string& name, const std::string& bytes) {
        drive.write("D/NEW.TXT", bytes);
        std::filesystem::rename(drive.host("D/NEW.TXT"), drive.host(name));
    };
    dos::openRead(stream, "C:\\D\\A.TXT");
    dos::Stream other;
    dos::openRead(other, "C:\\D\\B.TXT");
    EXPECT_EQ(dos::testing::takenAhead().files, 2u);
    replace("D/B.TXT", "replaced!!");
    char bytes[4] = {};
    dos::seek(stream, 6);
    ASSERT_EQ(dos::read(stream, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    ASSERT_EQ(dos::read(other, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    dos::close(other);
    // Made again under its name after the worker read it: the open takes the new file.
    replace("D/C.TXT", "new");
    EXPECT_EQ(scanned("C:\\D\\C.TXT"), "new");
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(ReadAheadTest, AFileThisProgramWritesReadsAsWritten) {
    drive.write("D/OUT.TXT", "old\r\n");
    drive.write("D/Z.TXT", "z");
    dos::Stream out;
    dos::openAppend(out, "C:\\D\\OUT.TXT");
    dos::expectReads({"C:\\D\\*.*"});
    letWorkersRun();
    dos::writeLine(out, "new");  // still in the stream's buffer
    EXPECT_EQ(scanned("C:\\D\\OUT.TXT"), "old\r\nnew\r\n");
    dos::close(out);
}

// A file read ahead, then deleted and made again by the program under the same name: what was
// read is of the old file, which the new one's identity does not name.
TEST_F(ReadAheadTest, AFileMadeAgainAfterItWasReadAheadReadsAsWritten) {
    drive.write("D/A.TXT", "old");
    drive.write("D/B.TXT", "b");
    dos::expectReads({"C:\\D\\A.TXT", "C:\\D\\B.TXT"});
    letWorkersRun();
    dos::deleteFiles("C:\\D\\A.TXT");
    dos::Stream out;
    dos::openWrite(out, "C:\\D\\A.TXT");
    dos::writeLine(out, "new");
    dos::close(out);
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "new\r\n");
    EXPECT_EQ(scanned("C:\\D\\B.TXT"), "b");
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(ReadAheadTest, AKeyWaitForgetsWhatWasReadBeforeIt) {
    drive.write("D/A.TXT", "before");
    dos::expectReads({"C:\\D\\A.TXT"});
    letWorkersRun();
    dos::testing::pushKeys("x");
    dos::waitKey();
    drive.write("D/A.TXT", "after the wait");
    EXPECT_EQ(scanned("C:\\D\\A.TXT"), "after the wait");
}

TEST_F(ReadAheadTest, BufferedLinesAreLookedAtNotTaken) {
    using Lines = std::vector<dos::Bytes>;
    struct Case {
        std::string contents;
        Lines ahead;
    };
    const Case cases[] = {
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\nB\rC\r\n", {"A", "B", "C"}},
        {"A\r\n\r\nB", {"A", ""}},  // B may go on: not known yet
        {"A\r\nB\x1A"
         "C\r\n",
         {"A", "B"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        drive.write("LIST.DAT", c.contents);
        dos::openLines(stream, "C:\\LIST.DAT");
        dos::atEnd(stream);  // the stream reads its buffer
        EXPECT_EQ(dos::bufferedLines(stream, 10), c.ahead);
        EXPECT_EQ(dos::bufferedLines(stream, 1).size(), std::min<std::size_t>(1, c.ahead.size()));
        if (!c.ahead.empty()) {
            EXPECT_EQ(dos::readLine(stream), c.ahead[0]);
        }
        dos::close(stream);
    }
}

TEST(WorkerThreadsTest, SettingOrProcessorsAllowedDecide) {
    struct Case {
        const char* setting;
        int processors;
        int threads;
    };
    const Case cases[] = {
        {nullptr, 1, 0}, {nullptr, 2, 1},
        {nullptr, 3, 2}, {nullptr, 64, dos::detail::kDefaultThreads},
        {"", 2, 1},      {"0", 16, 0},
        {"8", 2, 8},     {"200", 2, 64},
        {"x", 3, 2},     {"-1", 3, 2},
        {"2x", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") + " on " +
                     std::to_string(c.processors));
        EXPECT_EQ(dos::detail::workerThreadsFor(c.setting, c.processors), c.threads);
    }
}

// As under taskset: the processors counted are those the program may run on, not the machine's.
TEST(WorkerThreadsTest, ProcessorsAllowedFollowTheAffinityMask) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(dos::detail::processorsAllowed(), CPU_COUNT(&before));
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int narrowed = dos::detail::processorsAllowed();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(narrowed, 1);
}

}  // namespace
