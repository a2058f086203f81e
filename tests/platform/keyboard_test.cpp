// Keys: the decoder of raw terminal input, and the key queue behind pollKey and waitKey.
#include "platform/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/dos.h"
#include "platform/screen/terminfo.h"

namespace {

using dos::Bytes;
using dos::detail::decodeKeys;
using dos::detail::KeyString;

// What an xterm's terminfo entry says, as the platform reads it.
std::vector<KeyString> xtermKeys() {
    std::vector<KeyString> keys = {
        {"\x1bOA", Bytes("\0H", 2)},  {"\x1bOB", Bytes("\0P", 2)},   {"\x1bOH", Bytes("\0G", 2)},
        {"\x1b[5~", Bytes("\0I", 2)}, {"\x1b[6~", Bytes("\0Q", 2)},  {"\x1b[3~", Bytes("\0S", 2)},
        {"\x1bOP", Bytes("\0;", 2)},  {"\x1b[21~", Bytes("\0D", 2)},
    };
    const auto& common = dos::detail::commonKeyStrings();
    keys.insert(keys.end(), common.begin(), common.end());
    return keys;
}

Bytes decoded(const std::string& input, bool final = false) {
    const auto result = decodeKeys(input, xtermKeys(), final);
    EXPECT_EQ(result.consumed, input.size()) << "input left over";
    return result.keys;
}

// Terminal input, read whole (final: the input ends there, as a timeout ends a lone ESC), and
// the keys it gives.
TEST(KeyDecoder, InputBecomesKeys) {
    struct Case {
        const char* what;
        std::string input;
        Bytes keys;
        bool final = false;
    };
    const Case cases[] = {
        {"Up, keypad mode (the terminal's own string)", "\x1bOA", Bytes("\0H", 2)},
        {"Up, cursor mode", "\x1b[A", Bytes("\0H", 2)},
        {"Down", "\x1b[B", Bytes("\0P", 2)},
        {"Left", "\x1b[D", Bytes("\0K", 2)},
        {"Right", "\x1b[C", Bytes("\0M", 2)},
        {"Home (tmux, the Linux console)", "\x1b[1~", Bytes("\0G", 2)},
        {"End", "\x1b[F", Bytes("\0O", 2)},
        {"PgUp", "\x1b[5~", Bytes("\0I", 2)},
        {"PgDn", "\x1b[6~", Bytes("\0Q", 2)},
        {"Del", "\x1b[3~", Bytes("\0S", 2)},
        {"F1", "\x1bOP", Bytes("\0;", 2)},
        {"F1 on the Linux console", "\x1b[[A", Bytes("\0;", 2)},
        {"F10", "\x1b[21~", Bytes("\0D", 2)},
        {"ordinary keys are their bytes, DEL is Backspace", "a Z\r\t\x08\x7f\x03",
         "a Z\r\t\x08\x08\x03"},
        {"several keys in one read, in order", "x\x1b[Ay", Bytes("x\0Hy", 4)},
        {"an ESC alone, once the input ends", "\x1b", "\x1b", true},
        {"the start of a sequence cut off: Alt and its key", "\x1b[", Bytes("\0\x1a", 2), true},
        {"Alt+O, not the start of F1", "\x1bO", Bytes("\0\x18", 2), true},
        {"Alt+X between other keys", "a\x1bxb",
         Bytes("a\0\x2d"
               "b",
               4)},
        {"ESC before another ESC", "\x1b\x1b", "\x1b\x1b", true},
        {"ESC before a control key", "\x1b\r", "\x1b\r"},
        {"Ctrl+Up, unknown: no key", "\x1b[1;5A", ""},
        {"bracketed paste marks, unknown: no key", "\x1b[200~x", "x"},
        {"a with diaeresis in UTF-8", "\xc3\xa4", "\x84"},
        {"e acute, U with diaeresis", "\xc3\xa9\xc3\x9c", "\x82\x9a"},
        {"the euro sign has no byte", "\xe2\x82\xac", ""},
        {"not UTF-8; a cut-off letter at the end", "\xff\xc3", "", true},
        // Not the shortest form: no letter, though the bits spell the cent sign (9Bh).
        {"an overlong form", "\xe0\x82\xa2x", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(c.input, c.final), c.keys) << c.what;
}

// Input that may be the start of a longer key is left for the next read.
TEST(KeyDecoder, TheStartOfALongerKeyWaitsForMore) {
    auto waiting = decodeKeys("\x1b", xtermKeys(), false);
    EXPECT_EQ(waiting.keys, "");
    EXPECT_EQ(waiting.consumed, 0u);
    auto partial = decodeKeys("a\x1b[", xtermKeys(), false);
    EXPECT_EQ(partial.keys, "a");
    EXPECT_EQ(partial.consumed, 1u);
    auto split = decodeKeys("\xc3", xtermKeys(), false);
    EXPECT_EQ(split.consumed, 0u);  // the rest of the letter is still to come
}

TEST(KeyDecoder, EscWithAPrintableKeyInOneBurstIsAltAndThatKey) {
    struct Case {
        char key;
        int scanCode;
    };
    // The PC's Alt codes: the letter rows, the digit row, a shifted key as its own key.
    const Case cases[] = {
        {'x', 0x2d}, {'X', 0x2d}, {'q', 0x10}, {'p', 0x19}, {'a', 0x1e}, {'l', 0x26}, {'z', 0x2c},
        {'m', 0x32}, {'1', 0x78}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83}, {'!', 0x78},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded(std::string("\x1b") + c.key),
                  Bytes({'\0', static_cast<char>(c.scanCode)}))
            << c.key;
    }
}

class KeyQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { dos::testing::startForTests(); }
};

TEST_F(KeyQueueTest, PollKeyGivesNothingOneByteOrAnExtendedPair) {
    EXPECT_EQ(dos::pollKey(), "");
    dos::testing::pushKeys(Bytes("a\0I\x1b", 4));
    EXPECT_EQ(dos::pollKey(), "a");
    EXPECT_EQ(dos::pollKey(), Bytes("\0I", 2));
    EXPECT_EQ(dos::pollKey(), "\x1b");
    EXPECT_EQ(dos::pollKey(), "");
}

TEST_F(KeyQueueTest, WaitKeyTakesTheFirstByteOfAKey) {
    dos::testing::pushKeys(Bytes("\0Q\r", 3));
    EXPECT_EQ(dos::waitKey(), 0x00);
    EXPECT_EQ(dos::waitKey(), 0x0d);
}

TEST_F(KeyQueueTest, AKeyWaitWithNoKeysLeftEndsTheProgramAsCtrlBreak) {
    try {
        dos::waitKey();
        FAIL() << "waitKey returned";
    } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status, 130);
    }
}

// Within a bounded number of polls, so that a loop that never ends fails here rather than hangs.
TEST_F(KeyQueueTest, ALoopThatOnlyPollsWithNoKeysLeftEnds) {
    try {
        for (int poll = 0; poll < 10'000'000; ++poll) dos::pollKey();
        FAIL() << "ten million polls and no end";
    } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status, 130);
    }
}

TEST_F(KeyQueueTest, OnlyQuietPollsAreSkipped) {
    dos::testing::pushKeys("a");
    EXPECT_EQ(dos::skipQuietPolls(10), 0);  // a key waits: it is the next poll's
    EXPECT_EQ(dos::pollKey(), "a");
    EXPECT_EQ(dos::skipQuietPolls(1000), 1000);
    EXPECT_EQ(dos::pollKey(), "");
    std::raise(SIGINT);
    EXPECT_EQ(dos::skipQuietPolls(10), 0);  // Ctrl+Break is the next poll's
    EXPECT_THROW(dos::pollKey(), dos::ProgramEnd);
    // Skipped polls count towards the end of a loop that only polls.
    try {
        for (;;) {
            if (dos::skipQuietPolls(1 << 20) == 0) dos::pollKey();
        }
    } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status, 130);
    }
}

TEST_F(KeyQueueTest, CtrlBreakEndsAtTheNextKeyReadOrScreenWrite) {
    dos::testing::pushKeys("ab");
    std::raise(SIGINT);
    EXPECT_EQ(dos::cursorRow(), 1);  // reading the screen is neither
    try {
        dos::pollKey();
        FAIL() << "pollKey returned";
    } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status, 130);
    }
    dos::print("still running");  // honoured once
    std::raise(SIGINT);
    EXPECT_THROW(dos::print("x"), dos::ProgramEnd);
}

TEST_F(KeyQueueTest, ADeferredBreakEndsAtTheFirstWriteOrKeyReadAfterIt) {
    dos::deferBreak(true);
    std::raise(SIGINT);
    EXPECT_NO_THROW(dos::print("the rest of a report line"));
    dos::deferBreak(false);
    EXPECT_THROW(dos::print("x"), dos::ProgramEnd);

    dos::deferBreak(true);
    std::raise(SIGINT);
    dos::testing::pushKeys("a");
    EXPECT_THROW(dos::pollKey(), dos::ProgramEnd);  // a key read honours it even while deferred
    dos::deferBreak(false);
}

}  // namespace
