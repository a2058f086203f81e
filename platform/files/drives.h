// Drives and DOS paths: the drive table (drives.cpp), path text (paths.cpp) and the look-up of a
// path on the host (locate.cpp), the private half of the file world shared by the streams, the
// directory search, process.cpp and shell.cpp. Nothing outside platform/ (and its fuzz target)
// includes it.
#pragma once

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

constexpr int kDrives = 26;

struct Drive {
    std::string root;                  // host directory ("" when the letter is not mapped)
    std::vector<std::string> current;  // host names of the current directory below the root
};

struct DriveTable {
    std::array<Drive, kDrives> drives;
    int current = 2;  // C:
};
DriveTable& driveTable();

void resetDrives();
// The host directory of the drive a DOS path names (the current drive's without a letter): the
// directory its host paths lie in, but for the work files kept in the private directory; "" for
// a drive that is not mapped.
const std::string& driveRootOf(const Bytes& path);
void mapDriveRoot(char letter, const std::string& hostDirectory);
// Reads SIFTER_DRIVE_<L>, C: defaulting to the host's current directory and Z: to the tools
// directory beside the executable's directory (no Z: when there is none), and picks the current
// drive and directory from the host's current directory.
void startDrives(const char* argv0);
// The drive whose directory holds a host path most closely (C: wins a tie), with the host names
// of the path below that directory; -1 when no drive holds it, with the names below "/". Links are
// followed as far as the path exists; a relative path is taken from the host's current directory.
int driveHolding(const std::string& hostPath, std::vector<std::string>* below);
// The tools directory: SIFTER_TOOLS_FROM_BIN from the directory of the executable (argv0 when
// /proc/self/exe cannot say); "" when neither tells.
std::string toolsDirectory(const char* argv0);

// The host names of directories below a drive's root, kept as one text with a '/' after each
// name (no host name holds one): what a look-up remembers and what a path is joined from, without
// a string for each level.
class HostDirectories {
  public:
    bool empty() const { return joined_.empty(); }
    // The text: each name followed by '/'.
    const std::string& joined() const { return joined_; }
    void assignJoined(std::string_view joined) { joined_.assign(joined); }
    std::string_view back() const;
    void push_back(std::string_view name) { joined_.append(name).append(1, '/'); }
    void pop_back();
    void assignNames(const std::vector<std::string>& names);
    std::vector<std::string> names() const;

  private:
    std::string joined_;
};

// A DOS path taken apart and looked up on the host.
struct Location {
    int drive = 0;
    std::string root;      // host directory of the drive
    HostDirectories dirs;  // host names of the directories below the root
    Bytes last;            // the last name as given; "" when the path names a directory
    std::string lastHost;  // host spelling of the last name: the entry found, or as typed
    bool lastExists = false;
    // With the last name left unlooked (lastName false): lastHost is its one exact spelling, so
    // hostPath() is the path an open tries first. False when only a full look-up can tell (a
    // name holding "/", one with two spellings, a pattern).
    bool exact = false;
    std::optional<Condition> failure;  // set when the directory part could not be reached
    // The host's error behind the failure when it says more than the condition: EXDEV for a link
    // to a directory outside the drive (the last of dirs), ENAMETOOLONG for a host path longer
    // than the host takes.
    int hostError = 0;
    // Set when the directories were taken from earlier look-ups (Lookup::Remembered): a failure
    // met in them may only mean that they have changed since, and is worth a fresh look.
    bool remembered = false;
    // A stat of the directory holding the last name, taken while it was looked up now.
    bool directoryLooked = false;
    struct stat directoryInfo {};

    // The host path of the directory holding the last name; into `path`, whose room it keeps.
    std::string directoryPath() const;
    void directoryPathInto(std::string& path) const;
    std::string hostPath() const;  // host path of the entry (the directory when last is "")
};

// Looks the path up; the last name need not exist. Raises nothing: failures are in .failure
// (path not found for an unmapped drive, a missing directory or ".." above the root; disk not
// ready for a mapped directory that is missing; other for an invalid name, a link that leads out
// of the drive and a host path too long for the host).
//
// Lookup::Remembered takes the directories from an earlier look-up of the same directory part
// when there is one (no host call), and with lastName false leaves the last name unlooked
// (lastHost is then its host spelling, lastExists false): for the operations that find out
// themselves whether it is there, and look again (Lookup::Fresh) when it is not.
//
// With the work files kept in the run's private directory, their names in the root of C: stand
// for the program's own files there (WorkNames::Own: its lists, the shell's redirection and COPY,
// their deletion), for the user's files of those names in C: (Users: a scan, a copy file, which
// are never the program's), or for the program's own where it has made one and the user's
// otherwise (OwnWhereMade: a look at the name, a list read).
enum class Lookup { Fresh, Remembered };
enum class WorkNames { Own, Users, OwnWhereMade };
Location locate(const Bytes& path, Lookup lookup = Lookup::Fresh, bool lastName = true,
                WorkNames work = WorkNames::Own);
// Forgets the directories locate remembers.
void forgetLocations();
// Raises the failure of a look-up, the host's error behind it noted for standard error.
void raiseFailure(const Location& location);

// The DOS form of the current directory of a drive: "C:\" or "C:\DOCS".
Bytes directoryText(int drive);

// The condition for a host error number: missing last name or missing directory on the way.
Condition conditionFor(int error, bool lastName);

}  // namespace dos::detail
