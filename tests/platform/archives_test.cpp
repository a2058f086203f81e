// Archives and compressed files read member by member: what is opened, the members' paths and
// bytes, archives inside archives, the failures that end a member, and the bytes kept for going
// back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/files/archive_inflate.h"
#include "platform/files/archive_library.h"
#include "platform/files/archive_signature.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/archive_maker.h"
#include "tests/support/temp_drive.h"

namespace sifter::test {
namespace {

using dos::Bytes;

// One entry of a read-through. A failure takes an entry of its own, with "FAILED: " and the reason
// as its path and no bytes, so a list's size counts failures as well as members.
struct Read {
    std::string path;
    std::string bytes;
};

// Shares one stream and one archive among the helpers. A test that opens several files in a loop
// closes the archive and then the stream at the end of a round, before open() writes and opens the
// next file.
class ArchivesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dos::testing::startForTests();
        drive = std::make_unique<TempDrive>('C');
        // The recording handler passes failures over, so a test runs on after one and asks for it
        // later through takeConditions().
        recordConditions();
    }
    void TearDown() override {
        // The archive goes before the stream it was opened on, and both before the drive that
        // holds the file.
        dos::closeArchive(archive);
        dos::close(stream);
        // The limit is not part of the fixture, so a test that lowers it would otherwise pass its
        // value on to the next.
        dos::testing::keepMemberBytesInMemoryAtMost(dos::kMemberBytesInMemory);
        drive.reset();
    }

    // Writes C:\<name> and opens it as an archive: false when it is none.
    bool open(const std::string& name, const std::string& bytes) {
        drive->write(name, bytes);
        dos::openRead(stream, "C:\\" + name);
        return dos::openArchive(archive, stream);
    }

    // Every member's path and bytes, and the failures on the way as "FAILED: reason".
    std::vector<Read> readAll(std::size_t piece = 1000) {
        // Steps through the archive until End. A failed step adds one entry and the loop goes on
        // to the next member; a member that fails while being read adds two, the bytes that came
        // through and then the reason.
        std::vector<Read> all;
        Bytes path;
        for (;;) {
            const dos::MemberStep step = dos::nextMember(archive, path);
            if (step == dos::MemberStep::End) break;
            if (step == dos::MemberStep::Failed) {
                // Empties the record, so that the check after the next member's bytes sees nothing
                // left over from this step.
                takeConditions();
                all.push_back({"FAILED: " + dos::lastFailure().reason, ""});
                continue;
            }
            Read member{path, {}};
            std::string buffer(piece, '\0');
            // A count of 0 ends the loop both at the member's end and at a failure; the conditions
            // taken below tell the two apart.
            for (std::size_t n; (n = dos::readMember(archive, buffer.data(), piece)) > 0;) {
                // Only the first n bytes are new: after a short read the rest of the buffer still
                // holds the piece before.
                member.bytes.append(buffer, 0, n);
            }
            EXPECT_TRUE(dos::memberEnded(archive)) << path;
            all.push_back(member);
            if (!takeConditions().empty())
                all.push_back({"FAILED: " + dos::lastFailure().reason, ""});
        }
        return all;
    }

    std::unique_ptr<TempDrive> drive;
    dos::Stream stream;
    dos::Archive archive;
};

// A text that shows where its bytes were cut or mixed up.
std::string text(const std::string& word, int lines) {
    std::string bytes;
    // The running number makes each line differ, so a lost, repeated or swapped piece shows in a
    // comparison. text("beta", 7) is 7 lines of 13 bytes, 91 in all.
    for (int i = 0; i < lines; ++i) bytes += word + " line " + std::to_string(i) + "\r\n";
    return bytes;
}

