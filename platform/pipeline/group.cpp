// The group, its files and what a pattern's group stands for among a directory's entries.
#include "platform/pipeline/group.h"

#include <dirent.h>

#include <algorithm>

#include "platform/text/dos_names.h"

namespace dos::detail {

namespace {

// The entries of a listing the pattern matches and `keep` admits, in find-first's order (the
// listing's own).
template <typename Keep>
std::vector<const HostEntry*> matching(const HostEntries& entries, const Bytes& folded, Keep keep) {
    std::vector<const HostEntry*> found;
    for (const HostEntry& entry : entries) {
        if (keep(entry) && wildcardMatch(folded, entry.folded())) found.push_back(&entry);
    }
    return found;
}

}  // namespace

bool NameList::contains(std::string_view name) const {
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i] == name) return true;
    }
    return false;
}

void Group::reuse() {
    std::string room = std::move(directory);
    NameList keptNames = std::move(names);
    std::vector<Bytes> keptPaths = std::move(paths);
    room.clear();
    keptNames.clear();
    keptPaths.clear();
    std::destroy_at(this);
    std::construct_at(this);
    directory = std::move(room);
    names = std::move(keptNames);
    paths = std::move(keptPaths);
}

bool Group::mayHold(const std::string& host) const {
    // Its worker makes the files of these names while the program may ask.
    if (!names.empty()) {
        if (host.size() <= directory.size() || host.compare(0, directory.size(), directory) != 0) {
            return false;
        }
        const std::string_view name = std::string_view(host).substr(directory.size());
        return names.contains(name);
    }
    // A listing group's files are being found while the program may ask.
    if (!lists() || listed) {
        return std::any_of(files.begin(), files.end(),
                           [&](const File& file) { return file.host == host; });
    }
    return host.size() > directory.size() && host.compare(0, directory.size(), directory) == 0 &&
           host.find('/', directory.size()) == std::string::npos;
}

void Group::passWork() {
    for (File& file : files) file.step.pass();
    if (!listed) {
        listingRead = false;
        listing.clear();
        listed = true;
    }
}

std::vector<const HostEntry*> patternEntries(const HostEntries& entries, const Bytes& folded) {
    return matching(entries, folded, [](const HostEntry& entry) { return entry.type == DT_REG; });
}

std::vector<const HostEntry*> enteredDirectories(const HostEntries& entries, const Bytes& folded) {
    return matching(entries, folded,
                    [](const HostEntry& entry) { return entry.attributes == attr::kDirectory; });
}

}  // namespace dos::detail
