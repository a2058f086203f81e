#include "engine/file_scan.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/block_matcher.h"
#include "engine/chunk_reader.h"
#include "engine/file_marks.h"
#include "engine/page_pause.h"
#include "engine/report.h"
#include "engine/stretch_search.h"

namespace sifter {

namespace {

// The scan's reader (chunk_reader.cpp), and the matcher, prepared once for each text.
ChunkReader& reader = scanReader;
BlockMatcher matcher;
bool matcherPrepared = false;

// The matcher run over a small file's bytes on the worker that read them ahead: its matching
// blocks, as the scan's own search of the whole file as one window would find them one by one.
// It has its own copy of the matcher, never changed. While archives are searched inside, it asks
// whether a file it marks nothing in may be one.
class MatcherLook final : public dos::FileLook {
  public:
    MatcherLook(const BlockMatcher& m, bool asks) : own(m), archives(asks) {}
    void look(const char* bytes, std::size_t size,
              std::vector<dos::LookMark>& marks) const override {
        for (std::size_t from = 0;;) {
            const BlockMatch match = nextMatch(own, bytes, size, from);
            if (match.block >= size) return;
            marks.push_back({match.block, match.position, match.count});
            from = match.block + kBlockSize;
        }
    }
    std::size_t blockSize() const override { return kBlockSize; }
    bool asksForArchives() const override { return archives; }

