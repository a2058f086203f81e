// The work files keep their DOS names in the root of C:, but by default their bytes lie in a
// directory of the run's own (mode 0700, under TMPDIR here), which the end of the program removes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using sifter::test::TempDrive;

class WorkFilesTest : public ::testing::Test {
  protected:
    WorkFilesTest() {
        setenv("TMPDIR", tmp.root().c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        dos::testing::keepWorkFilesPrivate();
    }
    ~WorkFilesTest() override {
        dos::finish();
        unsetenv("TMPDIR");
    }

    // The entries of the temporary directory: the private directory, while there is one.
    std::vector<fs::path> privateDirectories() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(tmp.root())) found.push_back(entry.path());
        return found;
    }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive{'C'};
    TempDrive tmp{'T'};
};

TEST_F(WorkFilesTest, TheDosNamesReachThePrivateDirectoryAndNothingElse) {
    dos::Stream list;
    dos::openWorkFile(list, "C:\\DRCT$$$2.DAT");
    ASSERT_TRUE(dos::isOpen(list));
    dos::writeLine(list, "C:\\*.TXT");
    dos::close(list);

    // Not in the root of C:, and no pattern there finds it; the name does, in any letter case.
    EXPECT_FALSE(drive.exists("DRCT$$$2.DAT"));
    EXPECT_EQ(dos::findFirst("C:\\*.*", dos::attr::kHidden), "");
    EXPECT_EQ(dos::findFirst("c:\\drct$$$2.dat", 0), "DRCT$$$2.DAT");

    const auto directories = privateDirectories();
    ASSERT_EQ(directories.size(), 1u);
    struct stat info {};
    ASSERT_EQ(stat(directories[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(dos::diagnosticHostPath("C:\\DRCT$$$2.DAT"),
              (directories[0] / "DRCT$$$2.DAT").string());

    // The shell's redirection and COPY reach the same files; so do reads and deletion.
    dos::runCommand("COPY C:\\DRCT$$$2.DAT  C:\\DRCT$$$$.DAT >NUL");
    dos::openLines(list, "C:\\DRCT$$$$.DAT");
    EXPECT_EQ(dos::readLine(list), "C:\\*.TXT");
    dos::close(list);
    dos::runCommand("COPY C:\\DRCT$$$$.DAT C:\\DRCT$$$3.DAT > C:\\DRCT$$$2.DAT");
    EXPECT_TRUE(fs::exists(directories[0] / "DRCT$$$3.DAT"));
    dos::deleteFiles("C:\\DRCT$$$3.DAT");
    EXPECT_EQ(dos::findFirst("C:\\DRCT$$$3.DAT", 0), "");
    EXPECT_FALSE(drive.exists("DRCT$$$3.DAT"));

    // Other names in the root, and the same names below it, stay the drive's.
    dos::openWorkFile(list, "C:\\SUB\\DRCT$$$2.DAT");
    dos::close(list);
    drive.makeDirectory("SUB");
    dos::openWorkFile(list, "C:\\SUB\\DRCT$$$2.DAT");
    dos::close(list);
    EXPECT_TRUE(drive.exists("SUB/DRCT$$$2.DAT"));

    // The end of the program removes the directory and what is in it.
    dos::finish();
    EXPECT_TRUE(privateDirectories().empty());
}

TEST_F(WorkFilesTest, AllRunsMakeADirectoryOfTheirOwn) {
    dos::Stream list;
    dos::openWorkFile(list, "C:\\DRCT$$$2.DAT");
    dos::close(list);
    const auto first = privateDirectories();
    dos::finish();
    dos::openWorkFile(list, "C:\\DRCT$$$2.DAT");
    dos::close(list);
    const auto second = privateDirectories();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0], second[0]);
}

}  // namespace
