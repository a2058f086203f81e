// Records the conditions that reach the error handler, for tests of the platform's failures.
#pragma once

#include <vector>

#include "platform/dos.h"

namespace sifter::test {

inline std::vector<dos::Condition>& recordedConditions() {
    static std::vector<dos::Condition> conditions;
    return conditions;
}

// Installs a handler that passes every failure over after recording it.
inline void recordConditions() {
    recordedConditions().clear();
    dos::setErrorHandler(
        [](dos::Condition condition) { recordedConditions().push_back(condition); });
}

// The conditions recorded since the last call, and a fresh record.
inline std::vector<dos::Condition> takeConditions() {
    std::vector<dos::Condition> taken;
    taken.swap(recordedConditions());
    return taken;
}

}  // namespace sifter::test
