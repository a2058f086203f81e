// SIFTERP: the full-screen form, search after search.
#include "interactive/main_form.h"
#include "lister/recursive_list.h"
#include "platform/dos.h"

#ifndef SIFTER_VERSION
#error "SIFTER_VERSION must give the program's version"
#endif

namespace {

// What a Linux user types by habit, answered before the screen is taken. The program takes no
// other arguments: anything else is refused on standard error, without starting the form.
constexpr const char* kUsage =
    R"help(Usage: sifterp
       sifterp -h | --help | --version
Search files of any format for a text in a full-screen form, one search after
another. It needs a terminal of at least 80x24 on its standard output.

The form asks in turn for
  the text          Q quits, ? opens the help pages, /C the colour menu
  the pause mode    P after each screenful, T after each match, N none, Q quit
  the place         a file C:\DIR\FILE.TXT, a pattern C:\DIR\*.TXT, a whole tree
                    C:\DIR\*.TXT /r, or a search file -C:\LIST.DAT
  the copy file     C:\OUT.TXT to append the report to, N for none, Q to quit
Places are DOS paths: a drive, then "\" between directories. ESC ends a search;
each one ends with "Search another? (Y/N)".

)help";

constexpr const char* kMore =
    R"help(Example:
  SIFTER_DRIVE_C="$HOME/Documents" sifterp

See sifterp(1) and sifter(1).
)help";

// Arguments the program does not take.
constexpr int kExitArguments = 2;

}  // namespace

int main(int argc, char** argv) {
    if (dos::answerHostOptions(argc, argv, "sifterp", SIFTER_VERSION, kUsage, kMore)) return 0;
    if (dos::refuseArguments(argc, argv, "sifterp")) return kExitArguments;
    try {
        // The companion of our own tools directory makes its list in-process, not as a program.
        dos::setShellBuiltIn("LSX$.COM", lister::writeRecursiveList);
        dos::start(argc, argv, dos::Presentation::FullScreen);
        sifter::runInteractive();
    } catch (const dos::ProgramEnd& end) {
        dos::finish();
        return end.status;
    }
}
