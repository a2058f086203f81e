// What a pattern matches in a directory kept, made once and kept with it while it stays as it
// was.
#include <dirent.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/files/attributes.h"
#include "platform/files/directory_cache.h"
#include "platform/files/kept_directory.h"
#include "platform/text/dos_names.h"

namespace dos::detail {

using namespace directories;

DirectoryMatch matchHostDirectory(const std::string& root, const std::string& directory,
                                  const Bytes& folded, int* error, const struct stat* fresh) {
    static const std::vector<MatchedEntry> kNoMatches;
    KeptDirectory* kept = nullptr;
    const HostEntries& entries = readKept(root, directory, error, fresh, &kept);
    if (*error != 0 || kept == nullptr) return {&kNoEntries, &kNoMatches};
    DirectoryCache& c = cache();
    if (kept->matched && *kept->matchedPattern == folded) {
        if (kept->matchedIn == c.stretch) return {&entries, &kept->matches};
        if (!kept->matchesLooked) {
            // The directory is as it was, so are its entries' kinds; a read-only bit may not be.
            for (MatchedEntry& match : kept->matches) match.full = false;
            kept->matchedIn = c.stretch;
            return {&entries, &kept->matches};
        }
    }
    const bool attributesHold = kept->readIn == c.stretch;
    const bool everyName = matchesEveryName(folded);
    std::vector<MatchedEntry> matches;
    matches.reserve(entries.size());
    bool looked = false;
    for (std::uint32_t index = 0; index < entries.size(); ++index) {
        const HostEntry& entry = entries[index];
        if (!everyName && !wildcardMatch(folded, entry.folded())) continue;
        int attributes = 0;
        bool full = false;
        if (entry.attributes >= 0 && attributesHold) {
            attributes = entry.attributes;
            full = true;
            if (entry.type != DT_DIR) looked = true;
        } else if (!quickAttributes(entry.type, entry.host(), &attributes)) {
            const std::string path = entryPath(directory, entry.host());
            const std::string name(entry.host());
            attributes =
                entry.type == DT_LNK ? linkAttributes(path, name) : hostAttributes(path, name);
            if (attributes < 0) continue;  // gone since the directory was read
            full = true;
            looked = true;
        }
        matches.push_back({index, static_cast<std::int16_t>(attributes), full});
    }
    // Kept with the directory: room for every entry only where most matched.
    if (matches.size() < matches.capacity() / 2) matches.shrink_to_fit();
    kept->matched = true;
    // The directories of a tree are matched against the same pattern: they share one text of it.
    static std::shared_ptr<const Bytes> lastPattern;
    if (!lastPattern || *lastPattern != folded) lastPattern = std::make_shared<const Bytes>(folded);
    kept->matchedPattern = lastPattern;
    kept->matches = std::move(matches);
    kept->matchedIn = c.stretch;
    kept->matchesLooked = looked;
    return {&entries, &kept->matches};
}

std::optional<DirectoryMatch> keptMatches(const std::string& directory, const Bytes& folded) {
    DirectoryCache& c = cache();
    auto at = c.kept.find(cacheKey(directory));
    if (at == c.kept.end() || !at->second.matched || *at->second.matchedPattern != folded) {
        return std::nullopt;
    }
    return DirectoryMatch{&at->second.entries, &at->second.matches};
}

}  // namespace dos::detail
