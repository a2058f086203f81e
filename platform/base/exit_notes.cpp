// The notes for standard error at the program's end.
#include "platform/base/exit_notes.h"

#include <algorithm>

#include "platform/dos.h"

namespace dos {

std::vector<std::string>& detail::exitNotes() {
    static std::vector<std::string> notes;
    return notes;
}

void addExitNote(const std::string& line) {
    std::vector<std::string>& notes = detail::exitNotes();
    if (std::find(notes.begin(), notes.end(), line) == notes.end()) notes.push_back(line);
}

}  // namespace dos
