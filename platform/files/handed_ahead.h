// What the read-ahead (pipeline/) hands to the files: an open takes what was done for its file, a
// directory search the listing read for it; anything else about them is done as ever. With no
// workers every take answers nothing. Nothing outside platform/ includes this header.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/files/host_entries.h"

namespace dos::detail {

// Files larger than this are not read ahead: the program opens them itself, and their scan maps
// them. Those up to kLookedAheadAtMost are read through for the look alone, without keeping a
// byte: one it marks nothing in is passed by as a small one is.
constexpr std::size_t kReadAheadAtMost = 256 * 1024;
constexpr std::size_t kLookedAheadAtMost = 4 * 1000 * 1000;

// An ordinary file read ahead whole, and closed again by the worker that read it: the stat of it
// taken after its open, and what the look installed at the time marked in it (installFileLook),
// when there was one, and its bytes, unless that look marked nothing in them. `read` holds until
// the stream has taken or dropped them; the stream opens the file itself should it need more
// (another look, a wait for a key, a seek).
struct OpenedAhead {
    struct stat info {};
    bool read = false;
    std::shared_ptr<const char> bytes;  // info.st_size bytes, or nullptr
    FileLooked looked;
};

// A directory read ahead for a pattern: the stat of it taken before the read, and every entry.
struct ListedAhead {
    struct stat info {};
    HostEntries entries;
};

// The number of the look installed now (installFileLook); 0 when none is.
std::uint64_t installedLook();

// What was done ahead for the host path an open for reading is about to open; nothing when
// nothing was, or what was done may no longer stand (the file is one this program writes, or the
// read met anything but an ordinary file read whole): the open is then made as ever.
std::optional<OpenedAhead> takeOpenedAhead(const std::string& hostPath);

// The stat a worker took of the ordinary file it opened ahead for this host path, without taking
// the file: a look at the entry just before its open (a search file's test that it exists) is
// answered by it as the open will be. Nothing when no such file is ready.
std::optional<struct stat> statOpenedAhead(const std::string& hostPath);

// The stat a worker took of a directory (the host directory, no '/' at its end) whose files it
// opens ahead by the names the program keeps of it: the program's check that what it keeps of the
// directory still stands is answered by it as by a stat of its own. Nothing when none is ready.
std::optional<struct stat> statListedAhead(const std::string& directory);

// The host path of the next file expected, when the program named it `path` as it expects it
// now (a run of named files): the open about to be made for the same name finds it at once, as
// the look-up made for the read-ahead did. Empty otherwise.
std::string expectedHost(const Bytes& path);

// The host directory (no '/' at its end) as read ahead, when it was; a read still going on is
// waited for. Nothing when it was not read ahead.
std::optional<ListedAhead> takeListedAhead(const std::string& directory);

// A file taken ahead was passed by, never opened (takeUnmarkedFile): for the tests' count.
void notePassedBy();

// The program opens this file for writing: from now on it is never read ahead, so a search of
// the copy file or a work file reads what the program has written.
void noteWrittenFile(const struct stat& info);

// The read-ahead as the files see it. It lies above them (it looks paths up and reads directories
// through them), so they reach it only through this, which it installs once at the program's
// start: the calls between the two run one way. Each answers as the function of its name above;
// until one is installed, those answer nothing.
class HandedAhead {
  public:
    virtual std::uint64_t installedLook() = 0;
    virtual std::optional<OpenedAhead> takeOpened(const std::string& hostPath) = 0;
    virtual std::optional<struct stat> statOpened(const std::string& hostPath) = 0;
    virtual std::optional<struct stat> statListed(const std::string& directory) = 0;
    virtual std::string expectedHost(const Bytes& path) = 0;
    virtual std::optional<ListedAhead> takeListed(const std::string& directory) = 0;
    virtual void passedBy() = 0;
    virtual void writtenFile(const struct stat& info) = 0;

  protected:
    ~HandedAhead() = default;
};
void installHandedAhead(HandedAhead* ahead);

}  // namespace dos::detail
