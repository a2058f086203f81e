// The members of an archive or a compressed file, each scanned as a file of its own.
#pragma once

#include "engine/search_state.h"

namespace sifter {

// Scans the members of the file open on state.scanStream (as `name`) when it is an archive or a
// compressed stream, each under a header of its own (C:\DOCS\REPORT.DOCX\WORD\DOCUMENT.XML; a
// compressed stream's under the file's own name), as a file of its bytes is scanned: true then.
// A member that fails is passed over as an unreadable file is. False, having done nothing, for
// any other file. May not return (ESC, the end of a pause).
bool scanArchive(const Bytes& name);

}  // namespace sifter
