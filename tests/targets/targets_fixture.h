// Shared set-up for the target-expansion tests: drive C: (and D: for the copy file) on temporary
// host directories, a fresh search record, and the two programs' front-end settings.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/front_end.h"
#include "engine/search_state.h"
#include "interactive/front_end.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "targets/trap_support.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_drive.h"

namespace sifter::test {

inline void useCommandLine() {
    state.frontEnd = commandLineFrontEnd();
    dos::setErrorHandler(commandLineErrorTrap);
}

inline void useInteractive() {
    state.frontEnd = interactiveFrontEnd();
    dos::setErrorHandler(interactiveErrorTrap);
}

// What ended a routine that does not return normally.
constexpr int kReturned = -1;
constexpr int kFormRestart = -2;
// The interactive end of search waits for Y or N; a test that gives no keys ends there as with
// Ctrl+Break. (The scans poll the keyboard, so keys pushed beforehand would not reach it.)
constexpr int kKeysRanDry = 130;

inline bool askedSearchAnother() {
    return dos::testing::rowText(25).substr(28, 21) == "Search another? (Y/N)";
}

template <class Routine>
int runToEnd(Routine routine) {
    try {
        routine();
    } catch (const dos::ProgramEnd& end) {
        return end.status;
    } catch (const FormRestart&) {
        return kFormRestart;
    }
    return kReturned;
}

// Conditions raised while a recording handler is installed.
inline std::vector<dos::Condition>& recordedConditions() {
    static std::vector<dos::Condition> conditions;
    return conditions;
}

inline void recordCondition(dos::Condition condition) {
    recordedConditions().push_back(condition);
}

inline void recordConditions() {
    recordedConditions().clear();
    dos::setErrorHandler(recordCondition);
}

class TargetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dos::testing::startForTests();
        c_ = std::make_unique<TempDrive>('C');
        d_ = std::make_unique<TempDrive>('D');
        state = SearchState{};
        useCommandLine();
        state.searchText = "KEY";
        state.startDirectory = dos::currentDirectory();
    }

    void TearDown() override {
        dos::close(state.copyStream);
        dos::close(state.scanStream);
        dos::close(state.listStream);
        dos::setErrorHandler(nullptr);
    }

    TempDrive& c() { return *c_; }

    // The copy file on D:, so that no pattern on C: matches it.
    void copyToLog() {
        state.copyFileName = "D:\\COPY.LOG";
        dos::openAppend(state.copyStream, state.copyFileName);
        state.copyFileOn = true;
    }

    // What the copy file holds, once closed.
    std::string copied() {
        dos::close(state.copyStream);
        return d_->read("COPY.LOG");
    }

    // The files that had a match, in the order of their copy-file headers ("FILE: " lines).
    std::vector<std::string> filesReported() {
        const std::string text = copied();
        std::vector<std::string> files;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (line.rfind("FILE: ", 0) == 0) files.push_back(line.substr(6));
            start = end + 2;
        }
        return files;
    }

  private:
    std::unique_ptr<TempDrive> c_;
    std::unique_ptr<TempDrive> d_;
};

using Files = std::vector<std::string>;

}  // namespace sifter::test
