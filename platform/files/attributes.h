// The DOS attribute bytes of host entries (attributes.cpp). Nothing outside platform/ includes
// this header.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dos::detail {

// The attribute byte of a host entry (path to the entry itself); -1 with errno set when it
// cannot be looked up.
int hostAttributes(const std::string& path, const std::string& name);
// The same for an entry its directory's read gave as a link (d_type DT_LNK).
int linkAttributes(const std::string& path, const std::string& name);
// The same from a stat that followed a link already (that of an open file).
int followedAttributes(const struct stat& info, const std::string& name);
// The same for an entry of the directory open on a descriptor, touching nothing but the host:
// safe on any thread.
int hostAttributesAt(int directory, const std::string& name);
// Whether an entry of this type and name can be in a search without looking it up further;
// false when the entry has to be looked up with hostAttributes.
bool quickAttributes(unsigned char type, std::string_view name, int* attributes);

// Whether an entry with these attributes is returned for an attribute set: hidden, system and
// directory entries only when the set holds their bit.
inline bool admitted(int attributes, int set) {
    return (attributes & (attr::kHidden | attr::kSystem | attr::kDirectory) & ~set) == 0;
}

}  // namespace dos::detail
