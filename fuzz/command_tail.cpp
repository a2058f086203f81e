// SIFTER's command tail, read up to the dispatch of the search: any tail either ends the program
// in an orderly way (usage box, argument error, error trap) or leaves a consistent search record;
// and whatever the tail names, nothing is created outside the drives' directories.
//
// Drive C: holds a few files and a directory, so that places, patterns, recursive places and
// copy files all have something to find; it is made afresh for every input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "cli/arguments.h"
#include "cli/front_end.h"
#include "engine/file_scan.h"
#include "engine/search_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
using sifter::state;

// The drives live side by side in here; anything else appearing here came from a path that
// escaped its drive.
const fs::path& top() {
    static const fs::path dir = [] {
        auto d = fuzz::scratch() / "top";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void makeDrives() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(top())) fs::remove_all(entry.path(), ignored);
    const fs::path c = top() / "c";
    fs::create_directories(c / "DOCS" / "OLD");
    fs::create_directories(top() / "d");
    fuzz::writeFile(c / "A.TXT", "alpha beta gamma\r\n");
    fuzz::writeFile(c / "DOCS" / "B.TXT", "beta\r\n");
    fuzz::writeFile(c / "DOCS" / "C.DOC", "gamma\r\n");
    fuzz::writeFile(c / "DOCS" / "OLD" / "D.TXT", "delta\r\n");
    fuzz::writeFile(c / "LIST.DAT", "C:\\A.TXT\r\nC:\\DOCS\\*.TXT\r\n");
    fuzz::writeFile(top() / "d" / "X.TXT", "x\r\n");
    dos::testing::mapDrive('C', c.string());
    dos::testing::mapDrive('D', (top() / "d").string());
}

bool holds(const std::string& text, const char* piece) {
    return text.find(piece) != std::string::npos;
}

int colourReference(const std::string& tail) {
    if (holds(tail, " -1")) return 7;
    if (holds(tail, " -2")) return 2;
    if (holds(tail, " -3")) return 9;
    if (holds(tail, " -4")) return 12;
    if (holds(tail, " -5")) return 3;
    return 7;
}

void checkRecord(const std::string& tail) {
    const std::string context = "tail '" + fuzz::shown(tail) + "'";
    const auto open = tail.find('"');
    const auto close = tail.find('"', open + 1);
    FUZZ_CHECK(open != std::string::npos && close != std::string::npos, context);
    FUZZ_CHECK(state.searchText == sifter::upperCase(tail.substr(open + 1, close - open - 1)),
               context);
    FUZZ_CHECK(holds(state.place, ":"), context);
    FUZZ_CHECK(state.textColour == colourReference(tail), context);
    FUZZ_CHECK(dos::foregroundColour() == state.textColour, context);
    FUZZ_CHECK(state.pagePause == 0 || state.textPause == 0, context);
    const int slashes = sifter::countCopySlashes(tail);
    FUZZ_CHECK(slashes <= 2, context);
    FUZZ_CHECK(state.displayOff == (slashes == 2 ? 1 : 0), context);
    if (state.displayOff == 1) FUZZ_CHECK(state.pagePause == 0 && state.textPause == 0, context);
    FUZZ_CHECK(state.copyFileOn == 0 || slashes > 0, context);
    if (state.copyFileOn == 1) FUZZ_CHECK(dos::isOpen(state.copyStream), context);
    FUZZ_CHECK(state.searchFileMode == 1 || state.wildcardMode == 1 ||
                   !dos::findFirst(state.place, dos::attr::kHidden).empty(),
               context);
}

void checkNothingOutside(const std::string& tail) {
    for (const auto& entry : fs::directory_iterator(top())) {
        const auto name = entry.path().filename().string();
        FUZZ_CHECK(name == "c" || name == "d",
                   "tail '" + fuzz::shown(tail) + "' made " + entry.path().string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return 0;
    // The tail comes from the program's arguments, which cannot hold a NUL.
    std::string tail;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0) tail += static_cast<char>(data[i]);
    }

    dos::testing::startForTests();
    makeDrives();
    state = sifter::SearchState{};
    sifter::setUpCommandLineProgram();

    bool ended = false;
    try {
        sifter::parseCommandTail(tail);
    } catch (const dos::ProgramEnd& end) {
        ended = true;
        FUZZ_CHECK(end.status == 2 || end.status == 1 || end.status == 0,
                   "tail '" + fuzz::shown(tail) + "' ended with " + std::to_string(end.status));
    }
    // The program reads the tail without its leading blanks.
    const auto first = tail.find_first_not_of(' ');
    if (!ended) checkRecord(first == std::string::npos ? std::string() : tail.substr(first));
    dos::close(state.copyStream);
    dos::close(state.scanStream);
    dos::close(state.listStream);
    checkNothingOutside(tail);
    return 0;
}
