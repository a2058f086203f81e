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

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
// The same, with what failed for the line on standard error (see FailureDetails).
void raise(Condition condition, const Bytes& action, const Bytes& name, const Bytes& reason);

// ---------------------------------------------------------------------------------------------
// Diagnostics on standard error. The DOS messages stay on the screen as they are; a program that
// ends on a failure or an argument error also says there, in the Linux way, what failed. The
// texts below are UTF-8, ready for standard error: DOS names go through the code page 437 glyphs
// (control bytes too), host paths keep their UTF-8 and show other bytes the same way.

// The last failure raised: what was being done ("cannot read"), the DOS name it concerned, the
// host path that name stands for and the reason (the host's strerror, or the platform's own).
// action is "" when the failure came with no details.
struct FailureDetails {
    Condition condition = Condition::Other;
    std::string action;
    std::string name;
    std::string hostPath;
    std::string reason;
};
FailureDetails lastFailure();
// "cannot read C:\SECRET.TXT (/home/u/secret.txt): Permission denied"
std::string describeFailure(const FailureDetails& failure);

// A DOS text as standard error shows it.
std::string diagnosticText(const Bytes& text);
// A DOS path as standard error shows it, with the host path it stands for in brackets where there
// is one: "C:\DOCS\A.TXT (/home/u/docs/a.txt)".
std::string diagnosticName(const Bytes& path);
// Only the host path ("" when the path stands for none: its drive is not mapped).
std::string diagnosticHostPath(const Bytes& path);

// The lines standard error gets at the end of the program, after the terminal has been given
// back, each behind the program's name ("sifter: "); lines are separated by '\n'. A later call
// replaces an earlier one.
void setExitDiagnostic(const std::string& lines);
// The lines set and not yet written ("" when none).
std::string exitDiagnostic();
// A hint on what the user met, written at the end after those lines whatever else is set: each
// line once, however often it is added.
void addExitNote(const std::string& line);
// Where a host path (as the command tail gives it, relative ones from the host's current
// directory) lies in the DOS world: its DOS path on the drive whose directory holds it most
// closely (C:\DOCS\A.TXT), or, when no drive holds it, the path it has on a drive mapped to "/",
// without the letter (\ETC\PASSWD).
Bytes dosPathOf(const Bytes& hostPath);

// ---------------------------------------------------------------------------------------------
// Start and end of a program.

enum class Presentation {
    CommandLine,  // line mode until the first clear screen, then the top 25 terminal rows
    FullScreen,   // the terminal's alternate screen; needs at least 80x24
    Hidden,       // the screen model only, nothing shown (the companion lister, tests)
};

// Reads the environment (drive mappings, SIFTER_PATH, SIFTER_COMSPEC), the command tail and the
// current directory, and sets up the terminal. argv[0] locates the tools directory (drive Z:).
void start(int argc, char** argv, Presentation presentation);

// The Linux side of a program, answered before start(): a lone "--help" or "-h" writes usage, the
// drive settings and more; "--version" writes "<name> <version>", both to standard output. True
// when one was answered; every other command line is the DOS program's.
bool answerHostOptions(int argc, char** argv, const char* name, const char* version,
                       const char* usage, const char* more);
// For a program that takes no arguments, after answerHostOptions: any argument writes one line on
// standard error saying so; true then, and the program ends with status 2 without starting.
bool refuseArguments(int argc, char** argv, const char* name);

// Flushes every open write stream, brings the terminal up to date and restores it. Safe to call
// more than once.
void finish();

// True when the screen goes out as plain text: standard output is a pipe or a file (or a
// terminal that cannot place its cursor). Nobody sees a prompt there, so no pause waits for a key.
bool plainOutput();

// ---------------------------------------------------------------------------------------------
// Text screen: 25 rows by 80 columns, both counted from 1.

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// The last row, which never scrolls: the programs' status row.
inline constexpr int kStatusRow = kScreenRows;

// The text-mode colour numbers. A foreground kBlink higher is the same colour blinking; an
// attribute byte is foreground (0-15) + 16 x background, plus 128 for blinking.
namespace colour {
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;
constexpr int kBlink = 16;
}  // namespace colour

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

