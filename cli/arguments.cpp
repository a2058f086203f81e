// SIFTER's command tail. Options are fixed texts looked for anywhere in the whole tail; only the
// place (first word), the search text (between the first two quotation marks) and the copy-file
// name (after the first slash outside the search text) are taken by position.
#include "cli/arguments.h"

#include <algorithm>
#include <string_view>

#include "cli/front_end.h"
#include "cli/routes.h"
#include "cli/usage.h"
#include "engine/file_scan.h"
#include "engine/search_state.h"

namespace sifter {

namespace {

bool holds(const Bytes& text, const char* piece) {
    return text.find(piece) != Bytes::npos;
}

bool endsWithPathEnd(const Bytes& text) {
    return !text.empty() && (text.back() == '\\' || text.back() == ':');
}

[[noreturn]] void refuse(const char* message, const std::string& diagnostic) {
    dos::printLine(message);
    dos::setExitDiagnostic(diagnostic);
    dos::endProgram(kExitArgumentError);
}

// A tail as the shell is to be given it.
std::string asTyped(const Bytes& tail) {
    return "sifter '" + dos::diagnosticText(tail) + "'";
}

// A Linux path for the place: its DOS name, or how a drive would reach it.
std::string linuxPathHint(const Bytes& line, const Bytes& place) {
    const Bytes named = dos::dosPathOf(place);
    if (named.size() >= 2 && named[1] == ':') {
        return dos::diagnosticText(place) + " lies on drive " + named.substr(0, 2) + " as " +
               dos::diagnosticText(named) + ": " + asTyped(named + line.substr(place.size()));
    }
    return dos::diagnosticText(place) +
           " lies outside every drive: map one to a directory that holds it, as in "
           "SIFTER_DRIVE_R=/ " +
           asTyped("R:" + named + line.substr(place.size()));
}

bool isOwnOption(std::string_view word) {
    static constexpr std::string_view kOptions[] = {"-r",  "-R", "-p", "-P", "-tp", "-TP", "-tP",
                                                    "-Tp", "-1", "-2", "-3", "-4",  "-5"};
    return std::find(std::begin(kOptions), std::end(kOptions), word) != std::end(kOptions);
}

// Options written before the quoted tail, Linux fashion (sifter -r 'C:\DOCS\*.TXT "x"'): they are
// read as the place. "" when the words before the first one with a drive are not such options.
std::string optionFirstHint(const Bytes& line) {
    std::vector<Bytes> options;
    bool allOwn = true;
    std::size_t at = 0;
    while (at < line.size() && line[at] == '-') {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const Bytes word = line.substr(at, end - at);
        if (word.find(':') != Bytes::npos) break;
        allOwn = allOwn && isOwnOption(word);
        options.push_back(word);
        at = line.find_first_not_of(' ', end);
        if (at == Bytes::npos) return {};
    }
    const Bytes rest = line.substr(at);
    if (options.empty() || rest.substr(0, rest.find(' ')).find(':') == Bytes::npos) return {};
    Bytes written;
    for (const Bytes& option : options) written += (written.empty() ? "" : " ") + option;
    if (!allOwn) {
        return dos::diagnosticText(written) +
               " stands before the place: sifter's options (-r, -p, -tp, -1 to -5) go inside the "
               "quoted tail, after the place; letter case is always ignored";
    }
    Bytes tail = rest;
    tail.erase(tail.find_last_not_of(' ') + 1);
    return dos::diagnosticText(written) +
           " stands before the place: options go inside the quoted tail, as in " +
           asTyped(tail + " " + written);
}

// A Linux path, a bare name or the text first: say how a place is written and where C: is.
std::string noDriveDiagnostic(const Bytes& line, const Bytes& place) {
    std::string lines = dos::diagnosticText(place) + " is not a DOS place: it names no drive\n";
    if (const std::string hint = optionFirstHint(line); !hint.empty()) return lines + hint;
    if (place.find('/') != Bytes::npos) return lines + linuxPathHint(line, place);
    return lines +
           "places are written C:\\DIR\\FILE.TXT; C: is the current directory unless "
           "SIFTER_DRIVE_C says otherwise (now " +
           dos::diagnosticHostPath("C:\\") + ")";
}

// A tail of several words without a quotation mark: the shell took its quotation marks, and its
// backslashes too when the place has none (sifter C:\DOCS\*.TXT "x" comes as C:DOCS*.TXT x).
std::string shellSplitHint(const Bytes& line, const Bytes& place) {
    if (dos::commandArguments() < 2 || line.find('"') != Bytes::npos) return {};
    const auto next = line.find_first_not_of(' ', place.size());
    const Bytes text =
        next == Bytes::npos ? Bytes("text") : line.substr(next, line.find(' ', next) - next);
    // Without its backslashes the place cannot be told again.
    const bool backslashes = place.find('\\') != Bytes::npos;
    return std::string("the shell took the quotation marks") +
           (backslashes ? "" : " and the backslashes") +
           " out of the tail: quote the whole tail, as in " +
           asTyped((backslashes ? place : Bytes("C:\\DOCS\\*.TXT")) + " \"" + text + "\"");
}

// The place is the tail's first word: a blank ends it. When what follows is neither the text nor
// an option nor the copy file, the blank was most likely part of a name (C:\My Docs\a.txt): the
// line standard error adds if the place then names nothing.
std::string blankCutHint(const Bytes& line, const Bytes& place) {
    const auto next = line.find_first_not_of(' ', place.size());
    if (next == Bytes::npos || line[next] == '"' || line[next] == '-' || line[next] == '/')
        return {};
    auto end = line.find('"', next);
    if (end == Bytes::npos) end = line.size();
    Bytes meant = line.substr(0, end);
    meant.erase(meant.find_last_not_of(' ') + 1);
    return "a blank ends the place: it is " + dos::diagnosticText(place) + ", not " +
           dos::diagnosticText(meant) +
           "; a search file holds names with blanks, one per line (-C:\\LIST.DAT)";
}

// Colour options: the first of " -1" to " -5" found, tested in this order, decides.
int colourFromTail(const Bytes& tail) {
    static constexpr struct {
        const char* option;
        int colour;
    } kColours[] = {{" -1", 7}, {" -2", 2}, {" -3", 9}, {" -4", 12}, {" -5", 3}};
    for (const auto& entry : kColours) {
        if (holds(tail, entry.option)) return entry.colour;
    }
    return 7;
}

void takeSearchText(const Bytes& tail) {
    const auto open = tail.find('"');
    if (open == Bytes::npos) reportNoText();
    const auto close = tail.find('"', open + 1);
    if (close == Bytes::npos) reportNoText();
    state.searchText = upperCase(tail.substr(open + 1, close - open - 1));
}

void takeCopyFile(const Bytes& tail, int extraSlash) {
    const auto slash = firstCopySlash(tail);
    if (slash == Bytes::npos) return;
    const auto blank = tail.find(' ', slash + 1);
    const auto start = slash + 1 + static_cast<std::size_t>(extraSlash);
    if (blank != Bytes::npos && blank < start) {
        // "/ /NAME": the name would have a negative length.
        dos::raise(dos::Condition::Other, "no copy file", "", "a blank follows the first \"/\"");
        return;
    }
    state.copyFileName = blank == Bytes::npos ? tail.substr(std::min(start, tail.size()))
                                              : tail.substr(start, blank - start);
    if (endsWithPathEnd(state.copyFileName)) {
        dos::raise(dos::Condition::PathNotFound, "cannot write", state.copyFileName,
                   "a copy file's name cannot end with \"\\\" or \":\"");
        return;
    }
    state.copyFileOn = true;
    dos::openAppend(state.copyStream, state.copyFileName);
}

}  // namespace

QuotedText quotedText(const Bytes& tail) {
    QuotedText quoted;
    quoted.open = tail.find('"');
    if (quoted.open != Bytes::npos) quoted.close = tail.find('"', quoted.open + 1);
    if (quoted.close == Bytes::npos) quoted.open = Bytes::npos;
    return quoted;
}

namespace {

bool outsideQuotedText(const QuotedText& quoted, std::size_t at) {
    return quoted.open == Bytes::npos || at < quoted.open || at > quoted.close;
}

}  // namespace

int countCopySlashes(const Bytes& tail) {
    const QuotedText quoted = quotedText(tail);
    int count = 0;
    for (std::size_t at = tail.find('/'); at != Bytes::npos; at = tail.find('/', at + 1)) {
        if (outsideQuotedText(quoted, at)) ++count;
    }
    return count;
}

std::size_t firstCopySlash(const Bytes& tail) {
    const QuotedText quoted = quotedText(tail);
    for (std::size_t at = tail.find('/'); at != Bytes::npos; at = tail.find('/', at + 1)) {
        if (outsideQuotedText(quoted, at)) return at;
    }
    return Bytes::npos;
}

void parseCommandTail(const Bytes& tail) {
    const auto first = tail.find_first_not_of(' ');
    const Bytes line = first == Bytes::npos ? Bytes() : tail.substr(first);
    if (line.empty()) showUsage();
    // Two slashes keep the screen silent, the recursive expansion's notices included; more are
    // refused, but only after the place and the text have been tested. A slash in the search
    // text ("sys/types.h", a URL) is part of the text, not a copy file.
    const int slashes = countCopySlashes(line);

    state.startDirectory = dos::currentDirectory();
    state.place = line.substr(0, line.find(' '));
    state.shellHint = shellSplitHint(line, state.place);
    state.missingPlaceHint =
        state.shellHint.empty() ? blankCutHint(line, state.place) : state.shellHint;
    if (!holds(state.place, ":")) {
        refuse("YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..",
               noDriveDiagnostic(line, state.place));
    }

    const bool searchFilePlace = state.place.front() == '-';
    if ((holds(line, " -R") || holds(line, " -r")) && !searchFilePlace && holds(state.place, "*")) {
        expandRecursivePlace(commandLineExpansionNotices(slashes < 2));
    }
    // The search-file reader drops the dash itself.
    settlePlaceKind(false);

    if (!state.searchFileMode && !placeMatchesAFile(state.place)) reportNotAFile();
    if (endsWithPathEnd(state.place)) reportNotAFile();

    takeSearchText(line);
    noteTextLongerThanABlock();

    if (holds(line, " -p") || holds(line, " -P")) state.pagePause = true;
    if (holds(line, " -tp") || holds(line, " -TP") || holds(line, " -tP") || holds(line, " -Tp")) {
        state.textPause = true;
        state.pagePause = false;
    }

    int extraSlash = 0;
    if (slashes == 2) {
        state.displayOff = true;
        state.textPause = false;
        state.pagePause = false;
        extraSlash = 1;
    } else if (slashes > 2) {
        refuse("TOO MANY /'S (TWO MAXIMUM)",
               "more than two \"/\" in the command tail: \"/NAME\" appends to a copy file, "
               "\"//NAME\" also turns the screen off");
    }
    takeCopyFile(line, extraSlash);

    state.textColour = colourFromTail(line);
    dos::setColour(state.textColour, 0);
}

void runCommandTail(const Bytes& tail) {
    setUpCommandLineProgram();
    parseCommandTail(tail);

    if (!state.displayOff) dos::clearScreen();
    runPlaceRoute();
}

void runCommandLine() {
    runCommandTail(dos::commandTail());
}

}  // namespace sifter
