// The members of an archive that a worker thread read whole, walked there and looked at ahead of
// the program's thread (pipeline/members.h), and what it hands over of them: each member's path
// and length, and the bytes of those the look marked something in. The program's openArchive
// takes that record, when there is one, instead of decompressing the file again (archives.cpp).
// Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

struct MemberAhead {
    Bytes path;  // as nextMember gives it
    std::int64_t length = 0;
    // Its bytes, when the look marked something in them (a scan then wants them); otherwise empty,
    // and the look's word is all a scan needs.
    bool marked = false;
    std::string bytes;
};

// Every member of the archive, in the order nextMember gives them, with none failed: a walk that
// met a failure, or went beyond its bounds, hands over nothing, and the program reads the archive
// itself as ever.
struct MembersAhead {
    std::uint64_t look = 0;  // the number of the look that looked at them
    std::vector<MemberAhead> members;
    // What their bytes are counted against, let go with them (pipeline/members.cpp).
    std::shared_ptr<const void> held;
};

struct MemberReader;
struct Level;

// The members of an archive whose bytes are in memory, or of one open on a descriptor, walked as
// openArchive and nextMember walk a file's, on any thread: nothing is raised, a failure only
// noted. The bytes (the descriptor) stay the caller's and must outlive the walk.
class MemberWalk {
  public:
    MemberWalk(const char* bytes, std::size_t size);
    MemberWalk(int fd, std::int64_t size);
    ~MemberWalk();
    MemberWalk(const MemberWalk&) = delete;
    MemberWalk& operator=(const MemberWalk&) = delete;

    // What openArchive would make of the bytes: an archive (or a compressed stream), or not.
    // Neither when libarchive cannot be loaded.
    bool archive() const { return reader_ != nullptr; }
    bool noArchive() const { return noArchive_; }
    // Steps to the next member: false at the end, and at a failure (failed() then).
    bool next(Bytes& path);
    // Up to n more bytes of the member: fewer at its end or at a failure.
    std::size_t read(char* buffer, std::size_t n);
    bool failed() const;

  private:
    void open(std::unique_ptr<Level> level);
    std::unique_ptr<MemberReader> reader_;
    bool noArchive_ = false;
};

}  // namespace dos::detail
