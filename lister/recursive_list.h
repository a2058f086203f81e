// The list LSX$.COM makes, apart from its program: the companion's main writes it to standard
// output, and the two programs have the built-in shell make it in-process when the command line
// names the companion of their own tools directory.
#pragma once

#include "platform/dos.h"

namespace lister {

// Given a recursive place such as C:\DOCS\*.TXT: the recursive list, lines ending in CR LF (an
// empty first line, then the mask joined to the place's own directory and to every directory
// below it, in unsigned byte order), as the companion writes it, handed to `write` a piece at a
// time; nothing when the place holds no backslash.
void writeRecursiveList(const dos::Bytes& place, const dos::ShellWrite& write);
// The same list as one text.
dos::Bytes recursiveListText(const dos::Bytes& place);

}  // namespace lister
