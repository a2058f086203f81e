// What a worker makes of a file it read whole whose bytes bear an archive's signature, while
// archives are searched inside (members.cpp): the members walked and looked at there, ahead of the
// program's thread, which then only reports them in order.
#pragma once

#include <cstddef>

#include "platform/dos.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/work.h"

namespace dos::detail {

// A member longer than this, or an archive whose members decompress to more than
// kMembersAheadAtMost in all, is left to the program's thread, which reads the archive itself as
// ever: a worker holds only so much, and the program does not wait long for one.
constexpr std::size_t kMemberAheadAtMost = 4 * 1024 * 1024;
constexpr std::size_t kMembersAheadAtMost = 16 * 1024 * 1024;

// Walks the members of the archive in bytes (the whole file), looks at each, and gives `looked`
// the members (FileLooked::members), the bytes of those the look marked something in reserved
// of the group's share; or, for bytes that are no archive after all, tells the file plain. Leaves
// `looked` as it was when the walk fails or goes beyond the bounds: the program's open then does it
// all as ever.
void lookAtMembers(const char* bytes, std::size_t size, const InstalledLook& look,
                   Reservation& reserved, FileLooked& looked);

}  // namespace dos::detail
