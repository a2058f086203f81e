// Host names seen as DOS names (dos_names.cpp): their code page 437 form, their host spelling
// and wildcards. Nothing outside platform/ includes this header.
#pragma once

#include <string>
#include <utility>

#include "platform/dos.h"

namespace dos::detail {

// The name the programs see for a host name: its CP437 form when it is UTF-8 and every character
// has one, otherwise the host bytes unchanged; in either case with its stand-ins (below).
Bytes dosName(const std::string& hostName);

// Stand-ins. A host name may hold bytes a DOS name cannot: a backslash would divide the path,
// ":" would name a drive, "*" and "?" would make it a pattern, and CR, LF and 1Ah would end a
// line of a list file. Each of them, and the stand-in mark AAh (the not sign) itself, is seen as
// the mark and the byte's two upper-case hex digits: host a\b is a<AAh>5Cb, and a host name
// holding the mark shows it as <AAh>AA, so a stand-in can never be another entry's own name.
inline constexpr char kStandInMark = '\xAA';
Bytes withStandIns(const Bytes& name);
// The bytes a name with stand-ins stands for (hex digits in either case); any other mark stays.
Bytes withoutStandIns(const Bytes& name);
// The host spelling of a typed CP437 name: ASCII kept, every other byte as its UTF-8 character.
std::string hostSpelling(const Bytes& name);
// UTF-8 text to CP437 character by character; characters without a CP437 form and bytes that are
// not UTF-8 are kept as they are.
Bytes utf8ToCp437(const std::string& text);

// Names are compared upper-cased with upperCase (dos.h), the rule the search text follows.
// The one pattern rule, as DOS's find-first reads a pattern, for every search, deletion and read
// ahead of a pattern: the name and the extension (what follows the last dot; none without a dot)
// are matched apart. "*" matches the rest of its part; "?" one character, or nothing at the end
// of its part. "*." and "NAME." name an empty extension, ".*" any extension or none, and a
// pattern without a dot names an empty extension, except "*" alone, which is every name like
// "*.*". Host names longer than 8.3 are matched the same way.
bool wildcardMatch(std::string_view upperPattern, std::string_view upperName);
// Whether the pattern matches every name ("*" or "*.*"), with no name looked at.
inline bool matchesEveryName(std::string_view upperPattern) {
    return upperPattern == "*" || upperPattern == "*.*";
}
bool hasWildcards(const Bytes& name);

// The two exact spellings of a typed name, host form first; the second is empty when it is the
// same as the first.
std::pair<std::string, std::string> exactSpellings(const Bytes& name);
}  // namespace dos::detail