// While deferred, screen writes leave a Ctrl+Break (or SIGTERM, SIGHUP) pending for the next key
// read or screen write after it, so that a report line and its copy-file line go out together.
// Key reads and waits honour it as ever.
void deferBreak(bool deferred);

// Ends the program now if a Ctrl+Break (or SIGTERM, SIGHUP) is pending, as the next key read
// would: for long work that neither writes the screen nor reads keys (the companion's walk of a
// tree, run in-process).
void checkBreak();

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
// The caller's loop did work besides its polls that the platform does not see (a scan passing
// blocks the matcher looked at): the polls after it do not belong to a loop that only polls.
void noteWork();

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
// What tells a file unchanged between two looks at it: the same device and inode, the same size
// and the same times of its last write and change. Two names of one file (a link) have one stamp.
// The host sets those times from a clock that moves only every few milliseconds, so a file
// written again at once may keep them: only a file `settled` (last written and changed well
// before the look, kSettledAfter) is sure to show any later write in its stamp.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t written = 0;  // nanoseconds
    std::int64_t changed = 0;
    bool settled = false;  // not compared
    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               written == other.written && changed == other.changed;
    }
};
constexpr std::chrono::milliseconds kSettledAfter{100};
// The stamp of an ordinary file a raw read stream has open; none for any other stream (a file read
// ahead and not opened again, a device, a failure).
std::optional<FileStamp> stampOf(const Stream& stream);

// A scan's view of a raw read stream: its next bytes at once, in place where the host can map
// them (a large stretch of an ordinary file: nothing is copied), otherwise read into the caller's
// buffer.
// Looking at files read ahead. A worker thread that has read a small file whole for an open to
// come may also look through its bytes for the program, which then need not do it itself: the
// program installs the look (one object, never changed once installed, used by several threads
// at once), and the first view of such a file carries what the look marked in it.
struct LookMark {
    std::size_t offset = 0;  // in the file's bytes
    int first = 0;           // the look's own two numbers for the place
    int second = 0;
};
class FileLook {
  public:
    virtual ~FileLook() = default;
    // Appends the places marked in size bytes to marks (empty on entry), in order of offset. Runs
    // on worker threads, several at once: it changes nothing but marks.
    virtual void look(const char* bytes, std::size_t size, std::vector<LookMark>& marks) const = 0;
    // The look marks blocks of this many bytes (from the first byte on), each by what it holds
    // itself; 0 when a mark may depend on more. Only such a look is shown a file too large to
    // keep, piece by piece, each piece a whole number of blocks.
    virtual std::size_t blockSize() const { return 0; }
    // Whether the program wants to know, of a file read (or read through), whether its bytes bear
    // no archive's or compressed stream's signature (FileLooked::plain): it searches inside
    // archives, and passes such a file by unopened all the same when the look marks nothing in it,
    // and scans it as its bytes without looking for an archive in it when the look does.
    virtual bool asksForArchives() const { return false; }
};
namespace detail {
struct MembersAhead;
}
// What a look marked in the bytes a view holds: which look it was (the number installFileLook
// gave it; 0 when none looked), the size of the bytes looked through, and the marks; and, for a
// look that asks for archives, whether the file was read through and its bytes bear no archive's
// signature or are no archive (false whenever that was not looked at), and, of
// an archive read whole, its members as the worker walked and looked at them
// (files/archive_ahead.h; null when it did not, or gave up).
struct FileLooked {
    std::uint64_t look = 0;
    std::size_t size = 0;
    std::vector<LookMark> marks;
    bool plain = false;
    std::shared_ptr<const detail::MembersAhead> members;
};
// The look for the files read ahead from now on (nullptr: none), and its number, never given
// before (a number rather than the object itself: no file holds the look). What an older look
// marked stays with its files; the one who asks tells by FileLooked::look.
std::uint64_t installFileLook(std::shared_ptr<const FileLook> look);

