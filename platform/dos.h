// The one interface between the programs and the machine they run on.
//
// Everything above this header speaks in DOS terms: code page 437 byte strings, drive-letter
// paths, an 80x25 colour text screen, BIOS keys and clock ticks. Everything below it (the
// platform/*.cpp files) is the only code that touches POSIX, the terminal or the host file
// system.
//
// Failures are never returned to the caller. A failed operation reports its condition to the
// installed error handler; when the handler returns, the operation has had no effect and gives
// a neutral result (an empty string, 0, a closed stream). The handler may instead unwind with
// an exception derived from `dos::Unwind`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dos {

// A code page 437 byte string. Positions in the programs' own algorithms count from 1.
using Bytes = std::string;

// ---------------------------------------------------------------------------------------------
// Unwinding. The only exceptions the programs use; nothing below the programs' top level (and the
// form loop of the interactive program) may catch them, and nothing may use catch (...).

struct Unwind {};

// Ends the program with an exit status. Thrown by `endProgram`, and by the platform itself at the
// next screen write or key read after Ctrl+Break (status 130).
struct ProgramEnd : Unwind {
    int status;
};

[[noreturn]] void endProgram(int status);

// ---------------------------------------------------------------------------------------------
// Failure conditions and the program-wide handler.

enum class Condition {
    Other = 0,
    OutOfMemory = 7,
    FileNotFound = 53,
    DiskNotReady = 71,
    PathNotFound = 76,
};

using ErrorHandler = void (*)(Condition);

// Until a handler is installed (nullptr), every failure is passed over.
void setErrorHandler(ErrorHandler handler);

// Reports a failure detected above the platform (an illegal argument, say) the same way a failed
// platform operation reports its own.
void raise(Condition condition);

// ---------------------------------------------------------------------------------------------
// Start and end of a program.

enum class Presentation {
    CommandLine,  // line mode until the first clear screen, then the top 25 terminal rows
    FullScreen,   // the terminal's alternate screen; needs at least 80x25
    Hidden,       // the screen model only, nothing shown (the companion lister, tests)
};

// Reads the environment (drive mappings, SIFTER_PATH, SIFTER_COMSPEC), the command tail and the
// current directory, and sets up the terminal. argv[0] locates the tools directory (drive Z:).
void start(int argc, char** argv, Presentation presentation);

// Flushes every open write stream, brings the terminal up to date and restores it. Safe to call
// more than once.
void finish();

// ---------------------------------------------------------------------------------------------
// Text screen: 25 rows by 80 columns, both counted from 1.

void setCursor(int row, int column);
int cursorRow();
int cursorColumn();

// foreground 0-31 (16-31 blinking), background 0-7.
void setColour(int foreground, int background = 0);
int foregroundColour();
int backgroundColour();

void showCursor(bool visible);

// Writes text at the cursor in the current colour, one cell per byte (control bytes as their
// code page 437 glyphs). A text that does not fit into the rest of the row but is at most 80 bytes
// starts at column 1 of the next row; a longer one wraps at column 80.
void print(const Bytes& text);

// Column 1 of the next row; from row 24 or 25, rows 1-24 scroll up, row 24 is blanked in the
// current colour and the cursor stays on row 24. Row 25 never scrolls.
void newLine();

// print(text) then newLine().
void printLine(const Bytes& text);

// 25 blank rows in the current colour, cursor at (1, 1).
void clearScreen();

// Direct writes into a cell; neither the cursor nor the current colour changes.
void putCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
void putAttribute(int row, int column, std::uint8_t attribute);

// ---------------------------------------------------------------------------------------------
// Keyboard.

// Without waiting: "" (nothing), one byte, or 00h followed by the scan code.
Bytes pollKey();

// Takes up to `wanted` polls at once that are sure to give nothing (no key waiting, no look at the
// terminal due, no Ctrl+Break pending), as so many pollKey calls would; returns how many it took.
// A loop that polls once per step can so pass over many quiet steps in one go.
std::int64_t skipQuietPolls(std::int64_t wanted);

// Waits for one key (no echo) and gives its first byte.
std::uint8_t waitKey();

// ---------------------------------------------------------------------------------------------
// Clock and speaker.

constexpr double kTicksPerSecond = 18.2065;

// seconds x 18.2065, to the nearest whole tick.
int ticksFor(double seconds);
void waitTicks(int ticks);
void waitSeconds(double seconds);

