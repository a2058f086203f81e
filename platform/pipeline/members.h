// What a worker makes of a file it read whole whose bytes bear an archive's signature, while
// archives are searched inside (members.cpp): the members walked and looked at there, ahead of the
// program's thread, which then only reports them in order.
#pragma once

#include <cstddef>

#include "platform/dos.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/work.h"

namespace dos::detail {

// A member the look marks something in is kept whole only up to kMemberAheadAtMost (a longer
// one is looked through in pieces, and taken only when nothing is marked in it). An archive's
// members decompress to at most kArchiveExpandsAtMost times its size (kMembersAheadAtMost for a
// small one), never more than kArchiveAheadAtMost; the marked members of an archive read from its
// descriptor keep kLargeArchiveKeptAtMost at most, and all such archives held ahead
// kLargeArchivesKeptAtMost (those of one read whole, a group's share).
// An archive beyond any bound is left to the program's thread, which reads it itself as ever: a
// worker holds only so much, and the program, which waits for it without taking keys, does not
// wait long.
constexpr std::size_t kMemberAheadAtMost = 4 * 1024 * 1024;
constexpr std::size_t kMembersAheadAtMost = 16 * 1024 * 1024;
constexpr std::size_t kArchiveExpandsAtMost = 32;
constexpr std::size_t kArchiveAheadAtMost = 128 * 1024 * 1024;
constexpr std::size_t kLargeArchiveKeptAtMost = 4 * 1024 * 1024;
constexpr std::size_t kLargeArchivesKeptAtMost = 32 * 1024 * 1024;
// Files larger than this are not looked at as archives by a worker.
constexpr std::size_t kArchiveFileAtMost = 64 * 1024 * 1024;

// Walks the members of the archive in bytes (the whole file), looks at each, and gives `looked`
// the members (FileLooked::members), the bytes of those the look marked something in reserved
// of the group's share; or, for bytes that are no archive after all, tells the file plain. Leaves
// `looked` as it was when the walk fails or goes beyond the bounds: the program's open then does it
// all as ever.
void lookAtMembers(const char* bytes, std::size_t size, const InstalledLook& look,
                   Reservation& reserved, FileLooked& looked);

// The same for a file too large to read whole, open on the worker's fd, `size` bytes long: false,
// having done nothing, when it bears no archive's signature or libarchive finds no archive in it
// (it is then read through as any large file); true when it is an archive, `looked` then holding
// its members unless the walk failed or went beyond the bounds.
bool lookAtArchiveFile(int fd, std::size_t size, const InstalledLook& look, Reservation& reserved,
                       FileLooked& looked);

}  // namespace dos::detail
