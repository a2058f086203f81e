// The page pause: 23 lines, the prompt on row 25, a fresh screen after a key, ESC ends.
#include "engine/page_pause.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/engine/engine_fixture.h"

namespace sifter::test {
namespace {

using PagePauseTest = EngineTest;

const std::string kPrompt = "Press any key to continue      ESC to Quit           ";

// n blocks, each holding the text K.
std::string matchingBlocks(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        bytes += 'K';
        bytes += std::to_string(100 + i);
        bytes.append(66, '.');
    }
    return bytes;
}

TEST_F(PagePauseTest, HeaderAndNineteenLinesFillRows1To23ThenThePrompt) {
    state.pagePause = 1;
    searchFor("k");
    // One key for each of the 19 blocks' polls, then ESC at the prompt.
    dos::testing::pushKeys(std::string(19, 'x') + "\x1B");
    EXPECT_FALSE(scanBytes(matchingBlocks(30)));
    EXPECT_EQ(pageQuits, 1);
    EXPECT_EQ(row(1), std::string(50, '\xC4'));
    EXPECT_EQ(row(5).substr(0, 8), "--  K100");
    EXPECT_EQ(row(23).substr(0, 8), "--  K118");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(dos::testing::rowText(25).substr(18, 53), kPrompt);
    for (int column = 19; column <= 71; ++column) EXPECT_EQ(attribute(25, column), 14);
}

TEST_F(PagePauseTest, AnyKeyClearsTheScreenAndTheNextLineIsOnRow1) {
    state.pagePause = 1;
    searchFor("k");
    dos::testing::pushKeys(std::string(19, 'x') + "k");
    EXPECT_TRUE(scanBytes(matchingBlocks(20)));
    EXPECT_EQ(row(1).substr(0, 8), "--  K119");
    EXPECT_EQ(row(2), "");
    // The hint is back on the fresh screen, the prompt gone.
    EXPECT_EQ(row(25).find("Press"), std::string::npos);
    EXPECT_EQ(row(25).find("ESC - Quit"), 35u);
}

TEST_F(PagePauseTest, WithoutPagePauseTheOutputScrolls) {
    searchFor("k");
    // No keys: a key wait would end the program.
    EXPECT_TRUE(scanBytes(matchingBlocks(40)));
    EXPECT_EQ(row(23).substr(0, 8), "--  K139");
    EXPECT_EQ(dos::cursorRow(), 24);
}

}  // namespace
}  // namespace sifter::test
