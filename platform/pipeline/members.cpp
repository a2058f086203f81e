// The members of an archive read whole, decompressed and looked at on the worker that read it.
//
// A gzip file is inflated at once where libdeflate is installed (files/archive_inflate.h); every
// other archive, and a gzip file of anything but a clean run of members, is walked through
// libarchive. Each member is decompressed into the worker's room and the look goes over it whole,
// as the program's scan would search it; only a member the look marks something in keeps its bytes
// (most hold nothing wanted). The walk is the one the program's openArchive and nextMember make
// (files/archive_ahead.h), so the members come in the same order under the same paths. Anything
// that would end in a failure the program must report (a damaged archive, an encrypted member),
// a member or an archive too large to hold, or bytes the window has no room for, and the worker
// hands over nothing of the members: the program reads that archive itself, as it would without
// the workers.
#include "platform/pipeline/members.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/files/archive_ahead.h"
#include "platform/files/archive_inflate.h"
#include "platform/files/archive_signature.h"

namespace dos::detail {

namespace {

// The members looked at so far, and the bytes they keep.
struct Walked {
    std::shared_ptr<MembersAhead> ahead = std::make_shared<MembersAhead>();
    std::size_t decompressed = 0;
    std::size_t kept = 0;
    std::vector<LookMark> marks;
};

// Looks at a member's n bytes in room: false when the archive goes beyond the bounds.
bool lookAtMember(Walked& walked, Bytes path, const char* room, std::size_t n,
                  const InstalledLook& look) {
    walked.decompressed += n;
    if (n > kMemberAheadAtMost || walked.decompressed > kMembersAheadAtMost) return false;
    walked.marks.clear();
    look.look->look(room, n, walked.marks);
    MemberAhead& member = walked.ahead->members.emplace_back();
    member.path = std::move(path);
    member.length = static_cast<std::int64_t>(n);
    if (walked.marks.empty()) return true;
    walked.kept += n;
    if (walked.kept > kGroupBytes) return false;
    member.marked = true;
    member.bytes.assign(room, n);
    return true;
}

// Hands the members over, their bytes reserved.
void handOver(Walked& walked, const InstalledLook& look, Reservation& reserved,
              FileLooked& looked) {
    if (!reserved.add(walked.kept, kGroupBytes, kWindowBytes)) return;
    walked.ahead->look = look.number;
    looked.members = std::move(walked.ahead);
}

}  // namespace

void lookAtMembers(const char* bytes, std::size_t size, const InstalledLook& look,
                   Reservation& reserved, FileLooked& looked) {
    // One byte more than a member may have, to tell one that has more.
    thread_local std::unique_ptr<char[]> room;
    if (!room) room = std::make_unique_for_overwrite<char[]>(kMemberAheadAtMost + 1);
    Walked walked;
    // A gzip file, the commonest, inflated at once: when what it holds is no archive, it is the
    // one member, the file itself, as libarchive reads a compressed stream.
    std::size_t n = 0;
    const Inflated inflated = inflateGzip(bytes, size, room.get(), kMemberAheadAtMost, &n);
    if (inflated == Inflated::TooLarge) return;
    if (inflated == Inflated::Whole && !archiveSignature(room.get(), n)) {
        if (lookAtMember(walked, Bytes(), room.get(), n, look)) {
            handOver(walked, look, reserved, looked);
        }
        return;
    }
    MemberWalk walk(bytes, size);
    if (!walk.archive()) {
        // The program's open would scan the file's own bytes, which were looked at.
        if (walk.noArchive()) looked.plain = true;
        return;
    }
    Bytes path;
    while (walk.next(path)) {
        n = 0;
        for (std::size_t got = 1; got > 0 && n <= kMemberAheadAtMost; n += got) {
            got = walk.read(room.get() + n, kMemberAheadAtMost + 1 - n);
        }
        if (walk.failed() || !lookAtMember(walked, std::move(path), room.get(), n, look)) return;
    }
    if (!walk.failed()) handOver(walked, look, reserved, looked);
}

}  // namespace dos::detail
