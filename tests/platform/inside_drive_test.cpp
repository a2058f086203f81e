// Opens inside a drive: links followed as far as they stay inside its directory, by openat2 and
// by the walk that stands in for it on a kernel without.
#include "platform/files/inside_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "tests/support/temp_drive.h"

namespace {

using sifter::test::TempDrive;

// Each test runs with the bool parameter passed to walkOnly, so one set of expectations holds for
// both ways of opening. The constructor lays out files and links in drive, with outside as the
// place that links must not reach, and the tests compare what open returns.
class InsideDriveTest : public ::testing::TestWithParam<bool> {
  protected:
    InsideDriveTest() {
        dos::detail::walkOnly(GetParam());
        drive.write("T/IN.TXT", "inside");
        drive.write("T/SUB/DEEP.TXT", "deep");
        outside.write("SECRET.TXT", "secret");
        link("IN.TXT", "T/REL.TXT");
        link(drive.host("T/IN.TXT"), "T/ABS.TXT");
        link("../IN.TXT", "T/SUB/UP.TXT");
        link("SUB", "T/INDIR");
        link(outside.host("SECRET.TXT"), "T/OUT.TXT");
        // From T, "../.." is the parent of the drive's root, so this link reaches the other
        // directory only because both roots have the same parent.
        link("../../" + outside.root().filename().string() + "/SECRET.TXT", "T/RELOUT.TXT");
        link(outside.root(), "T/OUTDIR");
        // Taken from T/SUB, the three steps lead to T, to the root and then to its parent, one
        // level too far.
        link("../../..", "T/SUB/ABOVE");
        link("LOOP2", "T/LOOP1");
        link("LOOP1", "T/LOOP2");
        // The target does not exist yet, so an open with O_CREAT through this link has to make
        // T/NEW.TXT.
        link("NEW.TXT", "T/MAKE.TXT");
        link(outside.host("MADE.TXT"), "T/MAKEOUT.TXT");
    }
    // The setting is not held by the fixture and would carry over into later tests, so it is put
    // back here.
    ~InsideDriveTest() override { dos::detail::walkOnly(false); }

    // The target is stored as given: a relative one counts from the link's own directory, and it
    // need not exist.
    void link(const std::filesystem::path& target, const std::string& at) const {
        std::filesystem::create_symlink(target, drive.host(at));
    }

    // What the open of a path below the drive gives: its bytes, or the host's error.
    std::string open(const std::string& relative, int flags = O_RDONLY) const {
        return openBelow(drive.root().string(), relative, flags);
    }
    static std::string openBelow(const std::string& root, const std::string& relative,
                                 int flags = O_RDONLY) {
        const int fd = dos::detail::openInsideDrive(root, root + "/" + relative, flags, 0644);
        if (fd < 0) return std::string("errno ") + std::to_string(errno);
        char bytes[64];
        // On a descriptor opened with O_WRONLY the read fails and the result is "", which still
        // differs from the "errno N" of a refused open.
        const ssize_t got = ::read(fd, bytes, sizeof bytes);
        ::close(fd);
        return std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    static std::string error(int number) { return "errno " + std::to_string(number); }

    // Members are initialised in the order of declaration, so startForTests runs before either
    // TempDrive is made.
    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
    TempDrive outside{'D'};
};

TEST_P(InsideDriveTest, LinksAreFollowedAsFarAsTheyStayInside) {
    const struct {
        const char* path;
        // Holds the file's bytes or the text from error(), so one comparison covers both success
        // and refusal.
        std::string read;
    } cases[] = {
        {"T/IN.TXT", "inside"},
        {"T/REL.TXT", "inside"},
        {"T/ABS.TXT", "inside"},
        {"T/SUB/UP.TXT", "inside"},
        {"T/INDIR/DEEP.TXT", "deep"},
        {"T/INDIR/UP.TXT", "inside"},
        {"T/OUT.TXT", error(EXDEV)},
        {"T/RELOUT.TXT", error(EXDEV)},
        {"T/OUTDIR/SECRET.TXT", error(EXDEV)},
        {"T/SUB/ABOVE/tmp", error(EXDEV)},
        {"T/../../x", error(EXDEV)},
        {"T/LOOP1", error(ELOOP)},
        {"T/NONE.TXT", error(ENOENT)},
    };
    for (const auto& c : cases) EXPECT_EQ(open(c.path), c.read) << c.path;
}

// A drive mapped through a link: an absolute link inside it may name its directory either way.
TEST_P(InsideDriveTest, AnAbsoluteLinkMayNameTheDriveByItsResolvedPath) {
    const std::string alias = drive.root().string() + "-alias";
    std::filesystem::create_directory_symlink(drive.root(), alias);
    link(drive.host("T/IN.TXT"), "T/REAL.TXT");
    link(alias + "/T/IN.TXT", "T/ALIAS.TXT");
    EXPECT_EQ(openBelow(alias, "T/REAL.TXT"), "inside");
    EXPECT_EQ(openBelow(alias, "T/ALIAS.TXT"), "inside");
    EXPECT_EQ(openBelow(alias, "T/OUT.TXT"), error(EXDEV));
    // This removes the link itself, not the directory it names; it lies beside the drive's root,
    // not inside it.
    std::filesystem::remove(alias);
}

TEST_P(InsideDriveTest, AFileMadeThroughALinkIsMadeOnlyInside) {
    EXPECT_EQ(open("T/MAKE.TXT", O_WRONLY | O_CREAT), "");
    EXPECT_TRUE(drive.exists("T/NEW.TXT"));
    EXPECT_EQ(open("T/MAKEOUT.TXT", O_WRONLY | O_CREAT), error(EXDEV));
    EXPECT_FALSE(outside.exists("MADE.TXT"));
    // A link refused in the last name is refused, inside or not.
    EXPECT_EQ(open("T/MAKE.TXT", O_WRONLY | O_CREAT | O_NOFOLLOW), error(ELOOP));
}

TEST_P(InsideDriveTest, PathsNotBelowTheDriveOrTooLongAreRefused) {
    const std::string root = drive.root().string();
    // Cleared first so that an ENOENT left by an earlier call cannot satisfy the check.
    errno = 0;
    // Called directly because openBelow puts the root before every path and could not pass one
    // outside it.
    EXPECT_LT(dos::detail::openInsideDrive(root, outside.host("SECRET.TXT").string(), O_RDONLY), 0);
    EXPECT_EQ(errno, ENOENT);
    // The last name alone has PATH_MAX characters, so the path is too long whatever the length of
    // the root.
    const std::string tooLong = root + "/" + std::string(PATH_MAX, 'x');
    EXPECT_LT(dos::detail::openInsideDrive(root, tooLong, O_RDONLY), 0);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

// Bool() gives false and true, named Openat2 and Walk in the test names.
INSTANTIATE_TEST_SUITE_P(OpenOrWalk, InsideDriveTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Walk" : "Openat2"; });

}  // namespace
