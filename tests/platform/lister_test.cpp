// The companion lister LSX$.COM, run as a recursive search runs it: through the shell, found on
// PATH in drive Z:, its output redirected into the recursive list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using sifter::test::TempDrive;

class CompanionListerTest : public ::testing::Test {
  protected:
    CompanionListerTest() {
        dos::testing::mapDrive('Z', SIFTER_TOOLS_DIR);
        dos::testing::setEnvironment("PATH", "Z:\\");
        sifter::test::recordConditions();
    }
    ~CompanionListerTest() override {
        dos::setErrorHandler(nullptr);
        if (drive.exists("DOCS/RO")) chmod(drive.host("DOCS/RO").c_str(), 0755);
    }

    std::string list(const std::string& place) {
        dos::runCommand("LSX$ " + place + " > C:\\DRCT$$$2.DAT");
        EXPECT_TRUE(sifter::test::takeConditions().empty());
        return drive.read("DRCT$$$2.DAT");
    }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
};

TEST_F(CompanionListerTest, ListsTheTreeAsTheBuiltInWalkDoes) {
    drive.write("DOCS/a.x", "");
    drive.makeDirectory("DOCS/AB");
    drive.makeDirectory("DOCS/A/B");
    drive.makeDirectory("DOCS/!OLD");
    drive.makeDirectory("DOCS/.HIDDEN/IN");
    drive.makeDirectory("DOCS/RO/INNER");
    chmod(drive.host("DOCS/RO").c_str(), 0555);  // read-only: not listed, not entered
    std::filesystem::create_directory_symlink(drive.host("DOCS/AB"), drive.host("DOCS/LINK"));
    std::filesystem::create_directory_symlink(drive.host("DOCS"), drive.host("DOCS/A/LOOP"));
    mkfifo(drive.host("DOCS/PIPE").c_str(), 0644);

    // An empty first line, then unsigned byte order: "!" before "*", "B" before "\".
    EXPECT_EQ(list("C:\\DOCS\\*.X"),
              "\r\n"
              "C:\\DOCS\\!OLD\\*.X\r\n"
              "C:\\DOCS\\*.X\r\n"
              "C:\\DOCS\\AB\\*.X\r\n"
              "C:\\DOCS\\A\\*.X\r\n"
              "C:\\DOCS\\A\\B\\*.X\r\n");
    EXPECT_EQ(list("C:\\*.X"),  // a root place
              "\r\n"
              "C:\\*.X\r\n"
              "C:\\DOCS\\!OLD\\*.X\r\n"
              "C:\\DOCS\\*.X\r\n"
              "C:\\DOCS\\AB\\*.X\r\n"
              "C:\\DOCS\\A\\*.X\r\n"
              "C:\\DOCS\\A\\B\\*.X\r\n");
}

TEST_F(CompanionListerTest, KeepsThePlaceAsGivenAndFollowsTheCurrentDirectory) {
    drive.makeDirectory("Docs/Sub");
    drive.makeDirectory("M\xC3\xBCller/Jahr");  // Müller/Jahr
    dos::changeDirectory("C:\\DOCS");
    EXPECT_EQ(list("sub\\*.txt"), "\r\nsub\\*.txt\r\n");
    EXPECT_EQ(list("..\\m\x81ller\\*.*"), "\r\n..\\m\x81ller\\*.*\r\n..\\m\x81ller\\Jahr\\*.*\r\n");
}

TEST_F(CompanionListerTest, HasNoLimitOnDirectories) {
    for (int k = 0; k < 520; ++k) drive.makeDirectory("T/D" + std::to_string(k));
    std::string out = list("C:\\T\\*.*");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 522);
}

}  // namespace

namespace {

// A stand-in for the companion run in-process: it searches, expects, fails, and says what it got.
dos::Bytes tailSeen;
void standIn(const dos::Bytes& tail, const dos::ShellWrite& write) {
    tailSeen = tail;
    dos::expectSearches({"C:\\OTHER\\*.*"});
    dos::Bytes names;
    for (dos::Bytes name = dos::findFirst("C:\\OTHER\\*.*", 0); !name.empty();
         name = dos::findNext()) {
        names += name + "\r\n";
    }
    dos::raise(dos::Condition::PathNotFound, "cannot search", "C:\\NOWHERE\\*.*", "gone");
    write(names);
}

}  // namespace

// The tools directory's companion as a shell built-in: its output goes through "> FILE", and the
// caller's search in progress, handler, last failure and current directory stay as they were.
TEST_F(CompanionListerTest, RunInProcessLeavesTheCallerAsItWas) {
    dos::setShellBuiltIn("LSX$.COM", standIn);
    drive.write("DOCS/A.TXT", "");
    drive.write("DOCS/B.TXT", "");
    drive.write("DOCS/C.TXT", "");
    drive.write("OTHER/X.DAT", "");
    dos::changeDirectory("C:\\DOCS");
    dos::raise(dos::Condition::FileNotFound, "cannot open", "C:\\KEPT.TXT", "kept");
    sifter::test::takeConditions();

    EXPECT_EQ(dos::findFirst("C:\\DOCS\\*.TXT", 0), "A.TXT");
    dos::runCommand("LSX$  C:\\DOCS\\*.X > C:\\DRCT$$$2.DAT");
    EXPECT_EQ(dos::findNext(), "B.TXT");
    EXPECT_EQ(dos::findNext(), "C.TXT");
    EXPECT_EQ(dos::findNext(), "");

    EXPECT_EQ(tailSeen, "C:\\DOCS\\*.X");
    EXPECT_EQ(drive.read("DRCT$$$2.DAT"), "X.DAT\r\n");
    EXPECT_TRUE(sifter::test::takeConditions().empty());
    EXPECT_EQ(dos::lastFailure().name, "C:\\KEPT.TXT");
    EXPECT_EQ(dos::currentDirectory(), "C:\\DOCS");
    dos::setShellBuiltIn("LSX$.COM", nullptr);
}

namespace {

void outOfMemory(const dos::Bytes&, const dos::ShellWrite&) {
    throw std::bad_alloc();
}

}  // namespace

// The companion in-process out of memory: no list is left (not an empty one that a search would
// take for a tree without files), and the caller meets the want of memory, saying which list.
TEST_F(CompanionListerTest, RunInProcessOutOfMemoryLeavesNoListAndSaysSo) {
    dos::setShellBuiltIn("LSX$.COM", outOfMemory);
    drive.makeDirectory("DOCS/SUB");
    drive.write("DRCT$$$2.DAT", "\r\nC:\\OLD\\*.*\r\n");
    dos::runCommand("LSX$ C:\\DOCS\\*.* > C:\\DRCT$$$2.DAT");
    EXPECT_EQ(sifter::test::takeConditions(), std::vector{dos::Condition::OutOfMemory});
    EXPECT_FALSE(drive.exists("DRCT$$$2.DAT"));
    EXPECT_EQ(dos::describeFailure(dos::lastFailure()),
              "cannot list C:\\DOCS\\*.* (" + drive.host("DOCS").string() +
                  "): out of memory while the list was made");
    dos::setShellBuiltIn("LSX$.COM", nullptr);
}
