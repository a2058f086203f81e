// One file of a route, scanned from its name.
#pragma once

#include "engine/search_state.h"

namespace sifter {

// Opens scanStream on the named file, scans it when it opened (a file that vanished since its
// place was tested is passed over, as the trap left it), closes it and puts the current file's
// fields back. A file a worker read ahead and found nothing in is scanned from its length alone
// (scanUnmarkedFile), unless archives are searched inside (state.archives): then every file is
// opened, and an archive's members are scanned instead of its bytes (scanArchive). May not return
// (ESC, the end of a pause).
void scanNamedFile(const Bytes& name);

}  // namespace sifter
