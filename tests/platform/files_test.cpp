// Streams: raw reads, line reads, line writes, deletion, and one failure of each condition.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Condition;
using sifter::test::takeConditions;
using sifter::test::TempDrive;

class FilesTest : public ::testing::Test {
  protected:
    FilesTest() { sifter::test::recordConditions(); }
    ~FilesTest() override {
        dos::close(stream);
        dos::setErrorHandler(nullptr);
    }

    std::vector<std::string> lines(const std::string& contents) {
        drive.write("LIST.DAT", contents);
        dos::openLines(stream, "C:\\LIST.DAT");
        std::vector<std::string> read;
        while (!dos::atEnd(stream)) read.push_back(dos::readLine(stream));
        dos::close(stream);
        return read;
    }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
    dos::Stream stream;
};

TEST_F(FilesTest, LineEnds) {
    using Lines = std::vector<std::string>;
    std::string longLine(200000, 'x');
    struct Case {
        std::string contents;
        Lines expected;
    };
    const Case cases[] = {
        {"A\rB\r", {"A", "B"}},          // CR
        {"A\r\nB\r\n", {"A", "B"}},      // CR LF
        {"A\nB\n", {"A", "B"}},          // a lone LF (files written on Linux)
        {"A\r\n\r\nB", {"A", "", "B"}},  // an empty line; no final line end
        {"A\r\r\nB", {"A", "", "B"}},    // the LF belongs to the second CR
        {"A\n\rB", {"A", "", "B"}},      // LF CR is two line ends
        {"A\r\nB\x1A"
         "C\r\n",
         {"A", "B"}},                           // 1Ah ends the file
        {"A\r\n\x1A", {"A"}},                   //
        {"\x1A", {}},                           //
        {"", {}},                               //
        {longLine + "\r\nY", {longLine, "Y"}},  // any length, across buffer refills
    };
    for (const auto& c : cases) EXPECT_EQ(lines(c.contents), c.expected) << c.contents.size();
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(FilesTest, ReadingALineAtTheEndIsOther) {
    drive.write("LIST.DAT", "A\r\n");
    dos::openLines(stream, "C:\\LIST.DAT");
    EXPECT_EQ(dos::readLine(stream), "A");
    EXPECT_EQ(dos::readLine(stream), "");
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::Other});
}

TEST_F(FilesTest, RawReadsGiveEveryByteInAnyBlockSize) {
    std::string contents(300000, '\0');
    std::mt19937 random(7);
    for (auto& c : contents) c = static_cast<char>(random());
    contents[1000] = '\x1A';  // no end mark in raw reading
    drive.write("DATA.BIN", contents);

    dos::openRead(stream, "C:\\DATA.BIN");
    EXPECT_EQ(dos::length(stream), 300000);
    std::string seen;
    char block[70];
    while (std::size_t n = dos::read(stream, block, sizeof block)) seen.append(block, n);
    EXPECT_EQ(seen, contents);
    EXPECT_EQ(dos::position(stream), 300000);
    EXPECT_TRUE(dos::atEnd(stream));

    // Seeks within the buffered bytes and far away, and one read larger than the buffer.
    for (std::int64_t at : {299990, 5, 150000, 0}) {
        dos::seek(stream, at);
        EXPECT_EQ(dos::position(stream), at);
        std::size_t n = dos::read(stream, block, sizeof block);
        EXPECT_EQ(std::string(block, n), contents.substr(static_cast<std::size_t>(at), 70));
    }
    std::string big(200000, '\0');
    EXPECT_EQ(dos::read(stream, big.data(), big.size()), big.size());
    EXPECT_EQ(big, contents.substr(70, 200000));
    EXPECT_TRUE(takeConditions().empty());
}

// The host descriptor behind an open stream, found by the file it reads.
int hostDescriptorOf(const std::filesystem::path& file) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == file) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

