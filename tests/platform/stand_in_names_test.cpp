// Host names holding bytes a DOS name cannot hold ("\", ":", "*", "?", line ends, 1Ah) are seen
// under stand-in spellings: the not sign AAh and the byte's two hex digits. A stand-in is listed,
// opens the same entry again, and is never the name of another entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using sifter::test::TempDrive;

// A DOS text with "%" written for the stand-in mark AAh (the not sign), for readable tables.
dos::Bytes marked(const char* text) {
    dos::Bytes out = text;
    std::replace(out.begin(), out.end(), '%', '\xAA');
    return out;
}

class StandInNamesTest : public ::testing::Test {
  protected:
    StandInNamesTest() { sifter::test::recordConditions(); }
    ~StandInNamesTest() override { dos::setErrorHandler(nullptr); }

    std::vector<dos::Bytes> listed(const dos::Bytes& spec, int attributes) {
        std::vector<dos::Bytes> names;
        for (dos::Bytes name = dos::findFirst(spec, attributes); !name.empty();
             name = dos::findNext()) {
            names.push_back(name);
        }
        return names;
    }

    // The contents of the file a path opens, or "not opened".
    std::string opened(const dos::Bytes& path) {
        dos::Stream stream;
        dos::openRead(stream, path);
        if (!sifter::test::takeConditions().empty() || !dos::isOpen(stream)) return "not opened";
        char buffer[64];
        const std::size_t n = dos::read(stream, buffer, sizeof buffer);
        dos::close(stream);
        return std::string(buffer, n);
    }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
};

struct OddName {
    const char* host;     // on the host (UTF-8, or bytes that are not)
    const char* standIn;  // as the programs see it, "%" for the mark
};

const OddName kOddNames[] = {
    {"a\\b.txt", "a%5Cb.txt"},
    {"x:y.txt", "x%3Ay.txt"},
    {"q?.txt", "q%3F.txt"},
    {"st*r.txt", "st%2Ar.txt"},
    {"two\nlines", "two%0Alines"},
    {"cr\rname", "cr%0Dname"},
    {"end\x1A"
     "mark",
     "end%1Amark"},
    // A name that is not UTF-8 keeps its own bytes, but not its backslash.
    {"a\\b\xFF.txt", "a%5Cb\xFF.txt"},
    // The mark itself, so that a stand-in is never another entry's own spelling.
    {"a\xC2\xAC"
     "5Cb.txt",
     "a%AA5Cb.txt"},
};

TEST_F(StandInNamesTest, EachOddNameIsListedAndOpensItsOwnFile) {
    std::vector<dos::Bytes> expected;
    for (const OddName& odd : kOddNames) {
        drive.write(odd.host, std::string("content of ") + odd.host);
        expected.push_back(marked(odd.standIn));
    }
    std::vector<dos::Bytes> names = listed("C:\\*.*", 0);
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    for (const OddName& odd : kOddNames) {
        SCOPED_TRACE(odd.host);
        const dos::Bytes path = "C:\\" + marked(odd.standIn);
        EXPECT_EQ(opened(path), std::string("content of ") + odd.host);
        // The single-name search and the attribute look-up find it too.
        EXPECT_EQ(listed(path, 0).size(), 1u);
        EXPECT_EQ(dos::attributesOf(path), 0);
        EXPECT_TRUE(sifter::test::takeConditions().empty());
    }
}

TEST_F(StandInNamesTest, DirectoriesWithOddNamesAreEnteredLikeAnyOther) {
    drive.write("a\\x2db/in.txt", "inside");
    const dos::Bytes directory = marked("C:\\a%5Cx2db");
    EXPECT_EQ(listed("C:\\*.*", dos::attr::kDirectory),
              std::vector<dos::Bytes>{marked("a%5Cx2db")});
    EXPECT_EQ(dos::attributesOf(directory), dos::attr::kDirectory);
    EXPECT_EQ(listed(directory + "\\*.TXT", 0), std::vector<dos::Bytes>{"in.txt"});
    EXPECT_EQ(opened(directory + "\\IN.TXT"), "inside");
    // Case is ignored in the stand-in as in the rest of the name, hex digits included.
    EXPECT_EQ(opened(marked("C:\\A%5cX2DB\\in.txt")), "inside");
    dos::changeDirectory(directory);
    EXPECT_EQ(dos::currentDirectory(), directory);
    EXPECT_EQ(opened("in.txt"), "inside");
    EXPECT_TRUE(sifter::test::takeConditions().empty());
}

TEST_F(StandInNamesTest, ACopyFileWithAStandInIsMadeUnderTheNameItStandsFor) {
    dos::Stream out;
    dos::openWrite(out, marked("C:\\x%3Ay.out"));
    dos::writeLine(out, "written");
    dos::close(out);
    EXPECT_TRUE(sifter::test::takeConditions().empty());
    EXPECT_EQ(drive.read("x:y.out"), "written\r\n");
}

}  // namespace
