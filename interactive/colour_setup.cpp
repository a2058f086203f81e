// The COLOR SETUP menu, the bad-place message and the missing-lister notice.
#include "interactive/colour_setup.h"

#include <cmath>

#include "interactive/field_editor.h"
#include "interactive/front_end.h"
#include "platform/dos.h"

namespace sifter {

namespace {

// Row 19 is left free here: runColourMenu prints the prompt and reads the answer there.
constexpr ScreenPiece kMenu[] = {
    {6, 34, 4, 7, "COLOR SETUP"},
    {7, 27, 0, 7,
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
     "\xC4\xC4\xC4"},
    {8, 23, 1, 7, "INFORMATION HEADER COLORS AND HIGH-"},
    {9, 23, 1, 7, "LIGHTED TEXT ARE PREDETERMINED. YOU"},
    {10, 23, 1, 7, "MAY SPECIFY THE REPORTING LINE FRAG-"},
    {11, 23, 1, 7, "MENTS IN THE FOLLOWING COLORS:"},
    {13, 30, dos::colour::kLightBlue, dos::colour::kBlack, " 1.)   BLUE          "},
    {14, 30, dos::colour::kGreen, dos::colour::kBlack, " 2.)   GREEN         "},
    {15, 30, dos::colour::kCyan, dos::colour::kBlack, " 3.)   CYAN (DEFAULT)"},
    {16, 30, dos::colour::kLightRed, dos::colour::kBlack, " 4.)   RED           "},
    {17, 30, dos::colour::kLightGrey, dos::colour::kBlack, " 5.)   DOS WHITE     "},
    {20, 23, 1, 7, "Press <ENTER> after selection"},
};

// In the order of the menu lines, since colourForChoice takes choice - 1 as the index. Reordering
// one list means reordering the other.
constexpr int kColours[] = {dos::colour::kLightBlue, dos::colour::kGreen, dos::colour::kCyan,
                            dos::colour::kLightRed, dos::colour::kLightGrey};
constexpr int kDefaultColour = dos::colour::kCyan;

bool isDigitIn(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value >= 0 && value < base;
}

// Expects a character that isDigitIn has accepted; anything else gives a meaningless number.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// Digits of one base from i on; the value saturates far beyond the 16-bit range.
double readDigits(const Bytes& text, std::size_t& i, int base, int& digits) {
    double value = 0;
    for (; i < text.size() && isDigitIn(text[i], base); ++i, ++digits) {
        // Once the value reaches 1e12 further digits no longer change it, but i and digits still
        // advance, so a decimal point after a very long number is still found.
        if (value < 1e12) value = value * base + digitValue(text[i]);
    }
    return value;
}

// One above the highest value accepted, so it can't be taken for a menu choice or for a real
// result.
constexpr long kOutOfRange = 32768;

}  // namespace

std::span<const ScreenPiece> colourMenuText() {
    return kMenu;
}

// Text after the number is ignored, so "3abc" gives 3. The sum is kept as a double and rounded
// once at the end: "2.5" gives 2, "3.5" gives 4, and "5.5" gives 6, which is no menu choice.
long readMenuNumber(const Bytes& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;

    double value = 0;
    int digits = 0;
    if (i < text.size() && text[i] == '&') {
        ++i;
        int base = 8;  // & followed directly by octal digits
        if (i < text.size()) {
            switch (text[i]) {
                case 'H':
                case 'h':
                    base = 16;
                    ++i;
                    break;
                case 'O':
                case 'o':
                case 'Q':
                case 'q':
                    base = 8;
                    ++i;
                    break;
                case 'B':
                case 'b':
                    base = 2;
                    ++i;
                    break;
                // The character stays unread, as it may be the first octal digit: "&17" gives 1 *
                // 8 + 7 = 15.
                default:
                    break;
            }
        }
        // No sign bit is applied: "&HFFFF" is 65535 here and ends as kOutOfRange.
        value = readDigits(text, i, base, digits);
    } else {
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        value = readDigits(text, i, 10, digits);
        if (i < text.size() && text[i] == '.') {
            ++i;
            double scale = 1;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
                // Decimals beyond this scale are too small to matter; they are still stepped over
                // and counted.
                if (scale > 1e-15) {
                    scale /= 10;
                    value += (text[i] - '0') * scale;
                }
            }
        }
        if (negative) value = -value;
    }
    // A lone sign, point or ampersand, or text that starts with no number, gives 0 and so the
    // default colour.
    if (digits == 0) return 0;

    // Halves go to the even neighbour: the default rounding mode of the floating-point unit.
    const double whole = std::nearbyint(value);
    // Tested after rounding and before the cast: 32767.4 is still accepted, 32767.5 has become
    // 32768 and is not.
    if (whole < -32768 || whole > 32767) return kOutOfRange;
    return static_cast<long>(whole);
}

int colourForChoice(long choice) {
    if (choice >= 1 && choice <= 5) return kColours[choice - 1];
    return kDefaultColour;
}

void runColourMenu() {
    drawShadowBox(5, 18, 22, 61, 2, 7, 4);
    drawPieces(kMenu);
    dos::setCursor(19, 23);
    dos::showCursor(true);
    dos::setColour(dos::colour::kBlack, dos::colour::kLightGrey);
    dos::print("ENTER SELECTION NUMBER: ");
    // The prompt is 24 characters from column 23, so the answer starts at column 47. Changing the
    // wording means moving this column.
    const Bytes answer = readFieldLine(19, 47);
    // ESC only empties the line, so the menu is left by ENTER alone; an empty answer reads as 0
    // and sets cyan.
    state.textColour = colourForChoice(readMenuNumber(answer));
}

void showBadPlace() {
    dos::setCursor(16, 38);
    dos::printLine(Bytes(34, ' '));
    // printLine has moved the cursor to the next row, so it is set back before the message goes
    // over the blanked columns 38 to 71.
    dos::setCursor(16, 38);
    dos::setColour(dos::colour::kYellow + dos::colour::kBlink, dos::colour::kBlack);
    playWarningTones();
    dos::print(state.place);
    dos::print(state.searchFileMode && state.wildcardMode ? " IS NOT A SEARCH FILE"
                                                          : " IS NOT A FILE");
    dos::newLine();
    dos::waitSeconds(4);
}

void showListerMissing() {
    dos::setCursor(21, 29);
    dos::setColour(dos::colour::kYellow + dos::colour::kBlink, dos::colour::kBlack);
    dos::printLine("LSX$.COM NOT FOUND IN \"PATH\"   ");
    dos::waitSeconds(2);
    dos::setCursor(21, 29);
    // 32 blanks from column 29 cover the 31 characters of the message.
    dos::printLine(Bytes(32, ' '));
}

}  // namespace sifter
