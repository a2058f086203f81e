// SIFTER's usage box and the argument errors that end the program.
#include "cli/usage.h"

#include "engine/exit_status.h"
#include "engine/file_scan.h"
#include "engine/search_state.h"
#include "targets/place_route.h"
#include "targets/trap_support.h"

namespace sifter {

namespace {

// Full width of the box, both border characters included.
constexpr int kBoxWidth = 71;

// Columns count from 1 and the left border takes column 1, so a text can start at column 2 at the
// earliest.
struct UsageLine {
    int column;  // where the text starts; 0 for an empty line
    const char* text;
};

// Lines 2 to 22 of the box; the quotation marks are part of the texts.
constexpr UsageLine kUsageLines[] = {
    {0, ""},
    {31, "SIFTER.EXE"},
    {23, "Version 1.0 - by the SIFTER developers"},
    {2, " FORMAT:"},
    {2, " SIFTER [-]FILENAME(path) [-r] \"TEXT\" [-12345] [-(t)p] [(/)/d:xx]"},
    {0, ""},
    {2, " Text may be word or phrase or letters and MUST BE IN QUOTATION"},
    {2, " MARKS.  This program is CASE INSENSITIVE.  SIFTER.EXE will "},
    {2, " search ANY file, ANY format, for text.  SIFTER.EXE will display"},
    {2, " the text, even if it is part of a larger phrase.  FILENAME (FULL"},
    {2, " PATH of file to be searched) MUST come after SIFTER. Output"},
    {2, " may be directed to a file by specifying /(full path): /d:\\xx.  You"},
    {2, " may turn off the screen display while directing output to a file by"},
    {2, " using two //'s: //d:\\xx. -(t)p pauses display every page/text match."},
    {2, " -12345 (text color): -1(wht-def) -2(green) -3(blue) -4(red) -5(cyan)"},
    {2, " DOS wild cards (*.*) ARE ALLOWED for your convenience. You may"},
    {2, " specify a searchfile (file of directories and files to be searched)"},
    {2, " in place of FILENAME: (USE HYPHEN) SIFTER -c:\\search.dat \"anytext\"."},
    {2, " -r causes subdirectories below specified directory to be searched."},
    {2, " EXAMPLE: SIFTER c:\\dos\\*.bas -r \"anytext\" //d:\\hold"},
    {2, " EXAMPLE: SIFTER -c:\\hold\\search.dat \"anytext\" -4 -p /c:\\data"},
};

// One corner, 69 horizontal strokes and the other corner make the 71 columns.
Bytes ruleLine(char left, char right) {
    return Bytes(1, left) + Bytes(kBoxWidth - 2, '\xC4') + Bytes(1, right);
}

// Builds a row as wide as the rules. For column 31 the border is followed by 29 blanks, so the
// text starts at the 31st character; for column 2 there are none. A column of 1 would turn the
// blank count into a huge unsigned number. The resize to 70 also cuts a text that runs too far,
// which keeps the right border in column 71.
Bytes boxLine(const UsageLine& line) {
    Bytes row(1, '\xB3');
    if (line.column > 0) {
        row.append(static_cast<std::size_t>(line.column - 2), ' ');
        row += line.text;
    }
    // Fill like a tabulator: blanks until the next character falls into the last column.
    row.resize(kBoxWidth - 1, ' ');
    row += '\xB3';
    return row;
}

// A directory named as the place: a pattern searches its files.
std::string directoryHint(const Bytes& place) {
    // Stays empty for a bare drive, which is answered on its own: "C:" needs the backslash added
    // to mean the root, giving "C:\*.*".
    Bytes pattern;
    if (place.size() == 2 && place.back() == ':') {
        const std::string shown = dos::diagnosticText(place + "\\*.*");
        return dos::diagnosticText(place) + " is a drive: " + shown +
               " searches the files in its root, " + shown + " -r the whole drive";
    }
    // The place already ends where a file name can follow, so "C:\DOCS\" becomes "C:\DOCS\*.*"
    // without a second backslash.
    if (!place.empty() && (place.back() == ':' || place.back() == '\\')) {
        pattern = place + "*.*";
    } else if (!namesPattern(place) && !dos::findFirst(place, dos::attr::kDirectory).empty() &&
               dos::foundAttributes(dos::attr::kDirectory) != 0) {
        // Reached only when the find succeeded and the entry it found has the directory attribute.
        // The find has to run first, because foundAttributes tells of the entry found last; a
        // plain file can be found too, hence the second test.
        pattern = place + "\\*.*";
    } else {
        // An empty hint makes reportNotAFile leave the line out.
        return {};
    }
    const std::string shown = dos::diagnosticText(pattern);
    return dos::diagnosticText(place) + " is a directory: " + shown +
           " searches the files in it, " + shown + " -r its whole tree";
}

}  // namespace

// parseCommandTail comes here for an empty or all-blank tail, before it has set anything in state,
// so there is nothing to clean up.
void showUsage() {
    dos::printLine(ruleLine('\xDA', '\xBF'));
    for (const auto& line : kUsageLines) dos::printLine(boxLine(line));
    dos::printLine(ruleLine('\xC0', '\xD9'));
    dos::setExitDiagnostic("nothing to search for; try 'sifter --help'");
    dos::endProgram(kExitArgumentError);
}

// The screen gets one line with the place as given, dash included, while standard error gets the
// name without the dash and then the hints that apply, each on a line of its own.
void reportNotAFile() {
    dos::printLine(upperCase(state.place) + " DOES NOT EXIST OR IS NOT A FILE");
    // The host path belongs to the search file's own name, without its dash.
    const bool searchFile = !state.place.empty() && state.place.front() == '-';
    // "-C:\LIST.DAT" gives "C:\LIST.DAT".
    const Bytes name = searchFile ? state.place.substr(1) : state.place;
    std::string lines = (searchFile ? "search file " : "") + dos::diagnosticName(name) +
                        " does not exist or is not a file";
    if (name.find('/') != Bytes::npos) lines += "\n" + std::string(kSlashHint);
    if (!state.missingPlaceHint.empty()) lines += "\n" + state.missingPlaceHint;
    // A search file has to be one file that lists places, so advice to use a pattern would not
    // help there.
    if (!searchFile) {
        if (const std::string hint = directoryHint(name); !hint.empty()) lines += "\n" + hint;
    }
    dos::setExitDiagnostic(lines);
    dos::endProgram(kExitArgumentError);
}

// takeSearchText calls this when the tail lacks either the opening or the closing quotation mark.
// A shell hint, set when several arguments came without any quotation mark, replaces the general
// advice because it shows the user's own tail quoted.
void reportNoText() {
    dos::printLine("YOU MUST ENTER A TEXT PHRASE FOR THE PROGRAM TO SEARCH FOR AND/OR");
    dos::printLine("THE PHRASE MUST BE IN QUOTATION MARKS.");
    dos::setExitDiagnostic(
        "no search text: " +
        (state.shellHint.empty()
             ? std::string("put it between quotation marks, and quote those from the shell: "
                           "sifter 'C:\\FILE.TXT \"text\"'")
             : state.shellHint));
    // A recursive place is expanded before the text is looked for, so a tail such as C:\*.TXT -r
    // without a text can get here with temporary files already written.
    cleanUpTempFiles();
    dos::endProgram(kExitArgumentError);
}

}  // namespace sifter
