// A tree holding host names that DOS cannot hold: searched to its end under stand-in spellings,
// with the companion lister and with the built-in walk alike.
#include <algorithm>
#include <string>

#include "engine/exit_status.h"
#include "platform/testing.h"
#include "tests/cli/cli_fixture.h"

namespace sifter {
namespace {

class OddNamesTest : public test::CliTest {
  protected:
    void makeTree() {
        drive->write("D/a\\x2db/in.txt", "needle one\r\n");
        drive->write("D/x:y.txt", "needle two\r\n");
        drive->write("D/q?.txt", "needle three\r\n");
        drive->write("D/SUB/z.txt", "needle four\r\n");
    }
};

TEST_F(OddNamesTest, ATreeWithOddNamesIsSearchedToItsEnd) {
    for (const bool companion : {true, false}) {
        SCOPED_TRACE(companion ? "companion lister" : "built-in walk");
        SetUp();
        makeTree();
        if (companion) {
            dos::testing::mapDrive('Z', SIFTER_TOOLS_DIR);
            dos::testing::setEnvironment("PATH", "Z:\\");
        }
        EXPECT_EQ(run("C:\\D\\*.* -r \"needle\" //C:\\OUT.TXT"), kExitReported);
        const std::string copy = drive->read("OUT.TXT");
        // The headings show the stand-ins ("%" for the mark AAh here).
        for (std::string file : {"C:\\D\\A%5CX2DB\\IN.TXT", "C:\\D\\X%3AY.TXT", "C:\\D\\Q%3F.TXT",
                                 "C:\\D\\SUB\\Z.TXT"}) {
            std::replace(file.begin(), file.end(), '%', '\xAA');
            EXPECT_NE(copy.find("FILE: " + file), std::string::npos) << file;
        }
        EXPECT_FALSE(drive->exists("DRCT$$$2.DAT"));
        TearDown();
    }
}

}  // namespace
}  // namespace sifter