// Queues a tone of hz Hertz for the given number of ticks; it plays in the background.
void queueTone(int hz, int ticks);

// ---------------------------------------------------------------------------------------------
// Files. A stream is a plain handle; id 0 means not open.

struct Stream {
    int id = 0;
};

bool isOpen(const Stream& stream);

void openRead(Stream& stream, const Bytes& path);    // raw bytes, positioned at 0
void openLines(Stream& stream, const Bytes& path);   // line input
void openWrite(Stream& stream, const Bytes& path);   // a new empty file
void openAppend(Stream& stream, const Bytes& path);  // created when missing
// As openWrite, but a symbolic link in the last name is refused rather than followed (the work
// files in the root of C:).
void openWorkFile(Stream& stream, const Bytes& path);

// Closing a stream that is not open does nothing.
void close(Stream& stream);

// Up to n bytes (fewer at the end of the file, or when the host failed after some of them came in:
// then the next read meets the failure); returns how many were read.
std::size_t read(Stream& stream, char* buffer, std::size_t n);
std::int64_t position(const Stream& stream);
std::int64_t length(const Stream& stream);
void seek(Stream& stream, std::int64_t position);

// Line input: a line ends at CR, LF or CR LF; 1Ah ends the file. Reading at the end is the
// condition other (and gives an empty line).
bool atEnd(const Stream& stream);
Bytes readLine(Stream& stream);

// Writes text followed by CR LF.
void writeLine(Stream& stream, const Bytes& text);

// Deletes every file matching a name or pattern; none matching is file not found.
void deleteFiles(const Bytes& spec);

// Directory search. Attribute sets: 0 ordinary files, 2 adds hidden, 16 adds directories (4 adds
// system entries). Bare names; "" when nothing (more) matches; never "." or "..".
namespace attr {
constexpr int kReadOnly = 0x01;
constexpr int kHidden = 0x02;
constexpr int kSystem = 0x04;
constexpr int kVolume = 0x08;
constexpr int kDirectory = 0x10;
constexpr int kArchive = 0x20;
}  // namespace attr

Bytes findFirst(const Bytes& spec, int attributes);
Bytes findNext();

// The attribute byte of one named entry; does not disturb a search in progress.
int attributesOf(const Bytes& path);

// The current directory of the current drive, as drive letter, ":\" and path (C:\ or C:\WORK).
Bytes currentDirectory();
// Changes the current directory of the path's drive; the current drive stays.
void changeDirectory(const Bytes& path);

// ---------------------------------------------------------------------------------------------
// Process.

// The command tail: the arguments joined by single blanks, leading blanks removed, case kept.
Bytes commandTail();

// A DOS environment value ("" when unset): PATH and COMSPEC.
Bytes environment(const Bytes& name);

// Runs one command line through the command interpreter named by COMSPEC ("/C") and waits for
// its end. The built-in interpreter knows COPY, "> FILE" and running a program found as NAME.COM
// or NAME.EXE in the current directory or on PATH.
void runCommand(const Bytes& commandLine);

// ---------------------------------------------------------------------------------------------
// Code page 437.

// The Unicode code point shown for a CP437 byte (00h shows as a blank).
char32_t cp437ToUnicode(std::uint8_t byte);
// The CP437 byte for a code point, or -1 when the code page has none.
int unicodeToCp437(char32_t codePoint);

// ---------------------------------------------------------------------------------------------
// Test hooks: a hidden screen, keys from a queue, a clock that only counts.
namespace testing {

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

// Starts the platform for a test: Presentation::Hidden, the fake clock and tone queue, keys from
// pushKeys only (an exhausted queue at a key wait ends the program as Ctrl+Break does), all
// streams closed, no error handler, drives from mapDrive only.
void startForTests();

Cell cell(int row, int column);
Bytes rowText(int row);  // the 80 character bytes of a row

void pushKeys(const Bytes& keys);

int ticksWaited();                               // total since startForTests
std::vector<std::pair<int, int>> tonesQueued();  // (hz, ticks), in order

// Maps a drive letter to a host directory; the first drive mapped becomes current at its root.
void mapDrive(char letter, const std::string& hostDirectory);
void setEnvironment(const Bytes& name, const Bytes& value);

}  // namespace testing

}  // namespace dos