TEST_F(ArchivesTest, FormatsAndCompressedStreams) {
    const std::string a = text("alpha", 3000);
    const std::string b = text("beta", 7);
    // The directory and the link are there to be passed over: the expected list holds just the two
    // regular files, with the slash of docs/a.txt turned into a backslash.
    const std::vector<ArchiveMember> members = {
        {"docs", "", 'd'}, {"docs/a.txt", a}, {"link.txt", "docs/a.txt", 'l'}, {"b.txt", b}};
    const std::vector<Read> both = {{"docs\\a.txt", a}, {"b.txt", b}};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Read> expected;
    } cases[] = {
        {"zip", makeArchive("zip", {}, members), both},
        {"tar.gz", makeArchive("pax", {"gzip"}, members), both},
        {"tar.zst", makeArchive("pax", {"zstd"}, members), both},
        {"cpio.xz", makeArchive("cpio", {"xz"}, members), both},
        {"7z", makeArchive("7zip", {}, members), both},
        {"ar", makeArchive("ar", {}, {{"a.txt", a}, {"b.txt", b}}), {{"a.txt", a}, {"b.txt", b}}},
        {"iso9660", makeArchive("iso9660", {}, {{"A.TXT", a}}), {{"A.TXT", a}}},
        {"gz", compressed("gzip", a), {{"", a}}},
        {"bz2", compressed("bzip2", a), {{"", a}}},
        {"xz", compressed("xz", a), {{"", a}}},
        {"lzma", compressed("lzma", a), {{"", a}}},
        {"lzip", compressed("lzip", a), {{"", a}}},
        {"zst", compressed("zstd", a), {{"", a}}},
        {"lz4", compressed("lz4", a), {{"", a}}},
        {"compress", compressed("compress", a), {{"", a}}},
        {"gz of nothing", compressed("gzip", ""), {{"", ""}}},
        // A first block of zeros is no empty tar archive.
        {"gz of zeros first",
         compressed("gzip", std::string(5000, '\0') + a),
         {{"", std::string(5000, '\0') + a}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops at a case for which no bytes were made, which would otherwise look like a failure
        // of the reading.
        ASSERT_FALSE(c.bytes.empty());
        ASSERT_TRUE(open("ARCHIVE.BIN", c.bytes));
        const std::vector<Read> got = readAll();
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].path, c.expected[k].path);
            // Compared inside EXPECT_TRUE so that a mismatch prints the path and not the contents,
            // which run to 49,890 bytes for the alpha text.
            EXPECT_TRUE(got[k].bytes == c.expected[k].bytes) << got[k].path;
        }
        // Conditions raised up to the last member's bytes have already become entries in readAll;
        // this catches one raised by the final step to End.
        EXPECT_TRUE(takeConditions().empty());
        dos::closeArchive(archive);
        dos::close(stream);
    }
}

TEST_F(ArchivesTest, OtherFilesAreNotOpenedAndTheirStreamStaysAsItWas) {
    // The refused inputs include an empty file and one whose first 20,000 bytes are zeros, which
    // could pass for the blocks that end a tar archive.
    for (const std::string& bytes : {std::string(), std::string("plain text, no archive\r\n"),
                                     text("tar", 500), std::string(20000, '\0') + "zeros first"}) {
        ASSERT_FALSE(open("PLAIN.TXT", bytes)) << bytes.substr(0, 30);
        EXPECT_FALSE(dos::isOpen(archive));
        // Ten bytes more than the file holds, so the read must stop at the file's end; for the
        // empty file it asks for 10 and gets 0.
        std::string back(bytes.size() + 10, '\0');
        // Looking for a signature has to read from the stream, so the position must be put back to
        // the start for the caller to read the file as plain bytes.
        EXPECT_EQ(dos::position(stream), 0);
        EXPECT_EQ(dos::read(stream, back.data(), back.size()), bytes.size());
        EXPECT_EQ(back.substr(0, bytes.size()), bytes);
        dos::close(stream);
    }
    EXPECT_TRUE(takeConditions().empty());
}