struct FileView {
    // size bytes of the file; nullptr with a size when the whole file was read ahead and the look
    // installed now marked nothing in it: its bytes were not kept, and `looked` says all of them.
    const char* data = nullptr;
    std::size_t size = 0;
    int mapping = -1;  // the platform's record of the mapped pages; -1 when the bytes were read
    std::shared_ptr<const char> held;  // bytes read ahead that data points into
    FileLooked looked;                 // what a look marked in held's bytes, the whole file
};

// Releases what view held, then gives it up to n bytes from the stream's position, which moves
// past them: fewer only at the end of the file or where the host failed (as read does). buffer
// holds n bytes, for when they are read (not used for bytes mapped or read ahead). The bytes stay
// readable until the view is released or given the next ones.
// A window that is mapped may hold up to `mapped` bytes when that is more than n (the caller then
// takes view.size bytes from data, never from buffer).
void viewNext(Stream& stream, std::size_t n, char* buffer, FileView& view, std::size_t mapped = 0);
void releaseView(FileView& view);
// How many of the view's bytes are still the file's, while its stream is open: all of them,
// unless the file was cut (shrunk, emptied) under a mapped view; then those before the cut. Bytes
// past a cut read as zeros and never fault. The cut shows when pages past the file's new end
// are touched; lookAtFile asks the host for the file's length too (for zeros that may be the
// rest of the file's last page past a cut). A page that failed for another reason is a failed
// read (the condition other); the view then ends before it.
std::size_t viewedBytes(FileView& view, bool lookAtFile = false);
// Reads of a mapped view's file on any of the program's threads, into the caller's room rather
// than through the mapped pages: threads that fault in pages of one window take turns at the
// kernel's lock of its page tables, and every page touched counts as the program's memory until
// the window goes. One thread's own, made and ended on it while the view's window stands.
class ViewReads {
  public:
    // Of the view's file; nothing is read for a view that is not mapped, or where the host
    // refuses the thread the file.
    explicit ViewReads(const FileView& view);
    ~ViewReads();
    ViewReads(const ViewReads&) = delete;
    ViewReads& operator=(const ViewReads&) = delete;
    // Up to n bytes at `offset` from the view's data into buffer: fewer where the file ends now
    // or a read failed, none where nothing is read (the caller then looks at the mapped bytes,
    // whose guard and viewedBytes see to a cut or a failure).
    std::size_t read(std::size_t offset, char* buffer, std::size_t n) const;

  private:
    int fd = -1;
    bool owned = false;      // fd is this thread's copy
    std::int64_t start = 0;  // the file offset of the view's data
};
// A file read ahead whole whose bytes the look numbered `look` marked nothing in: its length,
// and what was read ahead for it is let go of. A scan of it would find nothing: the program may
// pass it by without opening it, as if it had opened it and read it through. Nothing for any
// other file; an openRead of the same path that follows then takes what was read ahead for it.
// With `archives` (they are searched inside), only a file the look found plain (FileLooked::plain).
std::optional<std::int64_t> takeUnmarkedFile(const Bytes& path, std::uint64_t look, bool archives);

// Archives and compressed files, read through as their members. A member is read as a stream of
// its decompressed bytes from its first byte on; an archive that is a member is opened in turn, so
// that the members come one after the other whatever the nesting (kArchiveLevels deep, counting
// the file itself; a deeper one is a member as its bytes are). The failures of an archive (a
// damaged one, an unsupported method, an encrypted member) are raised as the condition other with
// the action "cannot read", the file's DOS name and a reason that names the member; they end that
// member alone (a damaged archive: the rest of it), and the next call goes on where it can.
struct Archive {
    int id = 0;
};
inline constexpr int kArchiveLevels = 3;
// The member bytes a pause may go back to (keepMemberBytes) stay in memory up to this many; the
// rest go to a file of the run's private work directory, which nothing names and which goes with
// the archive.
inline constexpr std::size_t kMemberBytesInMemory = 16 * 1024 * 1024;

