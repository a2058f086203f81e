#include "targets/find_lister.h"

#include <algorithm>
#include <vector>

#include "engine/search_state.h"
#include "targets/trap_support.h"

namespace sifter {

namespace {

// The PATH table holds this many entries; a PATH with more is not searched at all.
constexpr std::size_t kMostPathEntries = 99;

}  // namespace

void findLister() {
    Bytes path = dos::environment("PATH");

    // Every ";" starts a new entry, so ";;", a final ";" and an empty PATH give empty entries.
    std::vector<Bytes> entries;
    std::size_t start = 0;
    for (;;) {
        std::size_t separator = path.find(';', start);
        if (entries.size() == kMostPathEntries) return;
        if (separator == Bytes::npos) {
            entries.push_back(path.substr(start));
            break;
        }
        entries.push_back(path.substr(start, separator - start));
        start = separator + 1;
    }

    // Every entry is tested, also after the lister has been found: a missing directory anywhere on
    // the PATH reaches the error trap.
    for (Bytes& entry : entries) {
        // The DOS PATH is SIFTER_PATH: an entry that ends the search is named as it stands there.
        const TrapNote note("the DOS PATH (SIFTER_PATH=" + dos::diagnosticText(path) + ") names " +
                            dos::diagnosticText(entry.empty() ? Bytes("\"\"") : entry) +
                            ", where LSX$.COM cannot be looked for: mend or drop that entry");
        if (!entry.empty() && entry.back() == '\\')
            entry.resize(std::min<std::size_t>(2, entry.size()));
        if (!dos::findFirst(entry + "\\LSX$.COM", 0).empty()) state.listerFound = true;
    }
}

}  // namespace sifter