// The read-ahead passes a file by unopened when its bytes bear no signature: none that libarchive
// would open may be said to bear none.
// A gzip file held whole is inflated at once only when it is a clean run of whole members;
// anything else is left to libarchive's reading, which reports what is wrong with it.
TEST(ArchiveInflateTest, OnlyWholeGzipMembersAreInflatedAtOnce) {
    const std::string log(300000, 'x');
    const std::string gz = compressed("gzip", log);
    std::string damaged = gz;
    // Exclusive-or with 0x55 flips four bits, so the byte is sure to change whatever its value,
    // while the file's length stays the same.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    struct Case {
        const char* name;
        std::string bytes;
        // The output space offered to the call, which may be less than the buffer really has: 1000
        // bytes for a text of 300,000 must give TooLarge.
        std::size_t room;
        dos::detail::Inflated inflated;
        std::string expected;
    };
    using dos::detail::Inflated;
    const Case cases[] = {
        {"one member", gz, 1 << 20, Inflated::Whole, log},
        {"two members, joined", gz + compressed("gzip", "and more"), 1 << 20, Inflated::Whole,
         log + "and more"},
        {"nothing inside", compressed("gzip", ""), 1 << 20, Inflated::Whole, ""},
        {"trailing bytes", gz + "junk", 1 << 20, Inflated::Other, ""},
        {"cut short", gz.substr(0, gz.size() - 10), 1 << 20, Inflated::Other, ""},
        {"a byte changed", damaged, 1 << 20, Inflated::Other, ""},
        {"no gzip", compressed("bzip2", log), 1 << 20, Inflated::Other, ""},
        {"more than the room", gz, 1000, Inflated::TooLarge, ""},
    };
    std::string room(1 << 20, '\0');
    std::size_t n = 0;
    // A probe with a sound file: Other here means that nothing can be inflated at once on this
    // machine, so the cases below would have nothing to test.
    if (dos::detail::inflateGzip(gz.data(), gz.size(), room.data(), room.size(), &n) ==
        Inflated::Other) {
        GTEST_SKIP() << "libdeflate is not installed: every file goes through libarchive";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dos::detail::inflateGzip(c.bytes.data(), c.bytes.size(), room.data(), c.room, &n),
                  c.inflated);
        // The buffer is shared by the cases and still holds earlier output, so its first n bytes
        // are compared only after a Whole result.
        if (c.inflated == Inflated::Whole) {
            EXPECT_EQ(room.substr(0, n), c.expected);
        }
    }
}

