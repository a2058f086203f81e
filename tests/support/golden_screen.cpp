/*
 * Checks the test screen against a golden file and describes the rows that differ. The file is
 * read first into a legend, from letter to attribute, and a list of rows, where a text line and a
 * colour line alternate. Each text line is turned from UTF-8 into CP437 bytes and compared with
 * the screen's row, and each colour letter is looked up and compared with the cell's attribute. A
 * malformed file gives a returned message or, from the text conversion, an exception.
 */
#include "tests/support/golden_screen.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"

namespace sifter::test {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The code page 437 glyphs the golden screens use beyond ASCII, as written in UTF-8.
struct Glyph {
    unsigned char byte;
    const char* utf8;
};
constexpr Glyph kGlyphs[] = {
    {0xDB, "\xE2\x96\x88"},  // full block
    {0xB1, "\xE2\x96\x92"},  // medium shade
    {0xDA, "\xE2\x94\x8C"},  // single frame: top left
    {0xBF, "\xE2\x94\x90"},  // top right
    {0xC0, "\xE2\x94\x94"},  // bottom left
    {0xD9, "\xE2\x94\x98"},  // bottom right
    {0xC4, "\xE2\x94\x80"},  // horizontal
    {0xB3, "\xE2\x94\x82"},  // vertical
    {0x18, "\xE2\x86\x91"},  // up arrow
    {0x19, "\xE2\x86\x93"},  // down arrow
};

// One golden row: UTF-8 between bars to CP437 bytes.
std::string goldenBytes(const std::string& line, const std::string& where) {
    // The length test refuses a lone bar, which is both first and last character, and keeps the
    // size - 2 below from wrapping round.
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
        throw std::runtime_error(where + ": a row is written between two bars");
    }
    const std::string inner = line.substr(1, line.size() - 2);
    std::string bytes;
    for (std::size_t i = 0; i < inner.size();) {
        const auto c = static_cast<unsigned char>(inner[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            ++i;
            continue;
        }
        bool known = false;
        for (const Glyph& glyph : kGlyphs) {
            const std::string utf8 = glyph.utf8;
            // Each glyph in the table is three bytes long, so no entry can be the beginning of
            // another and the order of the table does not matter. The bytes E2 94 82, for example,
            // become the one byte B3, and i moves on by 3.
            if (inner.compare(i, utf8.size(), utf8) == 0) {
                bytes += static_cast<char>(glyph.byte);
                i += utf8.size();
                known = true;
                break;
            }
        }
        if (!known) throw std::runtime_error(where + ": a glyph without a CP437 byte here");
    }
    // Counted after conversion, since a row of 80 full blocks is 240 bytes in the file but 80
    // cells here.
    if (bytes.size() != kColumns) throw std::runtime_error(where + ": a row is 80 cells");
    return bytes;
}

// The way back, for messages only: a byte that is neither in the table nor printable ASCII shows
// as "?", so two different bytes can look alike in a report.
std::string glyphsOf(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const char* glyph = nullptr;
        for (const Glyph& g : kGlyphs) {
            if (g.byte == c) glyph = g.utf8;
        }
        if (glyph != nullptr) {
            out += glyph;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += '?';
        }
    }
    return out;
}

}  // namespace

std::string compareWithGolden(const std::string& name) {
    const std::string path = std::string(SIFTER_SOURCE_DIR) + "/tests/interactive/golden/" + name;
    std::ifstream in(path);
    if (!in) return "cannot read " + path;

    std::map<char, std::uint8_t> legend;
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '=') {  // "= <letter> <hex attribute> <what it is>"
            // The letter stands at index 2 and the two hex digits at 4 and 5, so six characters
            // are the least: "= a 1F" gives a the attribute 31. A letter defined twice keeps its
            // last value.
            if (line.size() < 6) return path + ": short legend line";
            legend[line[2]] = static_cast<std::uint8_t>(std::stoi(line.substr(4, 2), nullptr, 16));
            continue;
        }
        rows.push_back(line);
    }
    if (rows.size() != 2 * kRows) return path + ": 25 rows of two lines each expected";

    std::string differences;
    for (int row = 1; row <= kRows; ++row) {
        const std::string where = path + " row " + std::to_string(row);
        // Screen rows count from 1 and the list from 0: row 3 has its text at index 4 and its
        // colours at index 5.
        const std::string& textLine = rows[static_cast<std::size_t>(2 * (row - 1))];
        const std::string& colourLine = rows[static_cast<std::size_t>(2 * (row - 1) + 1)];
        const std::string expected = goldenBytes(textLine, where);
        // One character stands at each end of the 80 letters, so a column from 1 to 80 is also the
        // index into this line.
        if (colourLine.size() != kColumns + 2) return where + ": the colour line is 80 letters";

        const std::string actual = dos::testing::rowText(row);
        std::string actualColours;
        bool same = actual == expected;
        for (int column = 1; column <= kColumns; ++column) {
            const char letter = colourLine[static_cast<std::size_t>(column)];
            const auto found = legend.find(letter);
            if (found == legend.end()) return where + ": colour letter not in the legend";
            const std::uint8_t attribute = dos::testing::cell(row, column).attribute;
            char shown = '?';
            // Several letters may stand for one attribute. The expected letter is preferred, so
            // that a cell that agrees does not look different in the report; otherwise the last
            // match in the map's order is shown, or "?" when the legend has none.
            for (const auto& [l, a] : legend) {
                if (a == attribute) {
                    shown = l;
                    if (l == letter) break;
                }
            }
            actualColours += shown;
            // The loop goes on after a mismatch, because the report shows the colours of the whole
            // row.
            if (attribute != found->second) same = false;
        }
        if (!same) {
            differences += "row " + std::to_string(row) + "\n  expected |" + glyphsOf(expected) +
                           "|\n  actual   |" + glyphsOf(actual) + "|\n  expected " + colourLine +
                           "\n  actual   |" + actualColours + "|\n";
        }
    }
    return differences;
}

}  // namespace sifter::test
