#include "engine/named_scan.h"

#include "engine/archive_scan.h"
#include "engine/file_scan.h"

namespace sifter {

void scanNamedFile(const Bytes& name) {
    SearchState& s = state;
    s.fileName = name;
    // Its open and its reads fail for this file alone.
    const OneEntry entry(kReadAction);
    s.lastCopiedEnd = 0;
    // An archive's own bytes seldom hold the text: no file is passed by unopened while archives
    // are searched inside, since it may be one.
    if (s.archives || !scanUnmarkedFile(name)) {
        dos::openRead(s.scanStream, name);
        if (dos::isOpen(s.scanStream) && !(s.archives && scanArchive(name))) scanFile();
        dos::close(s.scanStream);
    }
    if (s.copyFileOn && s.copyHeaderDone) dos::endRecord(s.copyStream);
    s.foundInFile = false;
    s.copyHeaderDone = false;
}

}  // namespace sifter
