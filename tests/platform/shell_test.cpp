// The built-in command interpreter: COPY, "> FILE", and programs found as NAME.COM or NAME.EXE
// and run without any host shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Condition;
using sifter::test::takeConditions;
using sifter::test::TempDrive;

// A program that writes each argument in brackets, its working directory and its C: mapping.
const char* kEchoArguments =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
    "printf 'cwd=%s\\n' \"$(pwd -P)\"\n"
    "printf 'C=%s\\n' \"$SIFTER_DRIVE_C\"\n";

// Runs command lines through dos::runCommand against a temporary drive C: and judges them by the
// files left there, the text on the screen and the error conditions recorded. Programs are small
// host scripts stored under DOS names, so their redirected output tells which one ran and with
// what words. The base state must be set up in order: the platform starts, then the drive is made,
// then conditions are recorded. Tests that provoke no error end by checking that no condition was
// raised.
class ShellTest : public ::testing::Test {
  protected:
    ShellTest() { sifter::test::recordConditions(); }
    // Runs before the members are destroyed, and keeps the handler from outliving the test.
    ~ShellTest() override { dos::setErrorHandler(nullptr); }

    // The execute bits let the host start the file; its "#!" line, not the DOS extension, picks
    // the interpreter.
    void program(const std::string& relative, const std::string& script) {
        drive.write(relative, script);
        chmod(drive.host(relative).c_str(), 0755);
    }

