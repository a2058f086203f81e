// DOS paths over mapped host directories: which host file a path names, and which condition a
// path that names none gives.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Condition;
using sifter::test::TempDrive;

class DrivesTest : public ::testing::Test {
  protected:
    DrivesTest() {
        drive.write("Docs/a.txt", "docs-a");
        drive.write("Docs/Sub/b.txt", "sub-b");
        drive.write("top.txt", "top");
        drive.write("M\xC3\xBCller.txt", "umlaut");  // Müller.txt in UTF-8
        drive.write("raw\xE9.txt", "latin-1");       // not UTF-8
        drive.write("README", "upper");
        drive.write("readme", "lower");
        missing.emplace('D');
        missingRoot = missing->root();
        std::filesystem::remove_all(missingRoot);
        sifter::test::recordConditions();
    }
    ~DrivesTest() override { dos::setErrorHandler(nullptr); }

    // The contents of the file a path opens, or the condition it gives.
    std::string opened(const dos::Bytes& path) {
        dos::Stream stream;
        dos::openRead(stream, path);
        auto conditions = sifter::test::takeConditions();
        if (!conditions.empty()) return "condition " + std::to_string(int(conditions.front()));
        char buffer[64];
        std::size_t n = dos::read(stream, buffer, sizeof buffer);
        dos::close(stream);
        return std::string(buffer, n);
    }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
    std::optional<TempDrive> missing;
    std::filesystem::path missingRoot;
};

std::string condition(Condition c) {
    return "condition " + std::to_string(int(c));
}

TEST_F(DrivesTest, PathsResolveInDosTerms) {
    dos::changeDirectory("C:\\DOCS");
    sifter::test::takeConditions();
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"a.txt", "docs-a"},      // relative to the current directory
        {"SUB\\B.TXT", "sub-b"},  // case ignored
        {"C:\\TOP.TXT", "top"},   // absolute
        {"\\top.txt", "top"},     // absolute on the current drive
        // "/" is part of a name, which no host entry holds: never the host's separator.
        {"C:/Docs/a.txt", condition(Condition::FileNotFound)},
        {"C:\\Docs/a.txt", condition(Condition::FileNotFound)},
        {"C:\\Docs/Sub\\b.txt", condition(Condition::PathNotFound)},
        {"..\\top.txt", "top"},               // ".." in DOS terms
        {"Sub\\..\\..\\top.txt", "top"},      //
        {"C:..\\TOP.TXT", "top"},             // relative to the drive's current directory
        {"C:\\.\\Docs\\.\\a.txt", "docs-a"},  //
        {"..\\..\\top.txt", condition(Condition::PathNotFound)},  // never above the drive
        {"C:\\..\\top.txt", condition(Condition::PathNotFound)},  //
        {"missing.txt", condition(Condition::FileNotFound)},
        {"C:\\NODIR\\X.TXT", condition(Condition::PathNotFound)},
        {"C:\\TOP.TXT\\X", condition(Condition::PathNotFound)},  // a file is no directory
        {"Q:\\X.TXT", condition(Condition::PathNotFound)},       // unmapped drive
        {"D:\\X.TXT", condition(Condition::DiskNotReady)},       // mapped, directory missing
        {"C:\\DOCS\\", condition(Condition::PathNotFound)},      // no file name
        {"C:\\DOCS", condition(Condition::Other)},               // a directory
        {"C:\\M\x81ller.txt", "umlaut"},                         // CP437 form of the name
        {"C:\\M\x9aLLER.TXT", "umlaut"},                         // and upper-cased
        {"C:\\raw\xE9.txt", "latin-1"},                          // host bytes without a CP437 form
        {"C:\\README", "upper"},                                 // an exact spelling first
        {"C:\\readme", "lower"},                                 //
        {"C:\\ReadMe", "upper"},                                 // otherwise the first by name
    };
    for (const auto& c : cases) EXPECT_EQ(opened(c.path), c.expected) << c.path;
}

TEST_F(DrivesTest, HostNamesAreSeenInCodePage437) {
    EXPECT_EQ(dos::findFirst("C:\\M*.TXT", 0), "M\x81ller.txt");
    EXPECT_EQ(dos::findFirst("C:\\RAW*.*", 0), "raw\xE9.txt");
    dos::changeDirectory("C:\\docs\\SUB");
    EXPECT_EQ(dos::currentDirectory(), "C:\\Docs\\Sub");  // the host's spelling
    EXPECT_TRUE(sifter::test::takeConditions().empty());
}

TEST_F(DrivesTest, NewNamesKeepTheSpellingGiven) {
    dos::Stream stream;
    dos::openWrite(stream, "C:\\Docs\\New F\x81r.TXT");
    dos::writeLine(stream, "x");
    dos::close(stream);
    EXPECT_TRUE(drive.exists("Docs/New F\xC3\xBCr.TXT"));
    // An existing name is written whatever its case.
    dos::openWrite(stream, "C:\\TOP.TXT");
    dos::close(stream);
    EXPECT_EQ(drive.read("top.txt"), "");
    EXPECT_FALSE(drive.exists("TOP.TXT"));
}

// A "/" inside a DOS name never divides it on the host: such a name finds nothing, makes nothing
// and deletes nothing, even where the host path it spells is there.
TEST_F(DrivesTest, ASlashInANameNeverReachesTheHost) {
    EXPECT_EQ(dos::findFirst("C:\\Docs/a.txt", 0), "");
    EXPECT_EQ(dos::findFirst("C:\\Docs/*.txt", 0), "");
    EXPECT_TRUE(sifter::test::takeConditions().empty());

    dos::Stream stream;
    dos::openWrite(stream, "C:\\Docs/new.txt");
    dos::openAppend(stream, "C:\\Docs/a.txt");
    EXPECT_FALSE(dos::isOpen(stream));
    EXPECT_EQ(sifter::test::takeConditions(), std::vector<Condition>(2, Condition::Other));
    dos::deleteFiles("C:\\Docs/a.txt");
    dos::changeDirectory("C:\\X/..\\Docs");
    EXPECT_EQ(sifter::test::takeConditions(),
              (std::vector<Condition>{Condition::FileNotFound, Condition::PathNotFound}));
    EXPECT_FALSE(drive.exists("Docs/new.txt"));
    EXPECT_EQ(drive.read("Docs/a.txt"), "docs-a");
}

TEST_F(DrivesTest, EachDriveKeepsItsCurrentDirectory) {
    TempDrive other('E');
    other.makeDirectory("Work");
    dos::changeDirectory("E:\\WORK");
    EXPECT_EQ(dos::currentDirectory(), "C:\\");  // the current drive stays
    dos::changeDirectory("DOCS");
    EXPECT_EQ(dos::currentDirectory(), "C:\\Docs");
    dos::Stream stream;
    dos::openWrite(stream, "E:NOTE.TXT");  // E:'s own current directory
    dos::close(stream);
    EXPECT_TRUE(other.exists("Work/NOTE.TXT"));
    dos::changeDirectory("\\");
    EXPECT_EQ(dos::currentDirectory(), "C:\\");
    EXPECT_TRUE(sifter::test::takeConditions().empty());

    dos::changeDirectory("..");
    dos::changeDirectory("C:\\NOWHERE");
    dos::changeDirectory("C:\\TOP.TXT");
    EXPECT_EQ(sifter::test::takeConditions(), std::vector<Condition>(3, Condition::PathNotFound));
    EXPECT_EQ(dos::currentDirectory(), "C:\\");
}

}  // namespace
