// The text in its other byte forms (UTF-8, UTF-16LE, UTF-16BE) besides code page 437: which
// blocks are reported, in which letter cases, and how the occurrences are highlighted.
#include <gtest/gtest.h>

#include <string>

#include "engine/match_pause.h"
#include "tests/engine/engine_fixture.h"

namespace sifter::test {
namespace {

using TextFormsTest = EngineTest;

// The characters of the texts below, in each form.
struct Character {
    char32_t code;
    char cp437;
};
constexpr Character kCharacters[] = {
    {U'é', '\x82'}, {U'É', '\x90'}, {U'ü', '\x81'}, {U'Ü', '\x9A'}, {U'æ', '\x91'}, {U'Æ', '\x92'},
};

std::string inForm(unsigned form, const std::u32string& text) {
    std::string bytes;
    for (const char32_t c : text) {
        char cp437 = static_cast<char>(c);
        for (const Character& known : kCharacters) {
            if (known.code == c) cp437 = known.cp437;
        }
        if (form == textform::kCp437) {
            bytes += cp437;
        } else if (form == textform::kUtf8) {
            if (c < 0x80) {
                bytes += static_cast<char>(c);
            } else {
                bytes += static_cast<char>(0xC0 | (c >> 6));
                bytes += static_cast<char>(0x80 | (c & 0x3F));
            }
        } else {
            const char low = static_cast<char>(c & 0xFF);
            const char high = static_cast<char>(c >> 8);
            bytes += form == textform::kUtf16le ? std::string{low, high} : std::string{high, low};
        }
    }
    return bytes;
}

std::string blockWith(const std::string& text, std::size_t at = 10) {
    std::string block(kBlockSize, 'x');
    block.replace(at, text.size(), text);
    return block;
}

constexpr unsigned kAllForms =
    textform::kCp437 | textform::kUtf8 | textform::kUtf16le | textform::kUtf16be;

struct Form {
    const char* name;
    unsigned bit;
};
constexpr Form kForms[] = {{"cp437", textform::kCp437},
                           {"utf8", textform::kUtf8},
                           {"utf16le", textform::kUtf16le},
                           {"utf16be", textform::kUtf16be}};

// Every form, in every letter case, inside a block, ending at its last byte and across its end:
// found (reported once) where the setting holds the form and the occurrence lies in one block.
// Two texts: one with letters from 80h on, one of ASCII letters alone (whose UTF-16 forms are
// looked for by three of their bytes).
TEST_F(TextFormsTest, EveryFormInEveryCaseInsideABlockOnly) {
    struct Text {
        std::u32string typed;
        std::u32string cases[3];
    } texts[] = {{U"Café Müller", {U"café müller", U"CAFÉ MÜLLER", U"cAfÉ mÜlLeR"}},
                 {U"needle", {U"needle", U"NEEDLE", U"nEeDlE"}}};
    for (const Text& text : texts) {
        const std::u32string& typed = text.typed;
        const auto& cases = text.cases;
        for (const Form& form : kForms) {
            for (const std::u32string& written : cases) {
                const std::string occurrence = inForm(form.bit, written);
                const std::size_t length = occurrence.size();
                struct Position {
                    const char* name;
                    std::size_t at;
                    bool inside;
                } positions[] = {{"inside the second block", kBlockSize + 9, true},
                                 {"ending at the block's last byte", kBlockSize - length, true},
                                 {"across the block's end", kBlockSize - length + 1, false}};
                for (const Position& position : positions) {
                    for (const unsigned setting : {form.bit, textform::kDefault, kAllForms}) {
                        SCOPED_TRACE(std::string(form.name) + ", " + position.name + ", setting " +
                                     std::to_string(setting) + ", case " +
                                     std::to_string(&written - cases));
                        std::string file(3 * kBlockSize, '.');
                        file.replace(position.at, length, occurrence);
                        state = SearchState{};
                        state.frontEnd = commandLineFrontEnd();
                        state.displayOff = true;
                        state.textForms = setting;
                        searchFor(inForm(textform::kCp437, typed));
                        drive->write("OUT.TXT", "");
                        openCopyFile();
                        EXPECT_TRUE(scanBytes(file));
                        const bool found = position.inside && (setting & form.bit) != 0;
                        EXPECT_EQ(state.blocksReported, found ? 1 : 0);
                        const std::size_t block = position.at / kBlockSize * kBlockSize;
                        EXPECT_EQ(copyFile(), found ? copyHeader(inForm(textform::kCp437, typed)) +
                                                          "--  " + file.substr(block, kBlockSize) +
                                                          "\r\n"
                                                    : "");
                    }
                }
            }
        }
    }
}

// A letter the upper-casing rule does not pair (ae) matches only itself in every form.
TEST_F(TextFormsTest, LettersWithoutAPairMatchOnlyThemselves) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        state = SearchState{};
        state.frontEnd = commandLineFrontEnd();
        state.displayOff = true;
        state.textForms = kAllForms;
        searchFor(inForm(textform::kCp437, U"æ"));
        EXPECT_TRUE(scanBytes(inForm(form.bit, U"Æ") + std::string(kBlockSize, '.') +
                              inForm(form.bit, U"æ")));
        EXPECT_EQ(state.blocksReported, 1);
    }
}

// A report line of a block holding the text in UTF-8 shows every byte of each occurrence in
// yellow; the code page form keeps its own highlight.
TEST_F(TextFormsTest, UtfEightOccurrencesAreHighlightedOnTheScreen) {
    state.textColour = 7;
    searchFor(inForm(textform::kCp437, U"Müller"));
    const std::string utf8 = inForm(textform::kUtf8, U"MÜLLER");
    const std::string cp437 = inForm(textform::kCp437, U"müller");
    // xx, the UTF-8 form (7 bytes), a blank, the code page form (6 bytes), then dots.
    std::string block = "xx" + utf8 + " " + cp437;
    block += std::string(kBlockSize - block.size(), '.');
    EXPECT_TRUE(scanBytes(block));
    const int r = rowHolding("--  xx");
    ASSERT_GT(r, 0);
    for (int i = 0; i < kBlockSize; ++i) {
        const bool yellow = (i >= 2 && i < 9) || (i >= 10 && i < 16);
        EXPECT_EQ(attribute(r, 5 + i), yellow ? 14 : 7) << "byte " << i;
    }
    // The header shows the text as typed (upper-cased), in code page 437.
    EXPECT_GT(rowHolding("SEARCHING FOR ** M\x9ALLER **"), 0);
}

// The text-match pause's window highlights the other forms' occurrences the same way.
TEST_F(TextFormsTest, TheWindowHighlightsUtfSixteenOccurrences) {
    state.textColour = 7;
    state.textForms = textform::kCp437 | textform::kUtf16le;
    searchFor("AB");
    const std::string wide = inForm(textform::kUtf16le, U"ab");
    std::string file = blockWith(wide) + blockWith(wide);
    drive->write("FILE.BIN", file);
    dos::openRead(state.scanStream, "C:\\FILE.BIN");
    state.fileName = "C:\\FILE.BIN";
    dos::clearScreen();
    showWindow();
    for (int r = 1; r <= 2; ++r) {
        for (int i = 0; i < kBlockSize; ++i) {
            const bool yellow = i >= 10 && i < 14;
            EXPECT_EQ(attribute(r, 5 + i), yellow ? 14 : 7) << "row " << r << " byte " << i;
        }
    }
}

}  // namespace
}  // namespace sifter::test
