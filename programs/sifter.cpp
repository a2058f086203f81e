// SIFTER: one search from the command tail, then it ends.
#include <new>

#include "cli/arguments.h"
#include "engine/exit_status.h"
#include "lister/recursive_list.h"
#include "platform/dos.h"

#ifndef SIFTER_VERSION
#error "SIFTER_VERSION must give the program's version"
#endif

namespace {

// What a Linux user types by habit, answered before the DOS world starts (nothing is drawn). Any
// other tail, an empty one too, is the DOS program's.
constexpr const char* kUsage =
    R"help(Usage: sifter '[-]PLACE [-r] "TEXT" [-1..-5] [-p|-tp] [/COPYFILE|//COPYFILE]'
       sifter -h | --help | --version
Search files of any format for TEXT and show every 70-byte block that holds it.
Without arguments sifter shows the DOS program's own usage box.

The command tail is read as DOS read it, so quote it whole for the shell. The
first word is the place, the text stands between the first two quotation marks
(letter case is ignored), the options are found anywhere in the tail.

Places are DOS paths: a drive, then "\" between directories.
  C:\DIR\FILE.TXT   one file
  C:\DIR\*.TXT      the files matching a pattern ("*", "?") in one directory
  -C:\LIST.DAT      a search file: one place per line

Options:
  -r                with a pattern: its directory and every directory below
  -p                pause after each screenful
  -tp               pause after each match, with scrolling (SPACE, BACKSPACE)
  -1 ... -5         colour: white (default), green, blue, red, cyan
  /C:\OUT.TXT       also append the report to this copy file (only the files
                    with a match go there; the screen shows the others too)
  //C:\OUT.TXT      only the copy file, nothing on the screen
  ESC ends a search at any time.

)help";

constexpr const char* kMore =
    R"help(Examples:
  sifter 'C:\*.* "budget" -r'
      every file of the current directory and of every directory below it
  sifter 'C:\DOCS\*.TXT "budget" /C:\REPORT.TXT'
      the .TXT files of DOCS, the report also appended to REPORT.TXT
  SIFTER_DRIVE_R=/ sifter 'R:\etc\*.conf "listen"'
      any Linux path, through a drive mapped to /

Exit status: 0 a block was reported, 1 nothing found, 2 an error or a file that
could not be read (passed over), 130 Ctrl+C.
See sifter(1).
)help";

}  // namespace

int main(int argc, char** argv) {
    if (dos::answerHostOptions(argc, argv, "sifter", SIFTER_VERSION, kUsage, kMore)) return 0;
    try {
        // The companion of our own tools directory makes its list in-process, not as a program.
        dos::setShellBuiltIn("LSX$.COM", lister::writeRecursiveList);
        dos::start(argc, argv, dos::Presentation::CommandLine);
        sifter::runCommandLine();
    } catch (const dos::ProgramEnd& end) {
        dos::finish();
        return end.status;
    } catch (const std::bad_alloc&) {
        // The program's own thread out of memory: the trap's out-of-memory end, with its message.
        try {
            dos::raise(dos::Condition::OutOfMemory, "cannot go on", "", "out of memory");
        } catch (const dos::ProgramEnd& end) {
            dos::finish();
            return end.status;
        } catch (const std::bad_alloc&) {
            // Too short of memory even for the trap: the same end without its message.
        }
        dos::finish();
        return sifter::kExitTrap;
    }
}