bool isOpen(const Archive& archive);
// Opens the file open on `file` (a raw read stream, at 0) as an archive or a compressed stream
// when its content is one (recognised by content: zip and the formats built on it, tar, cpio, ar,
// 7z, rar, lha/lzh, cab, ISO 9660, xar, warc; gzip, bzip2, xz, lzma, lzip, zstd, lz4, compress).
// False, with nothing raised and the stream as it was, for any other file. The stream stays open
// as long as the archive.
bool openArchive(Archive& archive, Stream& file);
// Steps to the next member that is an ordinary file (directories and links are passed over), in
// the order the archive stores them: its path below the file in DOS form, each name as a host
// name's DOS name is (stand-ins included), joined by backslashes ("word\document.xml",
// "INNER.ZIP\a.txt"); "" for the one member of a compressed stream, which is the file itself.
// Failed when a failure was raised instead (one for each call, so that each has its own entry):
// the next call goes on after it. End at the end.
enum class MemberStep { Member, Failed, End };
MemberStep nextMember(Archive& archive, Bytes& path);
// Up to n bytes of the member from its position (fewer only at its end, or where it failed).
std::size_t readMember(Archive& archive, char* buffer, std::size_t n);
// Whether no byte follows the member's position (it may decompress ahead to tell).
bool memberEnded(Archive& archive);
std::int64_t memberPosition(const Archive& archive);
// Moves the position: forward by decompressing, back only to bytes kept (keepMemberBytes).
void seekMember(Archive& archive, std::int64_t position);
// The length of the member just stepped to, when a worker looked at it ahead with the look
// numbered `look` and that marked nothing in it: a scan of it would find nothing, and its bytes
// were not kept. Nothing for any other member (its bytes are read as ever).
std::optional<std::int64_t> unmarkedMember(const Archive& archive, std::uint64_t look);
// From the member's first byte on, its bytes are kept until the next member, so that the position
// may go back to any of them.
void keepMemberBytes(Archive& archive);
// Closing an archive that is not open does nothing.
void closeArchive(Archive& archive);

// Reading ahead: the files the program is about to open with openRead, in the order it will open
// them; a pattern stands for the ordinary files a find-first of it gives (hidden ones too). The
// platform may open and read the next few of them on worker threads meanwhile; what openRead
// and the reads then give is the same as without it (a file this program writes is never read
// ahead, and a wait for a key forgets what was read before it). A new list replaces the one
// before, keeping what was done for the entries it begins with.
void expectReads(std::vector<Bytes> paths);
// The same for the directories the program is about to search with findFirst (patterns such as
// C:\DOCS\*.*), without opening their files.
void expectSearches(std::vector<Bytes> patterns);
// The same for a whole tree, from the directory of a pattern such as C:\DOCS\*.* down: a worker
// that lists a directory of it queues the directories below it that a list enters (those whose
// attribute byte is exactly kDirectory), in name order, ahead of those queued before, which is
// the order of a walk that takes each directory's whole branch before the next directory's.
void expectTreeSearches(const Bytes& pattern);

// Has job run once on one of the program's worker threads (those that read ahead), before any
// file they read ahead: a job posted again before it began runs once. For work on bytes in memory
// that the caller also does itself should no worker begin it in time. False when the program has
// no worker thread (SIFTER_THREADS=0, none could be made).
bool postWork(void (*job)());
// The same for work every worker may share (one window's stretches): job runs on each of the
// worker threads the program may start that is free to take it up before any file, at most once
// on each for one post. False when the program has no worker thread.
bool postWorkToAll(void (*job)());

// Whether a thread that waits for another of the program's may look at what it waits for a
// moment before it sleeps: only with a processor to spare besides one for each thread the program
// may start, since a look takes a processor the other thread may need (on two processors, never).
bool spinningPays();

// Looks at ready(context) for a moment (kLookBeforeSleeping at most): whether it came to hold.
constexpr std::chrono::microseconds kLookBeforeSleeping{50};
bool lookBeforeSleeping(bool (*ready)(const void* context), const void* context);

