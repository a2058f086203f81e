// The command-line program run on a hidden screen over a temporary drive C:.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/arguments.h"
#include "engine/search_state.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_drive.h"

namespace sifter::test {

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dos::testing::startForTests();
        state = SearchState{};
        drive = std::make_unique<TempDrive>('C');
        // No companion lister on this PATH: recursive places take the built-in walk.
        dos::testing::setEnvironment("PATH", "C:\\");
    }

    void TearDown() override { drive.reset(); }

    // Runs the whole program on a tail; gives its exit status.
    static int run(const dos::Bytes& tail) {
        try {
            runCommandTail(tail);
        } catch (const dos::ProgramEnd& end) {
            dos::finish();  // as the program's main does: the copy file reaches the disk
            return end.status;
        }
        ADD_FAILURE() << "runCommandTail returned";
        return -1;
    }

    // Only the parse, without the search; -1 when it returns, else the exit status.
    static int parse(const dos::Bytes& tail) {
        try {
            parseCommandTail(tail);
        } catch (const dos::ProgramEnd& end) {
            return end.status;
        }
        return -1;
    }

    std::unique_ptr<TempDrive> drive;
};

}  // namespace sifter::test
