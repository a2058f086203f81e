#include "targets/trap_support.h"

#include "engine/search_state.h"
#include "targets/lister.h"

namespace sifter {

namespace {

std::uint64_t passedOver = 0;
bool busy = false;

}  // namespace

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

void noteTrapEnd() {
    dos::setExitDiagnostic(dos::describeFailure(dos::lastFailure()));
}

void closeAllStreams() {
    dos::close(state.copyStream);
    dos::close(state.scanStream);
    dos::close(state.listStream);
}

void deleteIfPresent(const char* name) {
    if (!dos::findFirst(name, 0).empty()) dos::deleteFiles(name);
}

void cleanUpTempFiles() {
    TrapWork work;
    dos::close(state.listStream);
    deleteIfPresent(kLevelList);
    deleteIfPresent(kRecursiveList);
}

}  // namespace sifter
