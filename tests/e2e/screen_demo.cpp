// A small program over the platform's screen and keyboard, for the end-to-end terminal tests:
//
//   screen_demo line   some lines in line mode, a key, then the screen (as sifter)
//   screen_demo full   the screen on the terminal's alternate screen (as sifterp)
//
// On the screen: a title, the sixteen colours, a blinking word, a text full of control and
// escape bytes, a full row 24, the bottom-right cell. Each key pressed is shown as its bytes on
// row 3 until q ends the program (status 0).
#include <cstdio>
#include <cstring>

#include "platform/dos.h"

namespace {

void showScreen() {
    dos::setColour(7, 0);
    dos::clearScreen();
    dos::printLine("SCREEN DEMO");
    dos::print("COLOURS ");
    for (int colour = 0; colour < 16; ++colour) {
        dos::setColour(colour, colour == 0 ? 7 : 0);
        dos::print(std::string(1, static_cast<char>('A' + colour)));
    }
    dos::setColour(30, 1);
    dos::print(" BLINK");
    dos::setColour(7, 0);
    dos::newLine();
    dos::setCursor(4, 1);
    dos::print(std::string("RAW:\x1b[2J\x1b]0;owned\x07\x0d\x0a\x7f\x00|", 23));
    dos::setCursor(24, 1);
    dos::print(std::string(80, '='));
    dos::putCell(25, 1, 'S', 0x0e);
    dos::putCell(25, 80, 'Z', 0x4e);  // yellow on red, the terminal's bottom-right cell
}

void showKey(const dos::Bytes& key) {
    char text[32];
    if (key.size() == 2) {
        std::snprintf(text, sizeof text, "KEY %02X %02X", static_cast<unsigned char>(key[0]),
                      static_cast<unsigned char>(key[1]));
    } else {
        std::snprintf(text, sizeof text, "KEY %02X   ", static_cast<unsigned char>(key[0]));
    }
    dos::setCursor(3, 1);
    dos::setColour(10, 0);
    dos::print(text);
}

}  // namespace

int main(int argc, char** argv) {
    const bool full = argc > 1 && std::strcmp(argv[1], "full") == 0;
    try {
        dos::start(argc, argv,
                   full ? dos::Presentation::FullScreen : dos::Presentation::CommandLine);
        if (!full) {
            dos::printLine("LINE ONE");
            dos::setColour(14, 1);
            dos::print("YELLOW ON BLUE");
            dos::setColour(7, 0);
            dos::newLine();
            dos::putCell(25, 1, 'X', 0x0e);  // kept in the model, not drawn in line mode
            dos::printLine("PRESS A KEY");
            dos::waitKey();
        }
        showScreen();
        for (;;) {
            dos::Bytes key = dos::pollKey();
            if (key.empty()) continue;  // polled continuously, as the text-match pause does
            showKey(key);
            if (key == "q") dos::endProgram(0);
        }
    } catch (const dos::ProgramEnd& end) {
        dos::finish();
        return end.status;
    }
}
