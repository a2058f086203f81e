// SIFTERP: the full-screen form, search after search.
#include "interactive/main_form.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
    try {
        dos::start(argc, argv, dos::Presentation::FullScreen);
        sifter::runInteractive();
    } catch (const dos::ProgramEnd& end) {
        dos::finish();
        return end.status;
    }
}