// The setting on is refused at the start when libarchive is not there, which is told without
// loading it: the loader's search path, its cache, its default directories.
TEST_F(ArchivesTest, TheSignatureIsBorneByEveryFileThatIsOpened) {
    const std::string a = text("alpha", 300);
    const std::vector<ArchiveMember> members = {{"docs/a.txt", a}, {"b.txt", "beta"}};
    // A pseudo-random binary file, the same every run.
    std::string noise(70000, '\0');
    std::uint32_t seed = 12345;
    // The product wraps at 32 bits, which is well defined for an unsigned type. The top byte is
    // taken because the low bits of such a generator repeat after short periods.
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    // Text in UTF-8, high bytes wherever a tar checksum field would lie.
    std::string utf8;
    while (utf8.size() < 3000) utf8 += "Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xE2\x82\xAC ";
    const std::string zip = makeArchive("zip", {}, members);
    struct Case {
        const char* name;
        std::string bytes;
        // The answer expected from archiveSignature. It may be true for a file that does not open,
        // but no case has it false for one that does: such an archive would be passed by unread.
        bool signature;
        bool opened;  // a file libarchive opens
    } cases[] = {
        {"zip", zip, true, true},
        {"zip behind a program", std::string(5000, 'x') + zip, true, true},
        // Read as no archive (its first header is its end), but told as one all the same.
        {"empty zip", makeArchive("zip", {}, {}), true, false},
        {"tar.gz", makeArchive("pax", {"gzip"}, members), true, true},
        {"ustar", makeArchive("ustar", {}, members), true, true},
        {"gnutar", makeArchive("gnutar", {}, members), true, true},
        {"v7 tar (no magic)", makeArchive("v7tar", {}, members), true, true},
        {"cpio odc", makeArchive("cpio", {}, members), true, true},
        {"cpio newc", makeArchive("newc", {}, members), true, true},
        {"7z", makeArchive("7zip", {}, members), true, true},
        {"ar", makeArchive("ar", {}, {{"a.txt", a}}), true, true},
        {"iso9660", makeArchive("iso9660", {}, {{"A.TXT", a}}), true, true},
        {"warc", makeArchive("warc", {}, members), true, true},
        {"gz", compressed("gzip", a), true, true},
        {"bz2", compressed("bzip2", a), true, true},
        {"xz", compressed("xz", a), true, true},
        {"lzma", compressed("lzma", a), true, true},
        {"lzip", compressed("lzip", a), true, true},
        {"zst", compressed("zstd", a), true, true},
        {"lz4", compressed("lz4", a), true, true},
        {"compress", compressed("compress", a), true, true},
        // Only the first bytes of these, which no writer at hand makes.
        {"lzh", std::string("\x25\x9A-lh5-") + std::string(40, '\0'), true, false},
        {"rar", std::string("Rar!\x1A\x07\x00") + std::string(40, '\0'), true, false},
        {"rar5", std::string("Rar!\x1A\x07\x01\x00") + std::string(40, '\0'), true, false},
        {"cab", std::string("MSCF") + std::string(40, '\0'), true, false},
        {"a DOS program", "MZ" + std::string(100, '\0'), true, false},
        {"an ELF program",
         "\x7F"
         "ELF" +
             std::string(100, '\0'),
         true, false},
        // Plain files.
        {"empty", "", false, false},
        {"text", text("plain", 5000), false, false},
        {"text that names zip and bzip", "PKZIP and BZh9 and ustar and 0706\r\n", false, false},
        {"zeros first", std::string(20000, '\0') + "zeros first", false, false},
        {"UTF-8 text", utf8, false, false},
        {"binary", noise, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dos::detail::archiveSignature(c.bytes.data(), c.bytes.size()), c.signature);
        // Told the same by its first bytes and its last, as a file read through in pieces is.
        const std::size_t head = std::min<std::size_t>(c.bytes.size(), 40000);
        // Limited to the file's size, so that the pointer to the tail below never falls before the
        // start. In a short file the head and the tail overlap, and for the empty one both are of
        // length 0.
        const std::size_t tail = std::min(c.bytes.size(), dos::detail::kSignatureTail);
        EXPECT_EQ(dos::detail::archiveSignature(c.bytes.data(), head,
                                                c.bytes.data() + c.bytes.size() - tail, tail),
                  c.signature);
        // These cases are judged by their signature alone, and nothing has been opened yet that
        // would need closing. For the rest, open() must agree with the table, plain files
        // included.
        if (c.signature && !c.opened) continue;
        EXPECT_EQ(open("FILE.BIN", c.bytes), c.opened);
        dos::closeArchive(archive);
        dos::close(stream);
    }
}