TEST_F(FilesTest, LargeReadsAndAHostFailureInTheirMiddle) {
    std::string contents(3 << 20, '\0');
    std::mt19937 random(8);
    for (auto& c : contents) c = static_cast<char>(random());
    drive.write("DATA.BIN", contents);
    dos::openRead(stream, "C:\\DATA.BIN");
    std::string target(1 << 20, 'k');
    // Straight from an empty buffer, then behind buffered bytes.
    ASSERT_EQ(dos::read(stream, target.data(), target.size()), target.size());
    EXPECT_EQ(target, contents.substr(0, 1 << 20));
    char block[70];
    ASSERT_EQ(dos::read(stream, block, sizeof block), sizeof block);
    ASSERT_EQ(dos::read(stream, target.data(), target.size()), target.size());
    EXPECT_EQ(target, contents.substr((1 << 20) + 70, 1 << 20));

    // From here on every host read fails (the descriptor now stands for a directory).
    ASSERT_EQ(dos::read(stream, block, sizeof block), sizeof block);
    const std::int64_t at = dos::position(stream);
    const std::size_t buffered = 64 * 1024 - 70;
    const int fd = hostDescriptorOf(drive.host("DATA.BIN"));
    ASSERT_GE(fd, 0);
    const int directory = ::open(drive.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::dup2(directory, fd), fd);
    ::close(directory);
    // The bytes already buffered arrive; the caller's bytes after them stay as they were.
    target.assign(1 << 20, 'k');
    ASSERT_EQ(dos::read(stream, target.data(), target.size()), buffered);
    EXPECT_EQ(target.substr(0, buffered), contents.substr(static_cast<std::size_t>(at), buffered));
    EXPECT_EQ(target.substr(buffered), std::string(target.size() - buffered, 'k'));
    EXPECT_TRUE(takeConditions().empty());
    // The next read meets the failure and changes nothing.
    target.assign(1 << 20, 'k');
    EXPECT_EQ(dos::read(stream, target.data(), target.size()), 0u);
    EXPECT_EQ(target, std::string(1 << 20, 'k'));
    EXPECT_EQ(dos::position(stream), at + static_cast<std::int64_t>(buffered));
    EXPECT_EQ(dos::read(stream, block, sizeof block), 0u);
    EXPECT_EQ(takeConditions(), std::vector<Condition>(2, Condition::Other));
}

TEST_F(FilesTest, PositionsPastFourGibibytes) {
    // A sparse file: over 4 GiB long without using the disk.
    const std::int64_t size = (std::int64_t{5} << 30) + 6;
    {
        int fd = ::open(drive.host("BIG.BIN").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "NEEDLE", 6, static_cast<off_t>(size - 6)), 6);
        ::close(fd);
    }
    dos::openRead(stream, "C:\\BIG.BIN");
    EXPECT_EQ(dos::length(stream), size);
    dos::seek(stream, size - 6);
    char block[70];
    EXPECT_EQ(std::string(block, dos::read(stream, block, sizeof block)), "NEEDLE");
    EXPECT_EQ(dos::position(stream), size);
}

