// A search file of any bytes (NUL and control bytes, UTF-16, odd names, patterns), worked through
// by both programs: no line ends the run before the last entry, every name is taken up to its
// first NUL byte, and each line that names C:\A.TXT gets its scan.
//
// Input: the lines before the list's last entry, C:\B.TXT. A 1Ah byte (the list's end) is left
// out, so that the last entry is always read.
#include "targets/search_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/front_end.h"
#include "engine/search_state.h"
#include "fuzz/fuzz_support.h"
#include "interactive/front_end.h"
#include "platform/dos.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
using sifter::state;

const fs::path& top() {
    static const fs::path dir = [] {
        auto d = fuzz::scratch() / "top";
        fs::create_directories(d / "c" / "DOCS");
        fs::create_directories(d / "d");
        fuzz::writeFile(d / "c" / "A.TXT", "a KEY\r\n");
        fuzz::writeFile(d / "c" / "B.TXT", "b KEY\r\n");
        fuzz::writeFile(d / "c" / "DOCS" / "C.TXT", "c KEY\r\n");
        return d;
    }();
    return dir;
}

// The lines of the list as the line reader gives them: ended by CR, LF or CR LF.
std::vector<std::string> linesOf(const std::string& list) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < list.size()) {
        const auto end = list.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(list.substr(at));
            break;
        }
        lines.push_back(list.substr(at, end - at));
        at = end + (list.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The names of the copy file's headers, in order.
std::vector<std::string> headers(const std::string& copy) {
    std::vector<std::string> names;
    for (const std::string& line : linesOf(copy)) {
        if (line.rfind("FILE: ", 0) == 0) names.push_back(line.substr(6));
    }
    return names;
}

int runList(bool commandLine) {
    dos::testing::startForTests();
    dos::testing::mapDrive('C', (top() / "c").string());
    dos::testing::mapDrive('D', (top() / "d").string());
    std::error_code ignored;
    fs::remove(top() / "d" / "COPY.LOG", ignored);
    state = sifter::SearchState{};
    if (commandLine) {
        sifter::setUpCommandLineProgram();
    } else {
        state.frontEnd = sifter::interactiveFrontEnd();
        dos::setErrorHandler(sifter::interactiveErrorTrap);
    }
    state.searchText = "KEY";
    state.startDirectory = dos::currentDirectory();
    state.copyFileName = "D:\\COPY.LOG";
    dos::openAppend(state.copyStream, state.copyFileName);
    state.copyFileOn = true;
    state.place = commandLine ? "-D:\\LIST.DAT" : "D:\\LIST.DAT";
    int status = -1;
    try {
        sifter::runSearchFile();
    } catch (const dos::ProgramEnd& end) {
        status = end.status;
    } catch (const sifter::FormRestart&) {
        status = -2;
    }
    dos::close(state.copyStream);
    dos::close(state.scanStream);
    dos::close(state.listStream);
    dos::setErrorHandler(nullptr);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048) return 0;
    std::string lines;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0x1A) lines += static_cast<char>(data[i]);
    }
    const std::string list = lines + "\r\nC:\\B.TXT\r\n";
    fuzz::writeFile(top() / "d" / "LIST.DAT", list);

    std::size_t namesA = 0;
    for (const std::string& line : linesOf(list)) {
        if (line.substr(0, line.find('\0')) == "C:\\A.TXT") ++namesA;
    }

    for (bool commandLine : {true, false}) {
        const std::string context =
            std::string(commandLine ? "SIFTER" : "SIFTERP") + ", list '" + fuzz::shown(list) + "'";
        const int status = runList(commandLine);
        // SIFTER ends with a match reported; SIFTERP asks "Search another?" and, with no key to
        // answer, ends as by Ctrl+Break.
        FUZZ_CHECK(status == (commandLine ? 0 : 130),
                   context + ": ended " + std::to_string(status));
        const std::vector<std::string> names = headers(fuzz::readFile(top() / "d" / "COPY.LOG"));
        FUZZ_CHECK(!names.empty() && names.back() == "C:\\B.TXT", context + ": last entry");
        std::size_t scansA = 0;
        for (const std::string& name : names) {
            FUZZ_CHECK(name.find('\0') == std::string::npos, context + ": " + fuzz::shown(name));
            if (name == "C:\\A.TXT") ++scansA;
        }
        FUZZ_CHECK(scansA >= namesA, context + ": C:\\A.TXT scanned " + std::to_string(scansA) +
                                         " times for " + std::to_string(namesA) + " lines");
    }
    return 0;
}
