#include "engine/report.h"

#include <array>

#include "engine/file_scan.h"
#include "engine/match_pause.h"
#include "engine/page_pause.h"

namespace sifter {

namespace {

// Reused for every line, so that reporting allocates nothing once warmed up.
Bytes scratch;

// Writes characters [from, to) of text (0-based) in one colour; nothing when the run is empty.
void writeRun(const Bytes& text, int from, int to, int colour) {
    if (to <= from) return;
    dos::setColour(colour);
    scratch.assign(text, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    dos::print(scratch);
}

}  // namespace

void blankControlBytes(Bytes& text) {
    // 01h-0Eh and 1Ah; a select rather than a branch, so that the loop runs in vector steps.
    for (char& c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool blanked = static_cast<std::uint8_t>(byte - 1) < 0x0E || byte == 0x1A;
        c = blanked ? ' ' : c;
    }
}

void writeCopyHeader() {
    SearchState& s = state;
    // The header and the file's block lines go out as one record: scanNamedFile ends it.
    dos::beginRecord(s.copyStream);
    dos::writeLine(s.copyStream, Bytes(1, '\0'));
    dos::writeLine(s.copyStream, Bytes(50, '\xC4'));
    dos::writeLine(s.copyStream, "FILE: " + upperCase(s.fileName));
    dos::writeLine(s.copyStream, "SEARCHING FOR ** " + s.searchText + " **");
    dos::writeLine(s.copyStream, " ");
}

void copyBlockLine(const Bytes& text, std::int64_t endPosition) {
    SearchState& s = state;
    if (endPosition <= s.lastCopiedEnd) return;
    scratch.assign("--  ");
    scratch.append(text);
    dos::writeLine(s.copyStream, scratch);
    s.lastCopiedEnd = endPosition;
}

void writeHighlighted(const Bytes& text, const Bytes& upper, const PieceMatch& match) {
    const SearchState& s = state;
    int matchPos = match.position;
    const int matchCount = match.count;
    const int length = static_cast<int>(s.searchText.size());
    const int size = static_cast<int>(text.size());
    // A line that fits into the rest of the row looks the same written in runs of one colour as
    // character by character; only one that wraps must go character by character.
    const bool inRuns = dos::cursorColumn() + size - 1 <= dos::kScreenColumns;
    const bool marked = match.marks.any();
    int colour = dos::foregroundColour();
    if (inRuns && matchCount <= 1 && !marked) {
        // One match: the colour changes only where it starts and where it ends.
        const int changeAt[2] = {matchPos, matchPos + length};
        const int changeTo[2] = {dos::colour::kYellow, s.textColour};
        int runStart = 0;
        int runColour = colour;
        for (int e = 0; e < 2; ++e) {
            const int at = changeAt[e];
            if (at < 1 || at > size) continue;
            colour = changeTo[e];
            if (colour == runColour) continue;
            writeRun(text, runStart, at - 1, runColour);
            runStart = at - 1;
            runColour = colour;
        }
        writeRun(text, runStart, size, runColour);
        dos::setColour(colour);
        return;
    }
    int runStart = 0;
    int runColour = colour;
    for (int i = 1; i <= size; ++i) {
        if (i == matchPos) colour = dos::colour::kYellow;
        if (i == matchPos + length) colour = s.textColour;
        if (matchCount > 1 && matchPos + length < i)
            matchPos = findText(matchPos + 1, upper, s.searchText);
        // The other forms' bytes are yellow whatever the code page form's highlight says.
        const bool other = i <= kBlockSize && match.marks.test(static_cast<std::size_t>(i - 1));
        const int shown = other ? static_cast<int>(dos::colour::kYellow) : colour;
        if (!inRuns || shown != runColour) {
            writeRun(text, runStart, i - 1, runColour);
            runStart = i - 1;
            runColour = shown;
        }
    }
    writeRun(text, runStart, size, runColour);
    dos::setColour(colour);
}

namespace {

// A Ctrl+Break during a report line's screen writes ends the run after the line's copy-file line
// is written too (or at a pause's key wait), so the copy file holds every line the screen showed.
struct LineWithItsCopy {
    LineWithItsCopy() { dos::deferBreak(true); }
    ~LineWithItsCopy() { dos::deferBreak(false); }
    LineWithItsCopy(const LineWithItsCopy&) = delete;
    LineWithItsCopy& operator=(const LineWithItsCopy&) = delete;
};

}  // namespace

void reportBlock(Bytes& text, const Bytes& upper, const PieceMatch& match) {
    SearchState& s = state;
    const LineWithItsCopy together;
    ++s.blocksReported;
    blankControlBytes(text);
    if (!s.displayOff) {
        dos::setColour(dos::colour::kYellow);
        dos::print("--  ");
        dos::setColour(s.textColour);
        writeHighlighted(text, upper, match);
        dos::print(Bytes(1, '\0'));
        dos::newLine();
        // Nobody sees a pause in plain output: the scan goes on in its window.
        if (s.textPause && !dos::plainOutput()) {
            releaseScanStream();
            textMatchPause();
            resumeScanStream();
        }
        pageCheck();
    }
    if (s.copyFileOn) copyBlockLine(text, scanPosition());
    s.foundInFile = true;
    s.copyHeaderDone = true;
}

}  // namespace sifter
