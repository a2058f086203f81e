// SIFTER: one search from the command tail, then it ends.
#include "cli/arguments.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
    try {
        dos::start(argc, argv, dos::Presentation::CommandLine);
        sifter::runCommandLine();
    } catch (const dos::ProgramEnd& end) {
        dos::finish();
        return end.status;
    }
}