// A mutex for the hand-overs between the program's threads, whose holds last a few hundred
// nanoseconds: a thread that finds it held spins a moment before it sleeps, so that the one that
// lets it go seldom has a sleeper to wake (a system call each, which cost the program's thread
// more than the hand-overs themselves). Lockable, for std::unique_lock and std::lock_guard.
class Lock {
  public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void lock();
    bool try_lock();
    void unlock();

  private:
    friend class Change;
    alignas(16) unsigned char held_[64];
};

// A condition to wait for under a Lock, as std::condition_variable is for std::mutex.
class Change {
  public:
    Change();
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    // Sleeps until notified (or woken for nothing); the guard is let go meanwhile.
    void wait(std::unique_lock<Lock>& guard);
    // Sleeps until notified or `most` has passed: false when it passed.
    bool waitAtMost(std::unique_lock<Lock>& guard, std::chrono::nanoseconds most);
    template <typename Ready>
    void wait(std::unique_lock<Lock>& guard, Ready ready) {
        while (!ready()) wait(guard);
    }
    template <typename Ready>
    bool waitAtMost(std::unique_lock<Lock>& guard, std::chrono::nanoseconds most, Ready ready) {
        const auto until = std::chrono::steady_clock::now() + most;
        while (!ready()) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= left.zero() || !waitAtMost(guard, left)) return ready();
        }
        return true;
    }
    void notifyOne();
    void notifyAll();

  private:
    alignas(16) unsigned char waiting_[64];
};

// The one wait of a thread for another: until ready() holds, which the other thread makes so under
// the guard's lock, then notifying `change`. The guard is held on entry and on return. Where
// spinning pays, ready() is first looked at for a moment without the lock, since sleeping and
// being woken costs both threads more than most hand-overs take: it must then read atomics only.
// `sleepers` (when not null) counts the threads asleep on `change`, under the lock, so that the
// other thread may leave out a notify nobody waits for.
template <typename Ready>
void awaitReady(std::unique_lock<Lock>& guard, Change& change, int* sleepers, Ready ready) {
    if (ready()) return;
    if (spinningPays()) {
        guard.unlock();
        const bool seen = lookBeforeSleeping(
            [](const void* context) { return (*static_cast<const Ready*>(context))(); }, &ready);
        guard.lock();
        if (seen || ready()) return;
    }
    if (sleepers != nullptr) ++*sleepers;
    change.wait(guard, ready);
    if (sleepers != nullptr) --*sleepers;
}

// Line input: a line ends at CR, LF or CR LF; 1Ah ends the file. Reading at the end is the
// condition other (and gives an empty line).
bool atEnd(const Stream& stream);
Bytes readLine(Stream& stream);
// The lines readLine would give next, without taking them: as many of the next `most` as the
// stream holds read already (none when it holds none).
std::vector<Bytes> bufferedLines(const Stream& stream, std::size_t most);

// Writes text followed by CR LF.
void writeLine(Stream& stream, const Bytes& text);

// The lines written to a stream open for appending from beginRecord to endRecord are one record:
// other programs appending records to the same file (copies of this one) never come between
// them, however long it is. The record's first bytes to reach the file take a lock on it that
// endRecord, which writes out the rest, lets go (a key wait on the way keeps it).
void beginRecord(Stream& stream);
void endRecord(Stream& stream);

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
// Those of `bits` set in the attribute byte of the entry the last findFirst or findNext gave, as
// DOS's find-first record holds it (0 when it gave none). What the directory's read told is
// answered at once; a bit it could not tell (a file's read-only bit) is looked up on the host.
int foundAttributes(int bits = 0xFF);

// The attribute byte of one named entry; does not disturb a search in progress.
int attributesOf(const Bytes& path);

// A path taken apart at its last backslash: what stands before it and the name after it
// (C:\DOCS\*.TXT gives C:\DOCS and *.TXT, C:\*.TXT gives C: and *.TXT). `split` is false when the
// path holds no backslash; directory is then empty and name the whole path.
struct PathParts {
    Bytes directory;
    Bytes name;
    bool split = false;
};
PathParts splitPath(const Bytes& path);
// A directory as the start of the paths below it: its final backslashes dropped and one added
// (C:\DOCS and C:\DOCS\\ give C:\DOCS\, C: gives C:\).
Bytes directoryPrefix(const Bytes& directory);

