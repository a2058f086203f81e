// The list LSX$.COM makes, apart from its program: the companion's main writes it to standard
// output, and the two programs have the built-in shell make it in-process when the command line
// names the companion of their own tools directory.
#pragma once

#include "platform/dos.h"

namespace lister {

// Given a recursive place such as C:\DOCS\*.TXT: the recursive list, lines ending in CR LF (an
// empty first line, then the mask joined to the place's own directory and to every directory
// below it, in unsigned byte order), as the companion writes it; empty when the place holds no
// backslash.
dos::Bytes recursiveListText(const dos::Bytes& place);

}  // namespace lister
