#include "engine/named_scan.h"

#include "engine/file_scan.h"

namespace sifter {

void scanNamedFile(const Bytes& name) {
    SearchState& s = state;
    s.fileName = name;
    // Its open and its reads fail for this file alone.
    const OneEntry entry(kReadAction);
    s.lastCopiedEnd = 0;
    if (!scanUnmarkedFile(name)) {
        dos::openRead(s.scanStream, name);
        if (dos::isOpen(s.scanStream)) scanFile();
        dos::close(s.scanStream);
    }
    if (s.copyFileOn && s.copyHeaderDone) dos::endRecord(s.copyStream);
    s.foundInFile = false;
    s.copyHeaderDone = false;
}

}  // namespace sifter
