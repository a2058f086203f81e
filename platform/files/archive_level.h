// One archive of a file being read through libarchive (archive_level.cpp): the file's own, or one
// that is a member of the level outside it, and the steps of reading its members' bytes. The
// operations of dos.h on archives are archives.cpp's. Nothing outside platform/ includes this
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos.h"
#include "platform/files/archive_library.h"

namespace dos::detail {

// Headers in a row that libarchive could not read, after which the archive is given up.
constexpr int kFailedHeadersMost = 16;

// The library, loaded by openArchive: nothing else here runs before an archive is open.
const ArchiveLibrary& la();

struct Failure {
    Condition condition = Condition::Other;
    std::string reason;
};

// One archive: the file's own, or one that is a member of the level outside it.
struct Level {
    struct archive* handle = nullptr;
    Level* outer = nullptr;                     // null for the file's own
    std::optional<Failure>* failure = nullptr;  // the reader's one failure not yet raised

    // The file's own level reads the file's descriptor at an offset of its own, or its bytes in
    // memory (a worker's walk of a file it read whole).
    const char* memory = nullptr;
    int fd = -1;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::unique_ptr<char[]> block;

    // The archive's path below the file ("" for the file's own).
    Bytes path;
    // A compressed stream: its one member is the archive itself.
    bool single = false;
    // Nothing more is read of it: its end, or a failure it cannot go on after.
    bool done = false;
    bool given = false;  // a member of it was handed out
    int failedHeaders = 0;
    // The first header, read when the level was opened to tell what it is.
    bool headerWaiting = false;
    int headerResult = ARCHIVE_OK;
    struct archive_entry* header = nullptr;

    // The current member: its path, and its bytes not yet handed on.
    Bytes member;
    const char* data = nullptr;
    std::size_t dataLeft = 0;
    std::int64_t dataOffset = 0;  // in the member, of data (a sparse member's gap lies before it)
    std::int64_t handedOn = 0;    // the member's bytes taken from the archive so far
    std::string replay;           // bytes a look for an archive inside took, handed on first
    std::size_t replayAt = 0;
    bool memberEnded = false;
    bool memberFailed = false;
    // While a look for an archive inside the member runs: what it takes, to be replayed.
    bool recording = false;
    bool recordLost = false;
    std::string recorded;

    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level();
};

// What a level's source holds, as its first header tells.
enum class Content {
    Plain,    // no archive, compressed by nothing
    Archive,  // an archive or a compressed stream
    // An archive format whose first header is its end: as often as not bytes that only look like
    // one (tar takes a first block of zeros for the end of an archive), read again as raw bytes
    Empty,
};

// Notes a failure of the level: libarchive's own word for it (or `fallback`), behind the member
// it concerns. One the archive around it caused is that archive's failure, noted there.
void noteFailure(Level& level, const Bytes& member, const char* fallback);
// The level's member from now on.
void startMember(Level& level, const Bytes& member);
// Whether the level's member has a byte to hand on, decompressing the next block when needed.
// False at its end and after a failure (noted).
bool fetch(Level& level);
// The next bytes of the level's member, at most `most`: where they are (valid until the next
// pull) and how many; 0 at its end or after a failure.
std::size_t pull(Level& level, const char** bytes, std::size_t most);
// Opens the level over its source (the file, or the outer level's member) and reads its first
// header.
Content openLevel(Level& level, bool rawOnly);
// A fresh level over the same source as `level`, to read it again from its start.
std::unique_ptr<Level> anew(const Level& level);
// A member's path in the archive as a DOS path: each name as a host name's DOS name.
Bytes memberName(struct archive_entry* entry);
// The path of a member of an archive that is itself the member `outer` ("" for the file's own).
Bytes joined(const Bytes& outer, const Bytes& name);

}  // namespace dos::detail
