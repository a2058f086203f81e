// The progress line on standard error: what the scans have read, and the line that says it.
#include "platform/screen/progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/files/streams.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::detail::progressLine;
using dos::detail::ScanTally;

TEST(ProgressTest, TheTallyCountsTheFilesOpenedForScanningAndTheBytesTakenFromThem) {
    sifter::test::TempDrive drive;
    drive.write("A.TXT", std::string(1000, 'a'));
    drive.write("B.TXT", std::string(300, 'b'));
    drive.write("LIST.DAT", "C:\\A.TXT\r\n");
    // The tally is not reset between tests, so the checks compare differences from this starting
    // point.
    const ScanTally before = dos::detail::scanTally();
    dos::Stream stream;
    dos::openLines(stream, "C:\\LIST.DAT");  // a list is no file searched
    dos::readLine(stream);
    dos::close(stream);
    dos::openRead(stream, "C:\\A.TXT");
    char buffer[2000];
    dos::read(stream, buffer, 600);
    ScanTally now = dos::detail::scanTally();
    EXPECT_EQ(now.files - before.files, 1u);
    EXPECT_EQ(now.bytes - before.bytes, 600u);
    EXPECT_EQ(now.file, "C:\\A.TXT");
    // Asks for 2000 bytes, but only 400 of the file's 1000 are left; the tally must grow by what
    // was read, not by what was asked for.
    dos::read(stream, buffer, 2000);
    dos::close(stream);
    dos::openRead(stream, "C:\\B.TXT");
    dos::read(stream, buffer, 100);
    now = dos::detail::scanTally();
    EXPECT_EQ(now.files - before.files, 2u);
    // 600 + 400 from A.TXT and 100 from B.TXT; the list's bytes are not in it.
    EXPECT_EQ(now.bytes - before.bytes, 1100u);
    EXPECT_EQ(now.file, "C:\\B.TXT");
    dos::close(stream);
}

TEST(ProgressTest, TheLineFitsTheTerminalAndKeepsTheEndOfALongName) {
    // Plain texts in the table: the tally with its string is made for each case as it is checked.
    struct Case {
        std::uint64_t files;
        // Shown in the largest unit that fits, with one decimal from KiB up: 3670016 bytes give
        // 3.5 MiB.
        std::uint64_t bytes;
        // A DOS name, byte for byte: a control byte such as 1B must come out as a visible arrow,
        // or the name could send the terminal an escape sequence.
        const char* file;
        // The line stays at least one column short of this. A long name loses its front first,
        // then the whole name goes, and at 12 columns the count itself is cut to 11 characters.
        int columns;
        // Decides how byte 81 is written: as the two bytes of a u with umlaut, or as a plain u.
        bool utf8;
        const char* line;
    };
    const Case cases[] = {
        {1, 500, "C:\\A.TXT", 80, true, "searched 1 file, 500 bytes: C:\\A.TXT"},
        {12, 3 * 1024 * 1024 + 512 * 1024, "C:\\DOCS\\M\x81LLER.TXT", 80, true,
         "searched 12 files, 3.5 MiB: C:\\DOCS\\M\xc3\xbcLLER.TXT"},
        {12, 2048, "C:\\DOCS\\M\x81LLER.TXT", 80, false,
         "searched 12 files, 2.0 KiB: C:\\DOCS\\MuLLER.TXT"},
        {7, 5ull << 30, "C:\\A\\VERY\\LONG\\PATH\\NAME.TXT", 50, true,
         "searched 7 files, 5.0 GiB: ...\\LONG\\PATH\\NAME.TXT"},  // 49 columns
        {7, 0, "C:\\A\\VERY\\LONG\\PATH\\NAME.TXT", 30, true, "searched 7 files, 0 bytes"},
        {7, 0, "C:\\A.TXT", 12, true, "searched 7 "},
        {0, 0, "C:\\\x1b[2J", 80, true, "searched 0 files, 0 bytes: C:\\\xe2\x86\x90[2J"},
    };
    for (const Case& c : cases) {
        const std::string line =
            progressLine(ScanTally{c.files, c.bytes, c.file}, c.columns, c.utf8);
        EXPECT_EQ(line, c.line) << c.columns << " columns";
    }
}

}  // namespace