    // Looks at one row at a time, so a message wrapped over two rows would not be found.
    bool screenShows(const std::string& text) {
        for (int row = 1; row <= 25; ++row) {
            if (dos::testing::rowText(row).find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Members are initialised in the order declared, so this must stay above drive to start the
    // platform first. The comma expression only gives the call a value to store.
    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
};

TEST_F(ShellTest, CopyReplacesTheDestination) {
    drive.write("DRCT$$$3.DAT", "C:\\A\\*.*\r\n");
    // The old contents are 18 bytes and the new ones 10, so a copy that overwrote without
    // truncating would leave a visible tail.
    drive.write("DRCT$$$$.DAT", "older and longer\r\n");
    dos::runCommand("COPY C:\\DRCT$$$3.DAT  C:\\DRCT$$$$.DAT >NUL");
    EXPECT_EQ(drive.read("DRCT$$$$.DAT"), "C:\\A\\*.*\r\n");
    EXPECT_FALSE(drive.exists("NUL"));

    drive.write("EMPTY.DAT", "");
    // Lower-case names reach the upper-case files, and an empty source still counts as a copied
    // file and empties the destination.
    dos::runCommand("copy c:\\empty.dat c:\\drct$$$$.dat > C:\\OUT.TXT");
    EXPECT_EQ(drive.read("DRCT$$$$.DAT"), "");
    EXPECT_EQ(drive.read("OUT.TXT"), "        1 file(s) copied\r\n");

    // The two names differ only in case and mean one file; opening it for writing as the
    // destination would empty it before it was read.
    dos::runCommand("COPY C:\\OUT.TXT C:\\out.txt >NUL");  // never onto itself
    EXPECT_EQ(drive.read("OUT.TXT"), "        1 file(s) copied\r\n");
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(ShellTest, AProgramRunsWithItsWordsAndRedirectedOutput) {
    program("Docs/ECHOARGS.COM", kEchoArguments);
    dos::changeDirectory("C:\\DOCS");
    dos::runCommand("echoargs one  two > C:\\OUT.TXT");
    // The script prints its directory with links resolved, so the expected path has to be
    // canonical too. Two blanks between words make no empty argument, and the redirection is not
    // passed on.
    std::string expected =
        "[one]\n[two]\ncwd=" + std::filesystem::canonical(drive.host("Docs")).string() +
        "\nC=" + drive.root().string() + "\n";
    EXPECT_EQ(drive.read("OUT.TXT"), expected);
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(ShellTest, ProgramsAreFoundAsComThenExeInTheCurrentDirectoryThenOnPath) {
    program("TOOL.COM", "#!/bin/sh\necho com\n");
    program("TOOL.EXE", "#!/bin/sh\necho exe\n");
    program("Bin/ONLY.EXE", "#!/bin/sh\necho only\n");
    program("Bin/TOOL.COM", "#!/bin/sh\necho path\n");
    program("SCRIPT.BAT", "#!/bin/sh\necho bat\n");
    // The search must get past a directory that does not exist and an empty entry before it
    // reaches C:\BIN.
    dos::testing::setEnvironment("PATH", "C:\\NONE;;C:\\BIN");
    dos::runCommand("TOOL > C:\\OUT.TXT");
    EXPECT_EQ(drive.read("OUT.TXT"), "com\n");
    dos::runCommand("TOOL.EXE > C:\\OUT.TXT");
    EXPECT_EQ(drive.read("OUT.TXT"), "exe\n");
    dos::runCommand("ONLY > C:\\OUT.TXT");
    EXPECT_EQ(drive.read("OUT.TXT"), "only\n");
    // A name with a directory is looked up there alone, so the TOOL.COM in the current directory
    // does not win.
    dos::runCommand("C:\\BIN\\TOOL > C:\\OUT.TXT");
    EXPECT_EQ(drive.read("OUT.TXT"), "path\n");

    dos::runCommand("SCRIPT > C:\\OUT.TXT");
    EXPECT_EQ(drive.read("OUT.TXT"), "");  // the output file is made before the look-up
    EXPECT_TRUE(screenShows("Bad command or file name"));
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(ShellTest, ShellCharactersInAPlaceRunNothingElse) {
    program("ECHOARGS.COM", kEchoArguments);
    // In a host shell each ">Pn" would make a file.
    const std::string place = "C:\\X;>P1|>P2`>P3`$(>P4)&>P5\\*.TXT";
    dos::runCommand("ECHOARGS " + place + " > C:\\OUT.TXT");
    std::string out = drive.read("OUT.TXT");
    EXPECT_EQ(out.substr(0, out.find('\n')), "[" + place + "]");
    EXPECT_EQ(std::count(out.begin(), out.end(), '['), 1);
    // Each name is looked for on the drive and in the test's own working directory, where a host
    // shell might have put it.
    for (const char* name : {"P1", "P2", "P3", "P4", "P5"}) {
        EXPECT_FALSE(drive.exists(name)) << name;
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
}

TEST_F(ShellTest, RedirectionNeverFollowsALinkOrLeavesTheDrive) {
    TempDrive elsewhere('E');
    elsewhere.write("victim.txt", "precious");
    // The output name already exists as a link to a file on another drive, so writing through it
    // would destroy that file.
    std::filesystem::create_symlink(elsewhere.host("victim.txt"), drive.host("DRCT$$$2.DAT"));
    program("ECHOARGS.COM", kEchoArguments);
    dos::runCommand("ECHOARGS x > C:\\DRCT$$$2.DAT");
    dos::runCommand("ECHOARGS x > C:\\..\\ESCAPE.TXT");
    EXPECT_EQ(elsewhere.read("victim.txt"), "precious");
    EXPECT_FALSE(std::filesystem::exists(drive.root().parent_path() / "ESCAPE.TXT"));
    EXPECT_TRUE(screenShows("File creation error"));
}

TEST_F(ShellTest, FailingToStartTheInterpreter) {
    drive.write("A.DAT", "a");
    dos::testing::setEnvironment("COMSPEC", "");
    dos::runCommand("COPY C:\\A.DAT C:\\B.DAT");
    // COPY is built in, yet it still depends on COMSPEC: the failure is raised as a condition and
    // nothing is copied.
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::OutOfMemory});
    EXPECT_FALSE(drive.exists("B.DAT"));

    dos::testing::setEnvironment("COMSPEC", "Z:\\COMMAND.COM");
    // The command proper is 28 characters with its last blank, and the padding makes it 138, so
    // trailing blanks count towards the limit.
    dos::runCommand("COPY C:\\A.DAT C:\\B.DAT >NUL " + std::string(110, ' '));  // over 124
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::Other});
    EXPECT_FALSE(drive.exists("B.DAT"));
}

}  // namespace
