// Host names seen as DOS names: their code page 437 form, their host spelling, wildcards, and
// the look-up of a typed name among a directory's entries with case ignored (dos_names.cpp).
// Nothing outside platform/ includes this header.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

// The name the programs see for a host name: its CP437 form when it is UTF-8 and every character
// has one, otherwise the host bytes unchanged.
Bytes dosName(const std::string& hostName);
// The host spelling of a typed CP437 name: ASCII kept, every other byte as its UTF-8 character.
std::string hostSpelling(const Bytes& name);
// UTF-8 text to CP437 character by character; characters without a CP437 form and bytes that are
// not UTF-8 are kept as they are.
Bytes utf8ToCp437(const std::string& text);

// Names are compared upper-cased with upperCase (dos.h), the rule the search text follows.
// Windows-style wildcards on upper-cased names: "*" any run, "?" one character; a final ".*" also
// matches a name without an extension, so "*.*" matches every name.
bool wildcardMatch(const Bytes& upperPattern, const Bytes& upperName);
bool hasWildcards(const Bytes& name);

struct HostEntry {
    std::string host;    // the name on the host
    Bytes name;          // as the programs see it
    Bytes folded;        // upperCase(name)
    unsigned char type;  // DT_* from the directory read (DT_UNKNOWN when not known)
};

// Every entry of a host directory except "." and "..". errno-style failure in *error (0 when
// the directory was read).
std::vector<HostEntry> readHostDirectory(const std::string& directory, int* error);

// The host name of an entry of a host directory for a typed name: the exact spelling first (as
// its host form, then as the bytes given), then any entry whose name matches with case ignored
// (the first in byte order when several do). Nothing when there is none.
std::optional<std::string> findEntry(const std::string& directory, const Bytes& name);
// Forgets the look-ups findEntry keeps (with the drive mapping they were made under).
void clearNameCache();

}  // namespace dos::detail
