// The members of an archive, decompressed and looked at on the worker that read it.
//
// A gzip file read whole is inflated at once where libdeflate is installed
// (files/archive_inflate.h); every other archive, a larger one read from its descriptor, and a gzip
// file of anything but a clean run of members, is walked through libarchive. Each member is
// decompressed into the worker's room and the look goes over it whole, as the program's scan would
// search it, or, longer than the room, piece by piece; only a member the look marks something in
// keeps its bytes (most hold nothing wanted). The walk is the one the program's openArchive and
// nextMember make (files/archive_ahead.h), so the members come in the same order under the same
// paths. Anything that would end in a failure the program must report (a damaged archive, an
// encrypted member), a marked member too long to keep, an archive that decompresses to more than
// its bounds, or bytes the window has no room for, and the worker hands over nothing of the
// members: the program reads that archive itself, as it would without the workers.
#include "platform/pipeline/members.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files/archive_ahead.h"
#include "platform/files/archive_inflate.h"
#include "platform/files/archive_signature.h"

namespace dos::detail {

namespace {

// What one archive's walk may take: decompressed bytes in all, and the bytes of marked members
// kept.
struct Bounds {
    std::size_t decompressed = kMembersAheadAtMost;
    std::size_t kept = kGroupBytes;
    // The kept bytes are reserved of the group's share of the window, or, for an archive read from
    // its descriptor, of what all such archives keep (their own count: a few of them keep more
    // than the window holds of a tree's small files).
    bool ownCount = false;
};

// The bytes kept by the archives read from their descriptors, not yet let go.
std::atomic<std::size_t>& largeArchivesKept() {
    static std::atomic<std::size_t> kept{0};
    return kept;
}

// An archive of `size` bytes may decompress to some times its size (most hold text, which packs
// to a tenth or so), never past kArchiveAheadAtMost: a bomb is left to the program's thread after
// a short while, where ESC reaches it.
Bounds boundsFor(std::size_t size, bool large) {
    Bounds bounds;
    bounds.decompressed =
        std::min(kArchiveAheadAtMost, std::max(kMembersAheadAtMost, size * kArchiveExpandsAtMost));
    if (large) {
        bounds.kept = kLargeArchiveKeptAtMost;
        bounds.ownCount = true;
    }
    return bounds;
}

// The members looked at so far, and the bytes they keep.
struct Walked {
    std::shared_ptr<MembersAhead> ahead = std::make_shared<MembersAhead>();
    std::size_t decompressed = 0;
    std::size_t kept = 0;
    std::vector<LookMark> marks;
};

// Looks at a member's n bytes in room: false when the archive goes beyond the bounds.
bool lookAtMember(Walked& walked, Bytes path, const char* room, std::size_t n,
                  const InstalledLook& look, const Bounds& bounds) {
    walked.decompressed += n;
    if (n > kMemberAheadAtMost || walked.decompressed > bounds.decompressed) return false;
    walked.marks.clear();
    look.look->look(room, n, walked.marks);
    MemberAhead& member = walked.ahead->members.emplace_back();
    member.path = std::move(path);
    member.length = static_cast<std::int64_t>(n);
    if (walked.marks.empty()) return true;
    walked.kept += n;
    if (walked.kept > bounds.kept) return false;
    member.marked = true;
    member.bytes.assign(room, n);
    return true;
}

// Up to `most` more bytes of the member into room.
std::size_t fill(MemberWalk& walk, char* room, std::size_t most) {
    std::size_t n = 0;
    for (std::size_t got = 1; got > 0 && n < most; n += got) got = walk.read(room + n, most - n);
    return n;
}

// A member longer than the room (its first `n` bytes in it), looked through in pieces that are
// each a whole number of the look's blocks, so that they are marked as the whole member would
// be: taken by its length when nothing is marked in it; false (beyond the bounds) at the first
// mark, as its bytes cannot all be kept.
bool lookThroughMember(MemberWalk& walk, Walked& walked, Bytes path, char* room, std::size_t n,
                       const InstalledLook& look, const Bounds& bounds) {
    const std::size_t block = look.look->blockSize();
    if (block == 0 || block > kMemberAheadAtMost) return false;
    const std::size_t piece = kMemberAheadAtMost / block * block;
    std::int64_t length = 0;
    while (n > 0) {
        const std::size_t looked = std::min(n, piece);
        walked.decompressed += looked;
        if (walked.decompressed > bounds.decompressed) return false;
        walked.marks.clear();
        look.look->look(room, looked, walked.marks);
        if (!walked.marks.empty()) return false;
        length += static_cast<std::int64_t>(looked);
        std::memmove(room, room + looked, n - looked);
        n -= looked;
        n += fill(walk, room + n, piece - n);
        if (walk.failed()) return false;
    }
    MemberAhead& member = walked.ahead->members.emplace_back();
    member.path = std::move(path);
    member.length = length;
    return true;
}

// Hands the members over, their bytes reserved.
void handOver(Walked& walked, const InstalledLook& look, Reservation& reserved,
              const Bounds& bounds, FileLooked& looked) {
    if (bounds.ownCount) {
        // Given back when the members go, after the program's scan of them.
        auto own = std::make_shared<Reservation>(largeArchivesKept());
        if (!own->add(walked.kept, kLargeArchiveKeptAtMost, kLargeArchivesKeptAtMost)) return;
        walked.ahead->held = std::move(own);
    } else if (!reserved.add(walked.kept, kGroupBytes, kWindowBytes)) {
        return;
    }
    walked.ahead->look = look.number;
    looked.members = std::move(walked.ahead);
}

// The worker's room for a member: one byte more than a member looked at whole may have, to tell
// one that has more.
char* memberRoom() {
    thread_local std::unique_ptr<char[]> room;
    if (!room) room = std::make_unique_for_overwrite<char[]>(kMemberAheadAtMost + 1);
    return room.get();
}

// Walks and looks at every member, then hands them over; nothing when the walk fails or goes
// beyond the bounds.
void lookAtEach(MemberWalk& walk, const InstalledLook& look, const Bounds& bounds,
                Reservation& reserved, FileLooked& looked) {
    char* room = memberRoom();
    Walked walked;
    Bytes path;
    while (walk.next(path)) {
        const std::size_t n = fill(walk, room, kMemberAheadAtMost + 1);
        if (walk.failed()) return;
        const bool within =
            n <= kMemberAheadAtMost
                ? lookAtMember(walked, std::move(path), room, n, look, bounds)
                : lookThroughMember(walk, walked, std::move(path), room, n, look, bounds);
        if (!within) return;
    }
    if (!walk.failed()) handOver(walked, look, reserved, bounds, looked);
}

}  // namespace

void lookAtMembers(const char* bytes, std::size_t size, const InstalledLook& look,
                   Reservation& reserved, FileLooked& looked) {
    const Bounds bounds = boundsFor(size, false);
    char* room = memberRoom();
    // A gzip file, the commonest, inflated at once: when what it holds is no archive, it is the
    // one member, the file itself, as libarchive reads a compressed stream.
    std::size_t n = 0;
    const Inflated inflated = inflateGzip(bytes, size, room, kMemberAheadAtMost, &n);
    if (inflated == Inflated::Whole && !archiveSignature(room, n)) {
        Walked walked;
        if (lookAtMember(walked, Bytes(), room, n, look, bounds)) {
            handOver(walked, look, reserved, bounds, looked);
        }
        return;
    }
    // Inflating more than the room, libarchive's walk looks through it in pieces.
    MemberWalk walk(bytes, size);
    if (!walk.archive()) {
        // The program's open would scan the file's own bytes, which were looked at.
        if (walk.noArchive()) looked.plain = true;
        return;
    }
    lookAtEach(walk, look, bounds, reserved, looked);
}

bool lookAtArchiveFile(int fd, std::size_t size, const InstalledLook& look, Reservation& reserved,
                       FileLooked& looked) {
    if (size > kArchiveFileAtMost) return false;
    // The formats look at no more than the first 33 KiB; a zip's end record lies in its last ones.
    constexpr std::size_t kHead = 64 * 1024;
    char head[kHead];
    const ssize_t got = pread(fd, head, std::min(size, kHead), 0);
    if (got <= 0) return false;
    if (!archiveSignature(head, static_cast<std::size_t>(got), nullptr, 0) &&
        !archiveSignatureAtEnd(fd, size)) {
        return false;
    }
    MemberWalk walk(fd, static_cast<std::int64_t>(size));
    // Bytes that only look like an archive's are read through as any large file's.
    if (!walk.archive()) return false;
    lookAtEach(walk, look, boundsFor(size, true), reserved, looked);
    return true;
}

}  // namespace dos::detail
