// The four help pages: PgDn and PgUp turn them, Esc leaves.
#include "interactive/help_viewer.h"

#include "interactive/field_editor.h"
#include "platform/dos.h"

namespace sifter {

namespace {

// Sizes kPageText and limits both the footer and the page turning. If it is raised without adding
// a table, the extra page is an empty panel.
constexpr int kPages = 4;

// Colours of the pages, foreground on light grey.
constexpr int B = dos::colour::kBlue;       // running text
constexpr int R = dos::colour::kRed;        // headings
constexpr int K = dos::colour::kBlack;      // names and keys
constexpr int G = dos::colour::kLightGrey;  // the panel

// Each piece is row, column, foreground, background and text. The frame stands in columns 5 and 75
// and the footer takes rows 20 and 21, so text belongs in rows 3 to 19 and columns 6 to 74.
// Nothing checks this: a line that starts at column 10 has room for 65 characters.
constexpr ScreenPiece kPage1[] = {
    {3, 27, B, G, "** HELP MENU - SIFTERP **"},
    {5, 8, R, G, "TEXT:"},
    {5, 14, B, G, "TEXT MAY BE A STRING, WORD OR WORD FRAGMENT.  RESULT WILL"},
    {6, 10, B, G, "BE REPORTED BACK IN 70 CHARACTER LINES CONTAINING THE HIGH-"},
    {7, 10, B, G, "LIGHTED TEXT. IT'S BEST TO KEEP THE SEARCH STRINGS SHORT SINCE"},
    {8, 10, B, G, "MANY WORD PROCESSORS ADD FORMATTING AND \"HIGH BIT\" CHARACTERS"},
    {9, 10, B, G, "THAT CAN CONFUSE THE SEARCH PROCESS.  MOST CONTROL CHARACTERS"},
    {10, 10, B, G, "ARE FILTERED OUT.  THIS PROGRAM CANNOT DETECT STRINGS IN COMPRES-"},
    {11, 10, B, G, "SED FILES SUCH AS .ZIP OR .ARC FILES.  THIS PROGRAM IS CASE-"},
    {12, 10, B, G, "INSENSITIVE AND WILL DETECT STRINGS WHETHER ENTERED IN UPPER OR"},
    {13, 10, B, G, "OR LOWER CASE."},
    {15, 8, R, G, "PAUSE MODE:"},
    {15, 20, K, G, "P"},
    {15, 22, B, G, "- PAUSES THE DISPLAY AFTER EACH FULL SCREEN.  ANY"},
    {16, 10, B, G, "KEY ADVANCES PROGRAM."},
    {16, 32, K, G, "T"},
    {16, 34, B, G, "- PAUSES THE DISPLAY AFTER EACH TEXT"},
    {17, 10, B, G, "MATCH.  THIS MODE ALSO ALLOWS YOU TO SCROLL FORWARD AND BACKWARD"},
    {18, 10, B, G, "THROUGH FILES IN 5-LINE CHUNKS WITH THE BACKSPACE AND SPACEBAR"},
    {19, 10, B, G, "KEYS (AFTER EACH PAUSE)."},
    {19, 36, K, G, "N"},
    {19, 38, B, G, "- NO PAUSE."},
};

// A row with several colours is split into pieces whose columns are worked out by hand. In row 11
// "SEARCH FILE" fills columns 10 to 20, " or " 21 to 24 and "/r" 25 to 26, so the next piece
// starts at 27. A longer or shorter piece means moving those after it in the same row.
constexpr ScreenPiece kPage2[] = {
    {4, 8, R, G, "PLACE TO SEARCH:"},
    {4, 26, B, G, "THIS ENTRY MUST BE THE FULL PATH OF THE FILE OR"},
    {5, 10, B, G, "DIRECTORY WHICH YOU WANT SEARCHED.  WILDCARDS ARE OK.  OTHER"},
    {6, 10, B, G, "DRIVES ARE ALLOWED TO BE SEARCHED ALSO.  EXAMPLE: C:\\*.*"},
    {7, 10, B, G, "SEARCHES ALL FILES IN THE \"ROOT\" DIRECTORY.  C:\\HOLD\\DATA.MIX "},
    {8, 10, B, G, "SEARCHES THE FILE \"DATA.MIX\" IN THE \"HOLD\" DIRECTORY.  THIS"},
    {9, 10, B, G, "PROGRAM SEARCHES ONLY THE DIRECTORY OR FILE SPECIFIED.  IT DOES"},
    {10, 10, B, G, "NOT AUTOMATICALLY SEARCH SUBDIRECTORIES (UNLESS SPECIFIED IN A"},
    {11, 10, K, G, "SEARCH FILE"},
    {11, 21, B, G, " or "},
    {11, 25, K, G, "/r"},
    {11, 27, B, G, " parameter)."},
    {11, 40, K, G, "SEARCH FILES"},
    {11, 53, B, G, "ARE ASCII FILES WHICH"},
    {12, 10, B, G, "CONTAIN A LIST OF VARIOUS FILES AND DIRECTORIES TO BE SEARCHED."},
    {13, 10, B, G, "THE SEARCH FILE MAY CONTAIN ONLY ONE ENTRY PER LINE: C:\\DOS\\*.*"},
    {14, 10, B, G, "YOU MAY HAVE AS MANY LINES AS YOU PLEASE AND THE PROGRAM WILL"},
    {15, 10, B, G, "SEARCH EACH ENTRY IN TURN.  THE FILE MUST BE PREPARED IN ASCII"},
    {16, 10, B, G, "MODE ONLY IN ORDER TO BE READ BY THE PROGRAM AND MAY BE GIVEN"},
    {17, 10, B, G, "ANY NAME YOU PLEASE WITHIN DOS FILE NAMING CONVENTIONS.  THIS"},
    {18, 10, K, G, "SEARCH FILE"},
    {18, 22, B, G, "MAY BE USED IN PLACE OF A REGULAR FILE OR DIRECTORY"},
    {19, 10, B, G, "BUT MUST BE PRECEDED BY A HYPHEN(AND FULL PATH): -C:\\SIFT.DAT"},
};

// Carries on the topic that ends page 2, so the two have to stay next to each other. When counting
// columns, an escaped backslash or quotation mark takes two characters in the source but one on
// the screen.
constexpr ScreenPiece kPage3[] = {
    {3, 8, R, G, "PLACE TO SEARCH CONT. -"},
    {3, 32, K, G, "/r "},
    {3, 35, B, G, "MAY BE SPECIFIED AFTER FILENAME (WITH A"},
    {4, 10, B, G, "SPACE BETWEEN IT AND FILENAME) WHICH WILL CAUSE ALL SUBDIRECT-"},
    {5, 10, B, G, "ORIES BELOW THE SPECIFIED DIRECTORY TO BE SEARCHED. THIS PARA-"},
    {6, 10, B, G, "METER MAY ONLY BE USED WITH WILDCARDS: C:\\*.DOC /r.  THIS CAUSES"},
    {7, 10, B, G, "ALL FILES ON THE ENTIRE DISK WITH THE EXTENSION .DOC TO BE "},
    {8, 10, B, G, "SEARCHED.  COMPANION FILE "},
    {8, 36, K, G, "LSX$.COM"},
    {8, 44, B, G, " MUST BE PLACED IN A DIRECTORY"},
    {9, 10, B, G, "LISTED IN YOUR "},
    {9, 25, K, G, "PATH"},
    {9, 29, B, G, " STATEMENT SO IT CAN BE \"SEEN\" BY THE PROGRAM."},
    {11, 8, R, G, "COPY FILE:"},
    {11, 20, B, G, "OUTPUT MAY BE DIRECTED TO A \"COPY FILE\" BY DESIGNATING"},
    {12, 10, B, G, "A FILE HERE.  IF THE FILE DOES NOT EXIST IT WILL BE CREATED. YOU"},
    {13, 10, B, G, "MUST SPECIFY A FULL PATH INCLUDING DRIVE AND DIRECTORY: D:\\XX."},
    {14, 10, B, G, "OUTPUT WILL BE APPENDED TO THIS FILE EACH TIME YOU USE IT.  YOU"},
    {15, 10, B, G, "MAY SPECIFY"},
    {15, 22, K, G, "N"},
    {15, 24, B, G, "FOR NONE."},
    {17, 8, R, G, "NOTES:"},
    {17, 16, B, G, "ALL DIRECTORY AND FILE ENTRIES MUST BE SPECIFIED BY A FULL"},
    {18, 10, B, G, "PATH, INCLUDING DRIVE AND DIRECTORY: C:\\XX.  ENTRIES WITHOUT A"},
    {19, 10, B, G, "FULL PATH SPECIFIED WILL RESULT IN A RUN-TIME ERROR."},
};

// Rows 5 to 8 hold two columns side by side: sample entries from column 10 and the explanation
// from column 30, which leaves a sample at most 20 characters. The colour numbers in rows 15 to 19
// repeat the choices of the colour menu and have to be changed along with its text and its colour
// table.
constexpr ScreenPiece kPage4[] = {
    {4, 8, R, G, "SEARCH FILE EXAMPLE:"},
    {4, 30, B, G, "THIS SHORT FILE SEARCHES ALL FILES IN THE"},
    {5, 10, K, G, "C:\\DOS\\*.BAS"},
    {5, 30, B, G, "\"DOS\" DIRECTORY WITH THE EXTENSION .BAS, ALL"},
    {6, 10, K, G, "C:\\LETTERS\\*.DOC"},
    {6, 30, B, G, ".DOC FILES IN THE \"LETTERS\" DIRECTORY, ALL"},
    {7, 10, K, G, "C:\\MEMO\\FEB\\*.*"},
    {7, 30, B, G, "FILES IN THE \"FEB\" DIRECTORY, AND THE \"HARD-"},
    {8, 10, K, G, "B:\\HARDWARE"},
    {8, 30, B, G, "WARE\" FILE ON THE \"B\""},
    {8, 51, B, G, " DRIVE. USE IN"},
    {8, 65, R, G, " PLACE TO"},
    {9, 30, R, G, "SEARCH"},
    {9, 36, B, G, " WITH HYPHEN(-) e.g. -C:\\SEARCH.DAT"},
    {11, 8, R, G, "COLOR SELECTION:"},
    {11, 25, B, G, "INFORMATION HEADER AND HIGHLIGHTED TEXT COLORS"},
    {12, 10, B, G, "ARE PREDETERMINED.  REPORTING LINE FRAGMENT COLORS MAY BE SE-"},
    {13, 10, B, G, "LECTED BY ENTERING"},
    {13, 28, K, G, " /C "},
    {13, 32, B, G, "IN THE"},
    {13, 38, R, G, " TEXT "},
    {13, 44, B, G, "SELECTION AREA.  THIS BRINGS"},
    {14, 10, B, G, "YOU TO THE COLOR SELECTION MENU.  COLORS ARE REPRESENTED BY THE"},
    {15, 10, B, G, "FOLLOWING NUMBERS:"},
    {15, 30, K, G, "1 "},
    {15, 32, B, G, "- BLUE"},
    {16, 30, K, G, "2 "},
    {16, 32, B, G, "- GREEN"},
    {17, 30, K, G, "3 "},
    {17, 32, B, G, "- CYAN (DEFAULT)"},
    {18, 30, K, G, "4 "},
    {18, 32, B, G, "- RED"},
    {19, 30, K, G, "5 "},
    {19, 32, B, G, "- DOS WHITE"},
};

// Page 1 is at index 0. The spans refer to the tables above and carry their lengths, so pages may
// have different numbers of pieces.
const std::span<const ScreenPiece> kPageText[kPages] = {kPage1, kPage2, kPage3, kPage4};

// 69 characters from column 6 end at column 74, just inside the frame's sides at 5 and 75.
const dos::Bytes kRule(69, '\xC4');

void drawFooter(int page) {
    dos::setColour(K, G);
    dos::setCursor(20, 6);
    dos::print(kRule);
    // The first page offers no PgUp and the last no PgDn, matching the keys that runHelpViewer
    // acts on.
    if (page > 1) {
        dos::setCursor(21, 7);
        // 18h and 19h show as an up and a down arrow in the DOS character set. The space after
        // \x18 also ends the escape; a hexadecimal digit directly behind it would be read as part
        // of it.
        dos::print("\x18 PgUp - MORE");
    }
    dos::setCursor(21, 34);
    dos::print("ESC - CANCEL");
    if (page < kPages) {
        dos::setCursor(21, 61);
        dos::print("MORE - PgDn \x19");
    }
}

constexpr char kEsc = '\x1B';
// The length is given because the first byte is zero: taken as an ordinary C string, the text
// would end there and be empty. The second byte is the scan code, in the form in which waitForKey
// gives such keys.
const dos::Bytes kPageUp("\x00\x49", 2);
const dos::Bytes kPageDown("\x00\x51", 2);

}  // namespace

// A page outside 1 to 4 raises an error and, if that returns, gives no pieces, so the table is not
// read out of bounds.
std::span<const ScreenPiece> helpPageText(int page) {
    if (page < 1 || page > kPages) {
        dos::raise(dos::Condition::Other);
        return {};
    }
    return kPageText[page - 1];
}

void drawHelpPage(int page) {
    // Tested here as well as in helpPageText, so that a bad page number is refused before the
    // panel is drawn.
    if (page < 1 || page > kPages) {
        dos::raise(dos::Condition::Other);
        return;
    }
    // The panel has to come first, since its fill would cover the footer and the text. With its
    // shadow it takes columns 3 to 75 and rows 2 to 23.
    drawShadowBox(2, 5, 22, 75, 2, 7, 4);
    drawFooter(page);
    drawPieces(helpPageText(page));
}

// Starts at page 1 on each call, as the page number is not kept. On Esc the last page stays on the
// screen for the caller to replace.
void runHelpViewer() {
    int page = 1;
    for (;;) {
        drawHelpPage(page);
        const dos::Bytes key = waitForKey();
        if (key.size() == 1 && key[0] == kEsc) return;
        // PgDn on page 4 and PgUp on page 1 fail these tests and count as any other key.
        if (key == kPageDown && page < kPages) {
            dos::clearScreen();
            ++page;
        } else if (key == kPageUp && page > 1) {
            dos::clearScreen();
            --page;
        }
        // Any other key draws the same page again over itself.
    }
}

}  // namespace sifter
