/*
 * Keeps what the error traps share: a busy flag, a count of failures passed over, and the exit
 * diagnostic, which gains a line for each entry passed over and, at a fatal failure, that
 * failure's line and the standing note.
 */
#include "targets/trap_support.h"

#include "engine/search_state.h"
#include "targets/lister.h"

namespace sifter {

namespace {

std::uint64_t passedOver = 0;
bool busy = false;
// The lines standard error has for the files passed over so far, followed by one more.
std::string afterFilesPassedOver(const std::string& line) {
    // With none passed over, the new line replaces whatever diagnostic was set.
    if (state.filesPassedOver == 0) return line;
    return dos::exitDiagnostic() + "\n" + line;
}

}  // namespace

// Only the outermost guard clears the flag; one nested inside it, as cleanUpTempFiles may create,
// leaves it set.
TrapWork::TrapWork() : outer_(!busy) {
    busy = true;
}

TrapWork::~TrapWork() {
    if (outer_) busy = false;
}

bool trapBusy() {
    return busy;
}

bool isPathError(dos::Condition condition) {
    return condition == dos::Condition::PathNotFound || condition == dos::Condition::DiskNotReady;
}

void passOver() {
    ++passedOver;
}

std::uint64_t failuresPassedOver() {
    return passedOver;
}

bool failureOfOneEntry() {
    return state.entryAction != nullptr && dos::lastFailure().action == state.entryAction;
}

void passOverEntry() {
    // Counted before the early return, so failuresPassedOver also shows an entry's repeated
    // failures.
    passOver();
    // One line per entry, however many of its reads fail.
    if (state.entryPassedOver) return;
    state.entryPassedOver = true;
    dos::setExitDiagnostic(
        afterFilesPassedOver(dos::describeFailure(dos::lastFailure()) + " (passed over)"));
    // Raised last: at 0 the first line stands alone, at 1 the second is appended.
    ++state.filesPassedOver;
}

namespace {

const std::string* standingNote = nullptr;

}  // namespace

// Notes must end in reverse order, since each restores the pointer it found.
TrapNote::TrapNote(std::string line) : line_(std::move(line)), outer_(standingNote) {
    standingNote = &line_;
}

TrapNote::~TrapNote() {
    standingNote = outer_;
}

void noteTrapEnd() {
    std::string lines = afterFilesPassedOver(dos::describeFailure(dos::lastFailure()));
    if (standingNote != nullptr) lines += "\n" + *standingNote;
    dos::setExitDiagnostic(lines);
}

void closeAllStreams() {
    dos::close(state.copyStream);
    dos::closeArchive(state.scanArchive);
    dos::close(state.scanStream);
    dos::close(state.listStream);
}

void deleteIfPresent(const char* name) {
    if (!dos::findFirst(name, 0).empty()) dos::deleteFiles(name);
}

void cleanUpTempFiles() {
    TrapWork work;
    // A recursive search reads kRecursiveList through this stream, so close it before deleting.
    dos::close(state.listStream);
    deleteIfPresent(kLevelList);
    deleteIfPresent(kRecursiveList);
}

}  // namespace sifter
