// File names typed in code page 437 against host names in UTF-8: case is ignored for ASCII
// letters and for the seven CP437 letters with a capital form, and for no other letter.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using sifter::test::TempDrive;

// A letter pair as the programs see it (CP437) and as the host spells it (UTF-8).
struct Letter {
    const char* what;
    char small, capital;      // CP437 bytes
    const char* smallHost;    // UTF-8
    const char* capitalHost;  //
};

const Letter kFolded[] = {
    {"a umlaut", '\x84', '\x8E', "\xC3\xA4", "\xC3\x84"},
    {"o umlaut", '\x94', '\x99', "\xC3\xB6", "\xC3\x96"},
    {"u umlaut", '\x81', '\x9A', "\xC3\xBC", "\xC3\x9C"},
    {"e acute", '\x82', '\x90', "\xC3\xA9", "\xC3\x89"},
    {"n tilde", '\xA4', '\xA5', "\xC3\xB1", "\xC3\x91"},
    {"a ring", '\x86', '\x8F', "\xC3\xA5", "\xC3\x85"},
    {"c cedilla", '\x87', '\x80', "\xC3\xA7", "\xC3\x87"},
};

class NameCaseTest : public ::testing::Test {
  protected:
    NameCaseTest() { sifter::test::recordConditions(); }
    ~NameCaseTest() override { dos::setErrorHandler(nullptr); }

    // The contents of the file a path opens, or "not found" when it gives a condition.
    std::string opened(const dos::Bytes& path) {
        dos::Stream stream;
        dos::openRead(stream, path);
        if (!sifter::test::takeConditions().empty()) return "not found";
        char buffer[64];
        const std::size_t n = dos::read(stream, buffer, sizeof buffer);
        dos::close(stream);
        return std::string(buffer, n);
    }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
};

// Host "<small>x.txt" opened as "C:\<CAPITAL>X.TXT", and host "<CAPITAL>Y.TXT" as
// "c:\<small>y.txt".
TEST_F(NameCaseTest, EachFoldedLetterFindsTheHostNameInTheOtherCase) {
    for (const Letter& l : kFolded) {
        SCOPED_TRACE(l.what);
        drive.write(std::string(l.smallHost) + "x.txt", "small");
        drive.write(std::string(l.capitalHost) + "Y.TXT", "capital");
        EXPECT_EQ(opened("C:\\" + std::string(1, l.capital) + "X.TXT"), "small");
        EXPECT_EQ(opened("c:\\" + std::string(1, l.small) + "y.txt"), "capital");
        // Each spelled as on the host still opens, of course.
        EXPECT_EQ(opened("C:\\" + std::string(1, l.small) + "x.txt"), "small");
        EXPECT_EQ(opened("C:\\" + std::string(1, l.capital) + "Y.TXT"), "capital");
    }
}

// The same folding applies to directories on the way, to patterns and to files written again.
TEST_F(NameCaseTest, DirectoriesPatternsAndWritesFoldTheSameLetters) {
    for (const Letter& l : kFolded) {
        SCOPED_TRACE(l.what);
        const std::string directory = std::string("dir") + l.smallHost;
        drive.write(directory + "/note.txt", "in the directory");
        const dos::Bytes typedDirectory = std::string("C:\\DIR") + l.capital;
        EXPECT_EQ(opened(typedDirectory + "\\NOTE.TXT"), "in the directory");

        // A pattern in capitals finds the small name and returns it in its own CP437 form.
        EXPECT_EQ(dos::findFirst(typedDirectory + "\\*.*", 0), "note.txt");
        EXPECT_EQ(dos::findFirst(std::string("C:\\") + "DIR" + l.capital, 16),
                  std::string("dir") + l.small);

        // Appending to the capital spelling writes into the existing small-named file.
        dos::Stream stream;
        dos::openAppend(stream, typedDirectory + "\\NOTE.TXT");
        dos::writeLine(stream, " more");
        dos::close(stream);
        EXPECT_TRUE(sifter::test::takeConditions().empty());
        EXPECT_EQ(drive.read(directory + "/note.txt"), "in the directory more\r\n");
        EXPECT_FALSE(drive.exists(directory + "/NOTE.TXT"));
    }
}

// Other CP437 letter pairs keep their case: typing AE finds no file spelled with ae, and an
// accented letter with no capital in the code page matches only itself.
TEST_F(NameCaseTest, OtherLettersAreNotFolded) {
    drive.write("\xC3\xA6x.txt", "ae");               // U+00E6, CP437 91h
    drive.write("\xC3\xA1y.txt", "a acute");          // U+00E1, CP437 A0h
    EXPECT_EQ(opened("C:\\\x92X.TXT"), "not found");  // 92h: AE
    EXPECT_EQ(opened("C:\\\x91X.TXT"), "ae");
    EXPECT_EQ(opened("C:\\AY.TXT"), "not found");
    EXPECT_EQ(opened("C:\\\xA0Y.TXT"), "a acute");
}

}  // namespace
