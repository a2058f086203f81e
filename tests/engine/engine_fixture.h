// The engine over a temporary drive C:, on the hidden test screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/front_end.h"
#include "engine/file_scan.h"
#include "engine/named_scan.h"
#include "engine/report.h"
#include "engine/search_state.h"
#include "interactive/front_end.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_drive.h"

namespace sifter::test {

inline int endsOfSearch = 0;
inline int pageQuits = 0;

[[noreturn]] inline void testEndOfSearch() {
    ++endsOfSearch;
    dos::endProgram(0);
}

[[noreturn]] inline void testPageQuit() {
    ++pageQuits;
    dos::endProgram(0);
}

// The programs' own settings, with ends that count instead of prompting or cleaning up.
inline FrontEnd withTestEnds(FrontEnd front) {
    front.endOfSearch = testEndOfSearch;
    front.pageQuit = testPageQuit;
    return front;
}

inline FrontEnd commandLineFrontEnd() {
    return withTestEnds(sifter::commandLineFrontEnd());
}
inline FrontEnd interactiveFrontEnd() {
    return withTestEnds(sifter::interactiveFrontEnd());
}

class EngineTest : public ::testing::Test {
  public:
    void SetUp() override {
        dos::testing::startForTests();
        state = SearchState{};
        state.frontEnd = commandLineFrontEnd();
        endsOfSearch = 0;
        pageQuits = 0;
        drive = std::make_unique<TempDrive>('C');
    }

    void TearDown() override {
        dos::close(state.scanStream);
        dos::close(state.copyStream);
        drive.reset();
    }

    // The front ends hand the engine an upper-cased text.
    static void searchFor(const Bytes& text) { state.searchText = upperCase(text); }

    static void openCopyFile(const Bytes& path = "C:\\OUT.TXT") {
        dos::openAppend(state.copyStream, path);
        state.copyFileOn = true;
    }

    Bytes copyFile(const std::string& name = "OUT.TXT") {
        dos::close(state.copyStream);
        return drive->read(name);
    }

    // Writes C:\<name> and scans it as a route does; false when the scan ended the program.
    bool scanBytes(const std::string& bytes, void (*scanner)() = scanFile,
                   const std::string& name = "FILE.BIN") {
        drive->write(name, bytes);
        return scanExisting(name, scanner);
    }

    // The scan goes through scanNamedFile, as the routes' does; another scanner (a reference to
    // compare with) is handed the file opened as scanNamedFile opens it.
    static bool scanExisting(const std::string& name, void (*scanner)() = scanFile) {
        const Bytes path = "C:\\" + name;
        bool returned = true;
        try {
            if (scanner == scanFile) {
                scanNamedFile(path);
            } else {
                state.fileName = path;
                dos::openRead(state.scanStream, path);
                state.lastCopiedEnd = 0;
                scanner();
            }
        } catch (const dos::ProgramEnd&) {
            returned = false;
        }
        dos::close(state.scanStream);
        return returned;
    }

    // The five copy-file header lines for C:\<name>.
    static Bytes copyHeader(const Bytes& text, const std::string& name = "FILE.BIN") {
        return Bytes(1, '\0') + "\r\n" + Bytes(50, '\xC4') + "\r\nFILE: C:\\" + name +
               "\r\nSEARCHING FOR ** " + upperCase(text) + " **\r\n \r\n";
    }

    static int attribute(int r, int c) { return dos::testing::cell(r, c).attribute; }

    // A file of labelled 70-byte blocks: "L000", "L001", ... each filled up with dots.
    static std::string labelledBlocks(int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "L%03d", i);
            bytes += label + std::string(kBlockSize - 4, '.');
        }
        return bytes;
    }

    std::unique_ptr<TempDrive> drive;
};

}  // namespace sifter::test
