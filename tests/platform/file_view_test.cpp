// The scan's views of a stream: mapped or read, the same bytes as reads give; a file cut under a
// mapped view reads as zeros past the cut and says where the cut is, and a fault elsewhere still
// kills the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using sifter::test::takeConditions;
using sifter::test::TempDrive;

constexpr std::size_t kLarge = 3 * 1024 * 1024 + 123;  // mapped: well over what a read takes

class FileViewTest : public ::testing::Test {
  protected:
    FileViewTest() { sifter::test::recordConditions(); }
    ~FileViewTest() override {
        dos::releaseView(view);
        dos::close(stream);
        dos::setErrorHandler(nullptr);
    }

    std::string randomBytes(std::size_t size) {
        std::mt19937 random(7);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
        return bytes;
    }

    std::string viewed() const { return std::string(view.data, view.size); }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
    dos::Stream stream;
    dos::FileView view;
    std::vector<char> buffer = std::vector<char>(kLarge);
};

TEST_F(FileViewTest, ViewsGiveTheBytesReadsGive) {
    const std::string file = randomBytes(kLarge);
    drive.write("BIG.DAT", file);
    struct Case {
        std::size_t from, n;
        bool mapped;
    };
    // From a page boundary and from inside a page; to the end; beyond the end; small (read).
    const Case cases[] = {{0, 2 * 1024 * 1024, true},
                          {70 * 1000, 1024 * 1024, true},
                          {kLarge - 300000, 300000, true},
                          {kLarge - 300000, 400000, true},
                          {12345, 70, false},
                          {kLarge - 10, 70, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        dos::openRead(stream, "C:\\BIG.DAT");
        dos::seek(stream, static_cast<std::int64_t>(c.from));
        dos::viewNext(stream, c.n, buffer.data(), view);
        EXPECT_EQ(view.mapping >= 0, c.mapped);
        EXPECT_EQ(viewed(), file.substr(c.from, c.n));
        EXPECT_EQ(dos::viewedBytes(view, true), view.size);
        // The stream stands after the view, for views and reads alike.
        EXPECT_EQ(dos::position(stream), static_cast<std::int64_t>(c.from + view.size));
        char next[8] = {};
        const std::size_t got = dos::read(stream, next, sizeof next);
        EXPECT_EQ(std::string(next, got), file.substr(c.from + view.size, sizeof next));
        dos::close(stream);
    }
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(FileViewTest, AViewAfterBufferedReadsStartsAtThePosition) {
    const std::string file = randomBytes(kLarge);
    drive.write("BIG.DAT", file);
    dos::openRead(stream, "C:\\BIG.DAT");
    char piece[70];
    dos::read(stream, piece, sizeof piece);  // fills the stream's own buffer ahead
    dos::viewNext(stream, 70, buffer.data(), view);
    EXPECT_EQ(viewed(), file.substr(70, 70));
    dos::viewNext(stream, kLarge, buffer.data(), view);
    EXPECT_EQ(viewed(), file.substr(140));
}

TEST_F(FileViewTest, AFileCutUnderAMappedViewReadsAsZerosAndSaysWhere) {
    struct Case {
        std::size_t cut;
        const char* name;
    };
    const Case cases[] = {{0, "emptied"}, {8192, "at a page boundary"}, {1000000 + 17, "mid-page"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = randomBytes(kLarge);
        drive.write("CUT.DAT", file);
        dos::openRead(stream, "C:\\CUT.DAT");
        dos::viewNext(stream, kLarge, buffer.data(), view);
        ASSERT_GE(view.mapping, 0);
        std::filesystem::resize_file(drive.host("CUT.DAT"), c.cut);
        // Every byte is readable; none past the cut is the file's.
        const std::string seen = viewed();
        EXPECT_EQ(seen.substr(0, c.cut), file.substr(0, c.cut));
        EXPECT_EQ(seen.find_first_not_of('\0', c.cut), std::string::npos);
        EXPECT_EQ(dos::viewedBytes(view), c.cut);
        EXPECT_EQ(view.size, c.cut);
        dos::releaseView(view);
        dos::close(stream);
    }
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(FileViewTest, ACutInsideTheLastPageShowsWhenTheFileIsAsked) {
    const std::string file = randomBytes(kLarge);
    drive.write("CUT.DAT", file);
    dos::openRead(stream, "C:\\CUT.DAT");
    dos::viewNext(stream, kLarge, buffer.data(), view);
    ASSERT_GE(view.mapping, 0);
    std::filesystem::resize_file(drive.host("CUT.DAT"), kLarge - 50);
    // The last page still holds the bytes before the cut: no fault, the cut shows only on asking.
    EXPECT_EQ(view.data[kLarge - 51], file[kLarge - 51]);
    EXPECT_EQ(dos::viewedBytes(view), kLarge);
    EXPECT_EQ(dos::viewedBytes(view, true), kLarge - 50);
}

// Another thread (the workers that share a window) reads a mapped view's bytes without touching
// its pages, and a read stops at a cut; the thread that mapped it reads them too. A view that is
// read rather than mapped gives nothing to read: its bytes are in the caller's buffer.
TEST_F(FileViewTest, ReadsOfAMappedViewGiveItsBytesOnAnyThread) {
    const std::string file = randomBytes(kLarge);
    drive.write("BIG.DAT", file);
    dos::openRead(stream, "C:\\BIG.DAT");
    dos::seek(stream, 7000);
    dos::viewNext(stream, kLarge - 7000, buffer.data(), view);
    ASSERT_GE(view.mapping, 0);
    auto readAt = [&](std::size_t offset, std::size_t n) {
        const dos::ViewReads reads(view);
        std::string bytes(n, '\0');
        bytes.resize(reads.read(offset, bytes.data(), n));
        return bytes;
    };
    std::string elsewhere;
    std::thread([&] { elsewhere = readAt(262150, 262150); }).join();
    EXPECT_EQ(elsewhere, file.substr(7000 + 262150, 262150));
    EXPECT_EQ(readAt(0, 70), file.substr(7000, 70));

    std::filesystem::resize_file(drive.host("BIG.DAT"), 7000 + 300000);
    std::thread([&] { elsewhere = readAt(262150, 262150); }).join();
    EXPECT_EQ(elsewhere, file.substr(7000 + 262150, 300000 - 262150));
    dos::releaseView(view);

    dos::viewNext(stream, 70, buffer.data(), view);
    ASSERT_LT(view.mapping, 0);
    EXPECT_EQ(readAt(0, 70), "");
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(FileViewTest, AFaultOutsideTheViewsStillEndsTheProgram) {
    const std::string file = randomBytes(kLarge);
    drive.write("BIG.DAT", file);
    dos::openRead(stream, "C:\\BIG.DAT");
    dos::viewNext(stream, kLarge, buffer.data(), view);  // the guard is installed now
    ASSERT_GE(view.mapping, 0);
    const std::string host = drive.host("BIG.DAT").string();
    // Killed by SIGBUS; under a sanitizer its own report ends the program instead.
    EXPECT_DEATH(
        {
            FILE* f = std::fopen(host.c_str(), "rb");
            void* pages = mmap(nullptr, 65536, PROT_READ, MAP_PRIVATE, fileno(f), 0);
            std::filesystem::resize_file(host, 0);
            volatile char c = static_cast<const char*>(pages)[4096];
            (void)c;
            std::exit(0);
        },
        "");
}

}  // namespace
