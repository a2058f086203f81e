// Drives, DOS paths and host names: the private half of the file world shared by files.cpp,
// directory_search.cpp, process.cpp and shell.cpp. Nothing outside platform/ includes it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

// ---------------------------------------------------------------------------------------------
// Names.

// The name the programs see for a host name: its CP437 form when it is UTF-8 and every character
// has one, otherwise the host bytes unchanged.
Bytes dosName(const std::string& hostName);
// The host spelling of a typed CP437 name: ASCII kept, every other byte as its UTF-8 character.
std::string hostSpelling(const Bytes& name);
// UTF-8 text to CP437 character by character; characters without a CP437 form and bytes that are
// not UTF-8 are kept as they are.
Bytes utf8ToCp437(const std::string& text);

// The upper-casing used to compare names: ASCII letters and the seven CP437 letters with a
// capital form (84h, 94h, 81h, 82h, A4h, 86h, 87h).
Bytes foldName(const Bytes& name);
// Windows-style wildcards on folded names: "*" any run, "?" one character; a final ".*" also
// matches a name without an extension, so "*.*" matches every name.
bool wildcardMatch(const Bytes& foldedPattern, const Bytes& foldedName);
bool hasWildcards(const Bytes& name);

// ---------------------------------------------------------------------------------------------
// Host entries and their DOS attribute bytes.

struct HostEntry {
    std::string host;    // the name on the host
    Bytes name;          // as the programs see it
    Bytes folded;        // foldName(name)
    unsigned char type;  // DT_* from the directory read (DT_UNKNOWN when not known)
};

// Every entry of a host directory except "." and "..". errno-style failure in *error (0 when
// the directory was read).
std::vector<HostEntry> readHostDirectory(const std::string& directory, int* error);

// The attribute byte of a host entry (path to the entry itself); -1 with errno set when it
// cannot be looked up.
int hostAttributes(const std::string& path, const std::string& name);
// Whether an entry of this type and name can be in a search without looking it up further;
// false when the entry has to be looked up with hostAttributes.
bool quickAttributes(unsigned char type, const std::string& name, int* attributes);

// Whether an entry with these attributes is returned for an attribute set: hidden, system and
// directory entries only when the set holds their bit.
inline bool admitted(int attributes, int set) {
    return (attributes & (attr::kHidden | attr::kSystem | attr::kDirectory) & ~set) == 0;
}

// ---------------------------------------------------------------------------------------------
// Drives and paths.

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
void mapDriveRoot(char letter, const std::string& hostDirectory);
// Reads SIFTER_DRIVE_<L>, C: defaulting to the host's current directory and Z: to the tools
// directory next to the executable, and picks the current drive and directory from the host's
// current directory.
void startDrives(const char* argv0);

// A DOS path taken apart and looked up on the host.
struct Location {
    int drive = 0;
    std::string root;               // host directory of the drive
    std::vector<std::string> dirs;  // host names of the directories below the root
    Bytes last;                     // the last name as given; "" when the path names a directory
    std::string lastHost;           // host spelling of the last name: the entry found, or as typed
    bool lastExists = false;
    std::optional<Condition> failure;  // set when the directory part could not be reached

    std::string directoryPath() const;  // host path of the directory holding the last name
    std::string hostPath() const;       // host path of the entry (the directory when last is "")
};

// Looks the path up; the last name need not exist. Raises nothing: failures are in .failure
// (path not found for an unmapped drive, a missing directory or ".." above the root; disk not
// ready for a mapped directory that is missing; other for an invalid name).
Location locate(const Bytes& path);

// The DOS form of the current directory of a drive: "C:\" or "C:\DOCS".
Bytes directoryText(int drive);

// The condition for a host error number: missing last name or missing directory on the way.
Condition conditionFor(int error, bool lastName);

// ---------------------------------------------------------------------------------------------
// Streams and environment, shared with the shell.

void closeAllStreams();
// The host environment for a child program: the host's own with the drive mapping, the DOS PATH
// and the COMSPEC written into the SIFTER_ variables.
std::vector<std::string> childEnvironment();
void resetSearch();

}  // namespace dos::detail
