// What the directory cache takes of the read-ahead: a listing, or the stat that stands for a look
// at a kept directory.
#include "platform/files/listing_ahead.h"

#include <utility>

#include "platform/files/directory_stamp.h"
#include "platform/files/handed_ahead.h"

namespace dos::detail::directories {

bool statKept(const std::string& path, struct stat* info) {
    if (const auto ahead = statListedAhead(path)) {
        *info = *ahead;
        return true;
    }
    return stat(path.c_str(), info) == 0;
}

bool adoptListedAhead(const std::string& path, const struct stat* fresh, struct stat* info,
                      HostEntries& entries) {
    auto listed = takeListedAhead(path);
    if (!listed) return false;
    if (fresh != nullptr && !sameStamp(stampOf(*fresh), stampOf(listed->info))) return false;
    *info = listed->info;
    entries = std::move(listed->entries);
    return true;
}

}  // namespace dos::detail::directories
