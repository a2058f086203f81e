// Hooks between the halves of the platform layer (screen and terminal; files and process).
// Nothing outside platform/ includes this header.
#pragma once

#include <cstdint>
#include <string>

namespace dos::detail {

// The UTF-8 form of the character a CP437 byte shows (00h as a blank), for the terminal and for
// host names.
const std::string& cp437Utf8(std::uint8_t byte);

// Files and process half: read the environment, the drive mappings, the command tail and the
// current directory.
void startFiles(int argc, char** argv);
// Files and process half for tests: no drives, no environment, everything closed.
void startFilesForTests();
// Flushes the buffers of every stream open for writing (before key waits and at the end).
void flushWriteStreams();

// Screen half: brings the terminal up to date now (before a program run by the shell, say).
void presentNow();
// Screen half: hands the terminal to a child program and takes it back.
void suspendTerminal();
void resumeTerminal();
// Screen half: the program did work other than polling the keyboard (every file read reports
// it). A key poll with no work since the one before belongs to a loop that only polls, which
// pollKey then lets sleep in poll(2) rather than spin.
void noteBusy();

}  // namespace dos::detail