  private:
    const BlockMatcher own;
    const bool archives;
};
// The look installed for the matcher: a window whose bytes another look marked (an older text, or
// other forms) is searched here.
std::uint64_t currentLook = 0;     // the number of the matcher's look as installed
bool lookAsksForArchives = false;  // as the look installed was made

void prepareFor(const Bytes& text, unsigned forms) {
    const bool archives = state.archives;
    if (matcherPrepared && matcher.pattern == text && matcher.forms == forms &&
        lookAsksForArchives == archives) {
        return;
    }
    prepareMatcher(matcher, text, forms);
    matcherPrepared = true;
    lookAsksForArchives = archives;
    currentLook = dos::installFileLook(std::make_shared<const MatcherLook>(matcher, archives));
}

// A block that may hold the text, between its load and its report. Reused, so that the scan
// allocates nothing once warmed up.
struct LoadedBlock {
    Bytes text;
    Bytes upper;
    PieceMatch match;
};
LoadedBlock block;

// The matching block at or after `from` as the worker's look marked it, for a window that is the
// whole file as read ahead and marked by the look of this matcher; nullopt for any other window.
std::optional<BlockMatch> markedMatch(std::size_t from) {
    const dos::FileLooked& looked = reader.view.looked;
    if (looked.look == 0 || looked.look != currentLook || reader.bufferStart != 0 ||
        reader.data != reader.view.data || looked.size != reader.bufferSize) {
        return std::nullopt;
    }
    auto at = std::lower_bound(
        looked.marks.begin(), looked.marks.end(), from,
        [](const dos::LookMark& mark, std::size_t offset) { return mark.offset < offset; });
    if (at == looked.marks.end()) return BlockMatch{reader.bufferSize, 0, 0};
    return BlockMatch{at->offset, at->first, at->second};
}

// The matching blocks of the large file being scanned (file_marks.h): kept from an earlier scan of
// it, or gathered by this one for a later scan, while it goes through the file from its start
// window after window, without a pause moving it.
struct FileMarks {
    const std::vector<BlockMatch>* kept = nullptr;  // the scan then searches nothing itself
    std::optional<dos::FileStamp> stamp;            // of a file gathered, as the scan began
    std::vector<BlockMatch> found;                  // offsets from the file's start
    std::int64_t next = 0;                          // where the next window must begin
    std::uint64_t resumed = 0;                      // reader.resumed as the scan began
};
FileMarks fileMarks;

// For a scan of scanStream from its start: what is kept of the file, or the gathering begun.
void beginFileMarks() {
    FileMarks& m = fileMarks;
    m = {};
    if (reader.position != 0 || reader.limit < kKeepMarksAtLeast) return;
    m.stamp = dos::stampOf(state.scanStream);
    if (!m.stamp || m.stamp->size != reader.limit) {
        m.stamp.reset();
        return;
    }
    m.kept = keptMarks(*m.stamp, currentLook);
    // A file written just now is searched, and not kept: a write that follows may keep its stamp.
    if (m.kept != nullptr || !m.stamp->settled) m.stamp.reset();
    m.resumed = reader.resumed;
}

// A new window: gathering stops where it does not follow the last one.
void noteWindow() {
    FileMarks& m = fileMarks;
    if (!m.stamp) return;
    if (reader.bufferStart != m.next) {
        m.stamp.reset();
        return;
    }
    m.next = reader.bufferStart + static_cast<std::int64_t>(reader.bufferSize);
}

// The end of a scan that went through the file: what it gathered is kept, if the file was not cut,
// moved in or changed under it.
void endFileMarks() {
    FileMarks& m = fileMarks;
    if (m.stamp && m.resumed == reader.resumed && m.next == reader.limit &&
        m.stamp->size == reader.limit && dos::stampOf(state.scanStream) == m.stamp) {
        keepMarks(*m.stamp, currentLook, std::move(m.found));
    }
    m = {};
}

// The matching block at or after `from` of the window, as the kept blocks give it.
BlockMatch keptMatch(std::size_t from) {
    const std::vector<BlockMatch>& kept = *fileMarks.kept;
    const auto start = static_cast<std::size_t>(reader.bufferStart) + from;
    const auto at = std::lower_bound(
        kept.begin(), kept.end(), start,
        [](const BlockMatch& mark, std::size_t offset) { return mark.block < offset; });
    const auto end = static_cast<std::size_t>(reader.bufferStart) + reader.bufferSize;
    if (at == kept.end() || at->block >= end) return BlockMatch{reader.bufferSize, 0, 0};
    return BlockMatch{at->block - static_cast<std::size_t>(reader.bufferStart), at->position,
                      at->count};
}

// The same without the look at a cut; a large window in stretches, on the workers
// (stretch_search.h), while it has the size it was cut at.
BlockMatch searchWindow(std::size_t from) {
    if (const std::optional<BlockMatch> marked = markedMatch(from)) return *marked;
    if (fileMarks.kept != nullptr) return keptMatch(from);
    if (!reader.stretches || !reader.stretches->covers(reader.bufferSize)) {
        return nextMatch(matcher, reader.data, reader.bufferSize, from);
    }
    return reader.stretches->match(from);
}

// The next block of the window holding the text, at or after `from`; the window's size when none.
// Looks only at the file's bytes: a window found cut under the search (it shrank) is searched
// again up to the cut. A block found is looked at again as it is loaded.
BlockMatch findMatch(std::size_t from) {
    BlockMatch match = searchWindow(from);
    if (match.block >= reader.bufferSize && chunkCut()) {
        match = nextMatch(matcher, reader.data, reader.bufferSize, from);
    }
    if (fileMarks.stamp && match.block < reader.bufferSize) {
        try {
            BlockMatch found = match;
            found.block += static_cast<std::size_t>(reader.bufferStart);
            fileMarks.found.push_back(found);
        } catch (const std::bad_alloc&) {
            fileMarks.stamp.reset();  // nothing kept
        }
    }
    return match;
}

// Loads the block at `offset` of the window that the matcher found, taking the match from it.
// False when the file now ends before the block (it was cut under the window).
bool loadBlock(std::size_t offset, std::size_t size, const BlockMatch& match) {
    block.text.assign(reader.data + offset, size);
    block.upper.resize(size);
    // A NUL byte in a mapped window may be the zeros past a cut in the file's last page.
    const bool nul = upperCaseBytes(block.text.data(), size, block.upper.data());
    if (chunkCut(nul)) {
        if (offset >= reader.bufferSize) return false;
        block.text.resize(std::min(size, reader.bufferSize - offset));
        block.upper = upperCase(block.text);
        block.match = matchPiece(block.text);
        return true;
    }
    block.match.matched = true;
    block.match.position = match.position;
    block.match.count = match.count;
    block.match.marks = otherFormMarks(matcher, block.text.data(), block.text.size());
    return true;
}

void writeScreenHeader() {
    SearchState& s = state;
    dos::setColour(dos::colour::kGreen);
    dos::printLine(Bytes(50, '\xC4'));
    pageCheck();
    dos::setColour(dos::colour::kLightBlue);
    dos::print("FILE: ");
    dos::setColour(dos::colour::kLightRed);
    dos::print(upperCase(s.fileName));
    dos::newLine();
    dos::setColour(dos::colour::kLightBlue);
    pageCheck();
    dos::print(s.frontEnd.searchingFor);
    dos::setColour(dos::colour::kYellow);
    dos::print(s.searchText);
    dos::setColour(dos::colour::kLightBlue);
    dos::print(" **");
    dos::newLine();
    pageCheck();
    dos::setColour(s.textColour);
    dos::printLine(" ");
    pageCheck();
}

}  // namespace

void prepareScan() {
    prepareFor(state.searchText, state.textForms);
}

void noteTextLongerThanABlock() {
    if (state.searchText.size() <= static_cast<std::size_t>(kBlockSize)) return;
    dos::addExitNote("the text is " + std::to_string(state.searchText.size()) +
                     " bytes long, a block only " + std::to_string(kBlockSize) +
                     ": a match lies inside one block, so this text can never be found; search "
                     "for a part of it");
}

PieceMatch matchPiece(const Bytes& text) {
    prepareFor(state.searchText, state.textForms);
    const BlockMatch match = nextMatch(matcher, text.data(), text.size(), 0);
    PieceMatch piece;
    piece.matched = match.block < text.size();
    piece.position = match.position;
    piece.count = match.count;
    if (piece.matched) piece.marks = otherFormMarks(matcher, text.data(), text.size());
    return piece;
}

int findText(int start, const Bytes& text, const Bytes& pattern) {
    if (start < 1) start = 1;
    auto from = static_cast<std::size_t>(start - 1);
    if (pattern.empty()) return from < text.size() ? start : 0;
    std::size_t hit = std::string_view(text).find(pattern, from);
    return hit == std::string_view::npos ? 0 : static_cast<int>(hit) + 1;
}

int countText(const Bytes& text, const Bytes& pattern) {
    if (pattern.empty()) return 0;
    std::string_view view(text);
    int count = 0;
    for (std::size_t at = view.find(pattern); at != std::string_view::npos;
         at = view.find(pattern, at + pattern.size())) {
        ++count;
    }
    return count;
}

namespace {

// The activity indicator in the status row: it changes with every thirtieth block.
constexpr int kIndicatorPeriod = 30;
constexpr int kIndicatorColumn = 76;  // and the next
constexpr std::uint8_t kIndicatorFirstAttribute = dos::colour::kRed;
constexpr std::uint8_t kIndicatorSecondAttribute = dos::colour::kGreen;

struct Indicator {
    bool display = false;
    bool shown = false;          // only for files of more than 20000 bytes
    std::uint8_t first = 0xDF;   // upper half block
    std::uint8_t second = 0xDC;  // lower half block
    bool touched = false;
};

// Draws what the blocks after `counter` up to `counter + count` leave in the indicator's cells,
// as drawing it block by block would.
void advanceIndicator(Indicator& in, std::int64_t counter, std::int64_t count) {
    if (!in.display) return;
    const std::int64_t changes = (counter + count) / kIndicatorPeriod - counter / kIndicatorPeriod;
    if (changes > 0 && in.shown) {
        // Only the last change shows; every change swaps the halves.
        if ((changes - 1) % 2 != 0) std::swap(in.first, in.second);
        dos::putCell(dos::kStatusRow, kIndicatorColumn, in.first, kIndicatorFirstAttribute);
        dos::putCell(dos::kStatusRow, kIndicatorColumn + 1, in.second, kIndicatorSecondAttribute);
        std::swap(in.first, in.second);
        in.touched = true;
    } else if (!in.touched) {
        dos::putAttribute(dos::kStatusRow, kIndicatorColumn, dos::colour::kBlack);
        dos::putAttribute(dos::kStatusRow, kIndicatorColumn + 1, dos::colour::kBlack);
        in.touched = true;
    }
}

void showQuitHintIfDue() {
    const SearchState& s = state;
    if (!s.statusShown && !(s.frontEnd.quitHintNeedsNoCopy && s.copyFileOn)) {
        showQuitHint();
    }
}

}  // namespace

namespace {

// What a scan reads: scanStream, a file passed by for its length, or the member of scanArchive.
// What it shows and what it polls are the same for all three.
struct ScanOf {
    std::optional<std::int64_t> unmarked;  // the length of a file passed by
    bool member = false;
};

void scan(ScanOf of) {
    SearchState& s = state;
    const bool display = !s.displayOff;
    if (display) writeScreenHeader();

    std::optional<ActiveScan> active;
    fileMarks = {};
    if (of.unmarked) {
        active.emplace(*of.unmarked, currentLook);
    } else if (of.member) {
        active.emplace(ActiveScan::Member{});
        prepareFor(s.searchText, s.textForms);
    } else {
        active.emplace();
        prepareFor(s.searchText, s.textForms);
        beginFileMarks();
    }

    Indicator indicator;
    indicator.display = display;
    indicator.shown = display && reader.limit > 20000;
    std::int64_t counter = 0;  // blocks begun

    BlockMatch next;  // the next block of the window holding the text
    std::size_t offset = 0;
    std::size_t size = 0;
    for (;;) {
        // The blocks of this window before the next one holding the text, none of them the
        // file's last, only take their key and move the indicator: as many as the keyboard
        // allows pass at once.
        offset = static_cast<std::size_t>(reader.position - reader.bufferStart);
        if (offset < reader.bufferSize && offset < next.block) {
            std::int64_t quiet = static_cast<std::int64_t>(
                (std::min(next.block, reader.bufferSize) - offset) / kBlockSize);
            quiet = std::min(quiet, (reader.limit - reader.position - 1) / kBlockSize);
            if (quiet > 0) {
                showQuitHintIfDue();
                // Blocks the matcher looked at: a large window holds more than a loop that only
                // polls would take.
                dos::noteWork();
                const std::int64_t taken = dos::skipQuietPolls(quiet);
                if (taken > 0) {
                    advanceIndicator(indicator, counter, taken);
                    counter += taken;
                    reader.position += taken * kBlockSize;
                    continue;
                }
            }
        }

        // One block: its key, then its bytes.
        advanceIndicator(indicator, counter, 1);
        ++counter;
        showQuitHintIfDue();
        Bytes key = dos::pollKey();
        if (!key.empty() && key[0] == '\x1B') {
            clearStatusRow();
            endOfSearch();
        }

        offset = static_cast<std::size_t>(reader.position - reader.bufferStart);
        if (offset >= reader.bufferSize) {
            refillChunk();
            // A member's length shows as its windows come: the indicator waits for a long one.
            if (of.member) indicator.shown = display && reader.limit > 20000;
            noteWindow();
            if (fileMarks.kept == nullptr) {
                reader.stretches.emplace(matcher, reader.view, reader.data, reader.bufferSize);
            }
            offset = 0;
            next = findMatch(0);
        }
        size = std::min<std::size_t>(kBlockSize, reader.bufferSize - offset);
        if (offset == next.block && size > 0) {
            if (!loadBlock(offset, size, next)) break;  // the file ends before it now
            reader.position += static_cast<std::int64_t>(block.text.size());
            if (block.match.matched) {
                if (s.copyFileOn && !s.copyHeaderDone) writeCopyHeader();
                reportBlock(block.text, block.upper, block.match);
            }
            // After a text-match pause the window is gone and this finds nothing; the next block
            // reads afresh from wherever the pause left the stream.
            next = findMatch(offset + kBlockSize);
        } else {
            reader.position += static_cast<std::int64_t>(size);
        }
        if (reader.position >= reader.limit || size == 0) break;
    }
    endFileMarks();
    if (!s.foundInFile && display) {
        dos::print(s.searchText);
        dos::print(" --NOT FOUND");
        dos::newLine();
    }
}

}  // namespace

void scanFile() {
    scan({});
}

void scanMember() {
    scan({.unmarked = std::nullopt, .member = true});
}

bool scanUnmarkedMember() {
    prepareFor(state.searchText, state.textForms);
    const std::optional<std::int64_t> length = dos::unmarkedMember(state.scanArchive, currentLook);
    if (!length) return false;
    scan({.unmarked = *length});
    return true;
}

bool scanUnmarkedFile(const Bytes& name) {
    prepareFor(state.searchText, state.textForms);
    const std::optional<std::int64_t> length =
        dos::takeUnmarkedFile(name, currentLook, state.archives);
    if (!length) return false;
    scan({.unmarked = *length});
    return true;
}

}  // namespace sifter
