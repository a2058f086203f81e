// SIFTER's part of the routes: the notices of a recursive expansion. The choice of route itself
// is targets/place_route.
#include "cli/routes.h"

#include "platform/dos.h"

namespace sifter {

namespace {

void readingDisk() {
    dos::printLine("READING DISK...ONE MOMENT PLEASE");
}

void listerMissing() {
    dos::printLine("LSX$.COM NOT FOUND IN \"PATH\"");
    dos::waitSeconds(2);
    readingDisk();
}

}  // namespace

ExpansionNotices commandLineExpansionNotices(bool shown) {
    ExpansionNotices notices;
    if (shown) {
        notices.listerFound = readingDisk;
        notices.listerMissing = listerMissing;
    }
    return notices;
}

}  // namespace sifter
