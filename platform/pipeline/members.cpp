// The members of an archive read whole, decompressed and looked at on the worker that read it.
//
// Each member is decompressed into the worker's room and the look goes over it whole, as the
// program's scan would search it; only a member the look marks something in keeps its bytes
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

namespace dos::detail {

void lookAtMembers(const char* bytes, std::size_t size, const InstalledLook& look,
                   Reservation& reserved, FileLooked& looked) {
    MemberWalk walk(bytes, size);
    if (!walk.archive()) {
        // What the program's open would scan as the file's own bytes, which were looked at.
        if (walk.noArchive()) looked.plain = looked.marks.empty();
        return;
    }
    // One byte more than a member may have, to tell one that has more.
    thread_local std::unique_ptr<char[]> room;
    if (!room) room = std::make_unique_for_overwrite<char[]>(kMemberAheadAtMost + 1);
    auto ahead = std::make_shared<MembersAhead>();
    ahead->look = look.number;
    std::size_t decompressed = 0;
    std::size_t kept = 0;
    std::vector<LookMark> marks;
    Bytes path;
    while (walk.next(path)) {
        std::size_t n = 0;
        for (std::size_t got = 1; got > 0 && n <= kMemberAheadAtMost; n += got) {
            got = walk.read(room.get() + n, kMemberAheadAtMost + 1 - n);
        }
        decompressed += n;
        if (walk.failed() || n > kMemberAheadAtMost || decompressed > kMembersAheadAtMost) return;
        marks.clear();
        look.look->look(room.get(), n, marks);
        MemberAhead& member = ahead->members.emplace_back();
        member.path = std::move(path);
        member.length = static_cast<std::int64_t>(n);
        if (!marks.empty()) {
            kept += n;
            if (kept > kGroupBytes) return;
            member.marked = true;
            member.bytes.assign(room.get(), n);
        }
    }
    if (walk.failed() || !reserved.add(kept, kGroupBytes, kWindowBytes)) return;
    looked.members = std::move(ahead);
}

}  // namespace dos::detail
