// The files-and-process half of the platform's start (process.cpp), and the environment a child
// program gets. Nothing outside platform/ includes this header.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

// Reads the environment, the drive mappings, the command tail and the current directory.
void startFiles(int argc, char** argv);
// The command tail a program gets for its host arguments: joined by blanks, leading blanks
// dropped, in code page 437.
Bytes commandTailOf(const std::vector<std::string>& arguments);
// The line standard error gets for a bad SIFTER_TEXT_FORMS, after the program's name and ": "
// ("" when the setting is sound or unset). Read by startFiles.
std::string textFormsProblem();
// The same for a bad SIFTER_ARCHIVES.
std::string archivesProblem();
// The same for a bad SIFTER_THREADS.
std::string threadsProblem();
// Whether SIFTER_PROGRESS=on asks for the progress line on standard error.
bool progressAsked();
// The line for a bad SIFTER_PROGRESS.
std::string progressProblem();
// For tests: no drives, no environment, everything closed; the text forms by default.
void startFilesForTests();

// The host environment for a child program: the host's own with the drive mapping, the DOS PATH
// and the COMSPEC written into the SIFTER_ variables.
std::vector<std::string> childEnvironment();

}  // namespace dos::detail