// /proc's files report a size of 0 and hold their text all the same; an empty file holds none.
TEST_F(FilesTest, AFileThatReportsNoSizeIsReadToItsEnd) {
    std::ifstream host("/proc/version", std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(host), {}};
    ASSERT_FALSE(contents.empty());
    dos::testing::mapDrive('P', "/proc");
    drive.write("EMPTY.TXT", "");
    const struct {
        const char* path;
        std::string contents;
    } cases[] = {{"P:\\VERSION", contents}, {"C:\\EMPTY.TXT", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        dos::openRead(stream, c.path);
        EXPECT_EQ(dos::length(stream), static_cast<std::int64_t>(c.contents.size()));
        std::string read(c.contents.size() + 70, '\0');
        read.resize(dos::read(stream, read.data(), read.size()));
        EXPECT_EQ(read, c.contents);
        EXPECT_EQ(dos::length(stream), static_cast<std::int64_t>(c.contents.size()));
        dos::close(stream);
    }
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(FilesTest, WritingAppendingAndClosing) {
    dos::openAppend(stream, "C:\\OUT.TXT");  // created when missing
    dos::writeLine(stream, "one");
    dos::close(stream);
    dos::openAppend(stream, "C:\\OUT.TXT");
    dos::writeLine(stream, "two");
    dos::close(stream);
    EXPECT_EQ(drive.read("OUT.TXT"), "one\r\ntwo\r\n");

    dos::openWrite(stream, "C:\\OUT.TXT");  // a new empty file
    dos::writeLine(stream, "three");
    EXPECT_EQ(dos::position(stream), 7);
    dos::close(stream);
    dos::close(stream);  // closing a closed stream does nothing
    EXPECT_EQ(drive.read("OUT.TXT"), "three\r\n");
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(FilesTest, AWrittenFileReadsBackWhileOpen) {
    dos::openAppend(stream, "C:\\COPY.TXT");
    dos::writeLine(stream, "report");
    dos::Stream reader;
    dos::openLines(reader, "C:\\COPY.TXT");
    EXPECT_EQ(dos::readLine(reader), "report");
    dos::close(reader);
}

TEST_F(FilesTest, ReadOnlyFilesAndWorkFileLinksAreNotWritten) {
    drive.write("KEEP.TXT", "keep");
    chmod(drive.host("KEEP.TXT").c_str(), 0444);
    dos::openWrite(stream, "C:\\KEEP.TXT");
    EXPECT_FALSE(dos::isOpen(stream));
    EXPECT_EQ(drive.read("KEEP.TXT"), "keep");

    // A link planted under a work file's name must not redirect the write.
    TempDrive elsewhere('E');
    elsewhere.write("victim.txt", "precious");
    symlink(elsewhere.host("victim.txt").c_str(), drive.host("DRCT$$$2.DAT").c_str());
    dos::openWorkFile(stream, "C:\\DRCT$$$2.DAT");
    EXPECT_FALSE(dos::isOpen(stream));
    EXPECT_EQ(elsewhere.read("victim.txt"), "precious");
    EXPECT_EQ(takeConditions(), std::vector<Condition>(2, Condition::Other));

    dos::openWorkFile(stream, "C:\\DRCT$$$3.DAT");  // an ordinary work file
    dos::writeLine(stream, "C:\\A\\*.*");
    dos::close(stream);
    EXPECT_EQ(drive.read("DRCT$$$3.DAT"), "C:\\A\\*.*\r\n");
}

TEST_F(FilesTest, DeleteFilesByNameOrPattern) {
    drive.write("A.DAT", "");
    drive.write("b.dat", "");
    drive.write(".h.dat", "");
    drive.write("KEEP.TXT", "");
    drive.makeDirectory("D.DAT");
    dos::deleteFiles("C:\\*.DAT");
    EXPECT_FALSE(drive.exists("A.DAT"));
    EXPECT_FALSE(drive.exists("b.dat"));
    EXPECT_TRUE(drive.exists(".h.dat"));  // hidden files are not deleted
    EXPECT_TRUE(drive.exists("D.DAT"));   // nor directories
    EXPECT_TRUE(drive.exists("KEEP.TXT"));
    EXPECT_TRUE(takeConditions().empty());

    dos::deleteFiles("C:\\keep.txt");
    EXPECT_FALSE(drive.exists("KEEP.TXT"));
    dos::deleteFiles("C:\\*.DAT");
    dos::deleteFiles("C:\\NONE\\*.DAT");
    EXPECT_EQ(takeConditions(),
              (std::vector<Condition>{Condition::FileNotFound, Condition::PathNotFound}));
}

TEST_F(FilesTest, EachConditionClass) {
    TempDrive gone('D');
    std::filesystem::remove_all(gone.root());
    mkfifo(drive.host("PIPE").c_str(), 0644);
    drive.makeDirectory("DIR");

    struct Case {
        const char* path;
        Condition expected;
    };
    const Case cases[] = {
        {"C:\\MISSING.TXT", Condition::FileNotFound},
        {"C:\\NODIR\\A.TXT", Condition::PathNotFound},
        {"D:\\A.TXT", Condition::DiskNotReady},
        {"C:\\DIR", Condition::Other},    // a directory
        {"C:\\PIPE", Condition::Other},   // a FIFO is never opened: it could block
        {"C:\\*.TXT", Condition::Other},  // an invalid name
    };
    for (const auto& c : cases) {
        dos::openRead(stream, c.path);
        EXPECT_FALSE(dos::isOpen(stream)) << c.path;
        EXPECT_EQ(takeConditions(), std::vector<Condition>{c.expected}) << c.path;
    }
    // A stream that is not open: every use is other and gives a neutral result.
    char block[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(dos::read(stream, block, sizeof block), 0u);
    EXPECT_EQ(std::string(block, 4), "keep");
    EXPECT_EQ(dos::readLine(stream), "");
    dos::writeLine(stream, "lost");
    EXPECT_EQ(takeConditions(), std::vector<Condition>(3, Condition::Other));
    // Out of memory: a command interpreter that cannot be started.
    dos::testing::setEnvironment("COMSPEC", "");
    dos::runCommand("COPY C:\\A C:\\B");
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::OutOfMemory});
}

TEST_F(FilesTest, AFailedWriteIsOther) {
    // A file size limit makes the host refuse writes as a full disk would.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);

    dos::openWrite(stream, "C:\\FULL.TXT");
    std::vector<Condition> seen;
    for (int k = 0; k < 2000 && seen.empty(); ++k) {
        dos::writeLine(stream, std::string(70, 'x'));
        seen = takeConditions();
    }
    EXPECT_EQ(seen, std::vector<Condition>{Condition::Other});
    dos::close(stream);
    // A failure of the flush before a key wait is reported by the stream's close.
    dos::openWrite(stream, "C:\\LATE.TXT");
    dos::writeLine(stream, std::string(2000, 'y'));
    dos::testing::pushKeys("x");
    dos::waitKey();
    EXPECT_TRUE(takeConditions().empty());
    dos::close(stream);
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::Other});
    // Each says the host's own error, that of the flush that failed too.
    const auto named = [] {
        return dos::describeFailure(dos::lastFailure()).ends_with(": File too large");
    };
    EXPECT_TRUE(named()) << dos::describeFailure(dos::lastFailure());
    // ... and so does the next write after such a flush.
    dos::openWrite(stream, "C:\\LATER.TXT");
    dos::writeLine(stream, std::string(2000, 'y'));
    dos::testing::pushKeys("x");
    dos::waitKey();
    dos::writeLine(stream, "z");
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::Other});
    EXPECT_TRUE(named()) << dos::describeFailure(dos::lastFailure());
    dos::close(stream);
    takeConditions();

    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
}

TEST_F(FilesTest, WithoutAHandlerFailuresArePassedOver) {
    dos::setErrorHandler(nullptr);
    dos::openRead(stream, "C:\\MISSING.TXT");
    EXPECT_FALSE(dos::isOpen(stream));
    EXPECT_EQ(dos::readLine(stream), "");
}

TEST_F(FilesTest, AFailureInsideTheHandlerIsNotHandedToItAgain) {
    static int calls = 0;
    calls = 0;
    dos::setErrorHandler([](dos::Condition) {
        ++calls;
        dos::Stream other;
        dos::openRead(other, "C:\\ALSO-MISSING.TXT");
    });
    dos::openRead(stream, "C:\\MISSING.TXT");
    EXPECT_EQ(calls, 1);
}

}  // namespace