// The current directory of the current drive, as drive letter, ":\" and path (C:\ or C:\WORK).
Bytes currentDirectory();
// Changes the current directory of the path's drive; the current drive stays.
void changeDirectory(const Bytes& path);

// ---------------------------------------------------------------------------------------------
// Process.

// The command tail: the arguments joined by single blanks, leading blanks removed, case kept.
Bytes commandTail();
// How many host arguments the tail was joined from: a tail the shell cut into words (its
// quotation marks and backslashes taken) came as several.
int commandArguments();

// A DOS environment value ("" when unset): PATH and COMSPEC.
Bytes environment(const Bytes& name);

// The byte forms a search text is looked for in, as a set of these bits: the host setting
// SIFTER_TEXT_FORMS, a comma-separated list of cp437, utf8, utf16le and utf16be (unset or empty:
// cp437 and utf8), read by start(). A program with a search to make (not Presentation::Hidden)
// does not start with a bad value (an unknown name, an empty name in the list): start() writes
// one line on standard error and ends it with status 2.
namespace textform {
constexpr unsigned kCp437 = 1;    // the code page's bytes, as typed
constexpr unsigned kUtf8 = 2;     // each character's UTF-8 bytes
constexpr unsigned kUtf16le = 4;  // two bytes a character, low byte first
constexpr unsigned kUtf16be = 8;  // two bytes a character, high byte first
constexpr unsigned kDefault = kCp437 | kUtf8;
}  // namespace textform
unsigned textForms();

// Whether files are searched inside when they are archives or compressed streams: the host
// setting SIFTER_ARCHIVES, "on" or "off" (unset: off, every file searched as its own bytes), read
// by start(). A program with a search to make does not start with any other value: start() writes
// one line on standard error and ends it with status 2.
bool archivesOn();

// Runs one command line through the command interpreter named by COMSPEC ("/C") and waits for
// its end. The built-in interpreter knows COPY, "> FILE" and running a program found as NAME.COM
// or NAME.EXE in the current directory or on PATH.
void runCommand(const Bytes& commandLine);
// What the last runCommand showed instead of doing its work ("File creation error" for a "> FILE"
// it could not make, "Bad command or file name"), with the reason, for standard error; "" when it
// showed none of these.
std::string commandTrouble();

// A program of the tools directory (drive Z: as installed beside the programs) that the built-in
// interpreter runs in-process, as a shell built-in, when a command line with "> FILE" finds that
// very file through the PATH: run gets the command tail the program would have and hands what it
// would write to standard output to `write`, a piece at a time, which sends it to the file (a
// long list is never held twice). It runs as the program would, without the caller's error
// handler, and leaves the caller's find-first, read-ahead and last failure as they were. The same
// name found anywhere else is still started as a program.
using ShellWrite = std::function<void(std::string_view bytes)>;
using ShellBuiltIn = void (*)(const Bytes& tail, const ShellWrite& write);
void setShellBuiltIn(const Bytes& programName, ShellBuiltIn run);

// Writes bytes as they are to standard output (handle 1), for a program that shows no screen
// (Presentation::Hidden): the companion lister's list, which the shell's "> FILE" sends to a file.
void writeStandardOutput(const Bytes& bytes);

// ---------------------------------------------------------------------------------------------
// Code page 437.

// The one upper-casing rule of the system, as a table over the bytes: a-z become A-Z, and the
// seven code page 437 letters with a capital in the code page (84h, 94h, 81h, 82h, A4h, 86h, 87h)
// become it; every other byte stays. Matching ignores case through it, and so do file names.
extern const std::array<std::uint8_t, 256> kUpperTable;
// A copy of text with the rule applied.
Bytes upperCase(const Bytes& text);

// The Unicode code point shown for a CP437 byte (00h shows as a blank).
char32_t cp437ToUnicode(std::uint8_t byte);
// The CP437 byte for a code point, or -1 when the code page has none.
int unicodeToCp437(char32_t codePoint);

}  // namespace dos