TEST_F(ArchivesTest, ArchivesInsideArchivesAreOpenedThreeDeep) {
    const std::string readme = text("readme", 40);
    // The nest is built from the inside out: deepest.zip goes into third.zip, that into inner.zip,
    // and that into OUTER.ZIP. Three archives are opened one within another, and deepest.zip comes
    // out as plain bytes.
    const std::string deepest = makeArchive("zip", {}, {{"deep.txt", "deep"}});
    const std::string third = makeArchive("zip", {}, {{"deepest.zip", deepest}, {"c.txt", "c"}});
    const std::string second = makeArchive("zip", {}, {{"third.zip", third}});
    const std::string tarball = makeArchive("pax", {"gzip"}, {{"src/main.c", "int main;"}});
    // Zeros in front must not pass for an empty tar archive inside an archive either, whether
    // stored as they are or compressed.
    const std::string zeros = std::string(100000, '\0') + readme;
    const std::string outer = makeArchive("zip", {},
                                          {{"inner.zip", second},
                                           {"src.tgz", tarball},
                                           {"log.gz", compressed("gzip", readme)},
                                           {"zeros.bin", zeros},
                                           {"zeros.gz", compressed("gzip", zeros)},
                                           {"readme.txt", readme}});
    ASSERT_TRUE(open("OUTER.ZIP", outer));
    const std::vector<Read> got = readAll();
    const std::vector<Read> expected = {
        // The fourth level is a member as its bytes are.
        {"inner.zip\\third.zip\\deepest.zip", deepest},
        {"inner.zip\\third.zip\\c.txt", "c"},
        {"src.tgz\\src\\main.c", "int main;"},
        {"log.gz", readme},
        {"zeros.bin", zeros},
        {"zeros.gz", zeros},
        {"readme.txt", readme},
    };
    // Seven entries from six outer members: inner.zip gives two. A compressed file such as log.gz
    // adds no path part of its own, as its single member has no name.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].path, expected[k].path);
        EXPECT_TRUE(got[k].bytes == expected[k].bytes) << got[k].path;
    }
}

TEST_F(ArchivesTest, MemberNamesAreDosNames) {
    // UTF-8 names in code page 437 where it has the characters, a backslash as its stand-in.
    // The writer takes the names in the locale's characters.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string zipped = makeArchive(
        "pax", {}, {{"M\xc3\xbcller/r\xc3\xa9sum\xc3\xa9.txt", "x"}, {"a\\b.txt", "y"}});
    // The locale belongs to the whole process, so it is put back as soon as the archive is made
    // and before an assertion can leave the test.
    std::setlocale(LC_CTYPE, "C");
    ASSERT_TRUE(open("NAMES.TAR", zipped));
    const std::vector<Read> got = readAll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].path, "M\x81ller\\r\x82sum\x82.txt");
    // A backslash inside a member's name must not become a path separator, so it appears as byte
    // AA and its hex code 5C. The literal is split because 5C would otherwise be read as more
    // digits of the \xAA escape.
    EXPECT_EQ(got[1].path,
              "a\xAA"
              "5Cb.txt");
}

TEST_F(ArchivesTest, AFailureEndsItsMemberAloneAndNamesIt) {
    const std::string first = text("first", 200);
    // A hundred times as many lines as the first member, so that half of the compressed bytes
    // still takes in all of a.txt and ends within b.txt.
    const std::string second = text("second", 20000);
    const std::string zipped = makeArchive("pax", {"gzip"}, {{"a.txt", first}, {"b.txt", second}});
    // Cut in the middle of the second member's compressed bytes.
    ASSERT_TRUE(open("CUT.TGZ", zipped.substr(0, zipped.size() / 2)));
    const std::vector<Read> got = readAll();
    // At least a.txt, the part of b.txt that came through, and its failure; more failures may
    // follow from stepping on in a cut file.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].path, "a.txt");
    EXPECT_TRUE(got[0].bytes == first);
    EXPECT_EQ(got[1].path, "b.txt");
    EXPECT_TRUE(second.starts_with(got[1].bytes));
    EXPECT_LT(got[1].bytes.size(), second.size());
    EXPECT_TRUE(got[2].path.starts_with("FAILED: member b.txt: ")) << got[2].path;
    // The details name the file on the drive; the member appears only in the reason.
    const dos::FailureDetails failure = dos::lastFailure();
    EXPECT_EQ(failure.action, "cannot read");
    EXPECT_EQ(failure.name, "C:\\CUT.TGZ");
    EXPECT_EQ(failure.hostPath, drive->host("CUT.TGZ").string());
}

