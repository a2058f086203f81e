// What the scans have read so far, for the progress line.
#include "platform/files/scan_tally.h"

#include <algorithm>

#include "platform/files/stream_table.h"
#include "platform/files/streams.h"

namespace dos::detail {

using namespace streams;

ScanTally scanTally() {
    const Tally& t = tally();
    ScanTally result{t.files, t.bytesBefore, t.file};
    if (const OpenFile* file = t.stream != 0 ? find(Stream{t.stream}) : nullptr) {
        result.bytes += static_cast<std::uint64_t>(std::max<std::int64_t>(0, file->position));
    }
    return result;
}

}  // namespace dos::detail
