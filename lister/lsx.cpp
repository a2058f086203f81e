// LSX$.COM, the companion directory lister: given a recursive place such as C:\DOCS\*.TXT it
// writes the recursive list to standard output, lines ending in CR LF (lister/recursive_list.h).
#include "lister/recursive_list.h"

int main(int argc, char** argv) {
    int status = 0;
    try {
        // No error handler: a directory that cannot be read adds nothing, and the search that
        // reads the list meets any missing place itself.
        dos::start(argc, argv, dos::Presentation::Hidden);
        bool wrote = false;
        lister::writeRecursiveList(dos::commandTail(), [&wrote](std::string_view bytes) {
            wrote = true;
            dos::writeStandardOutput(dos::Bytes(bytes));
        });
        if (!wrote) status = 1;
        dos::finish();
    } catch (const dos::ProgramEnd& end) {
        dos::finish();
        status = end.status;
    }
    return status;
}