TEST_F(ArchivesTest, AnEncryptedMemberIsPassedOverWithItsReason) {
    const std::string secret = makeArchive("zip", {}, {{"secret.txt", "hidden"}}, "password");
    const std::string zipped =
        makeArchive("zip", {}, {{"secret.zip", secret}, {"open.txt", "visible"}});
    ASSERT_TRUE(open("LOCKED.ZIP", zipped));
    const std::vector<Read> got = readAll();
    // The encrypted member fails at the step to it, so it has one entry and no bytes. Reading then
    // goes on in the outer archive.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].path,
              "FAILED: member secret.zip\\secret.txt: encrypted (no password is asked)");
    EXPECT_EQ(got[1].path, "open.txt");
    EXPECT_EQ(got[1].bytes, "visible");
}

TEST_F(ArchivesTest, KeptBytesGoBackInMemoryAndInTheWorkFile) {
    const std::string big = text("kept", 5000);
    // Points the work file's directory at the test drive, where the end of the test can list what
    // is left. The environment is set before the call that makes work files private.
    setenv("TMPDIR", drive->root().c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    dos::testing::keepWorkFilesPrivate();
    // The text is 78,890 bytes, so the limit of 1000 forces the work file; the other round uses
    // the normal limit.
    for (const std::size_t inMemory : {dos::kMemberBytesInMemory, std::size_t{1000}}) {
        SCOPED_TRACE(inMemory);
        dos::testing::keepMemberBytesInMemoryAtMost(inMemory);
        ASSERT_TRUE(open("KEPT.GZ", compressed("gzip", big)));
        Bytes path;
        ASSERT_EQ(dos::nextMember(archive, path), dos::MemberStep::Member);
        // Asked for before the first read, so that the bytes are kept from the member's start.
        dos::keepMemberBytes(archive);
        std::string buffer(big.size(), '\0');
        EXPECT_EQ(dos::readMember(archive, buffer.data(), 3000), 3000u);
        // Forward past what was read, then back to the start and to the middle.
        dos::seekMember(archive, 50000);
        EXPECT_EQ(dos::memberPosition(archive), 50000);
        // After the skip to 50000, the read at 2990 crosses from bytes handed out to bytes
        // skipped, and the one at 49000 crosses from kept bytes to bytes not yet reached.
        for (const std::int64_t at : {std::int64_t{0}, std::int64_t{2990}, std::int64_t{49000}}) {
            dos::seekMember(archive, at);
            const std::size_t n = dos::readMember(archive, buffer.data(), 2000);
            EXPECT_EQ(std::string(buffer, 0, n), big.substr(static_cast<std::size_t>(at), 2000));
        }
        dos::seekMember(archive, 0);
        EXPECT_EQ(dos::readMember(archive, buffer.data(), buffer.size()), big.size());
        EXPECT_TRUE(buffer == big);
        EXPECT_TRUE(dos::memberEnded(archive));
        EXPECT_EQ(dos::testing::memberBytesInWorkFile(archive), inMemory < big.size());
        EXPECT_TRUE(takeConditions().empty());
        dos::closeArchive(archive);
        dos::close(stream);
    }
    // The work file has no name: nothing is left in the private directory.
    dos::finish();
    for (const auto& entry : std::filesystem::directory_iterator(drive->root())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("sifter-")) << entry.path();
    }
    unsetenv("TMPDIR");
}

TEST_F(ArchivesTest, BytesNotKeptCannotBeGoneBackTo) {
    ASSERT_TRUE(open("ONCE.GZ", compressed("gzip", text("once", 100))));
    Bytes path;
    ASSERT_EQ(dos::nextMember(archive, path), dos::MemberStep::Member);
    char buffer[100];
    EXPECT_EQ(dos::readMember(archive, buffer, sizeof buffer), sizeof buffer);
    // 100 of the 1,390 bytes have been read and keepMemberBytes was not called, so going back to
    // 10 raises one condition and leaves the position at 100.
    dos::seekMember(archive, 10);
    EXPECT_EQ(takeConditions(), std::vector<dos::Condition>{dos::Condition::Other});
    EXPECT_EQ(dos::memberPosition(archive), 100);
}

}  // namespace
}  // namespace sifter::test
