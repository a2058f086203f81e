// The members of an archive scanned as files: each shows and copies what a file of its bytes would,
// under its own header, through the windows of a long member, the text-match pause's scrolling and
// ESC; a failure ends its member alone.
#include "engine/archive_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/front_end.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/archive_maker.h"

namespace sifter::test {
namespace {

class ArchiveScanTest : public EngineTest {
  public:
    void SetUp() override {
        EngineTest::SetUp();
        plain = std::make_unique<TempDrive>('D');
        state.archives = true;
    }
    void TearDown() override {
        dos::testing::keepMemberBytesInMemoryAtMost(dos::kMemberBytesInMemory);
        EngineTest::TearDown();
        plain.reset();
    }

    struct Run {
        std::string copy;
        std::string screen;
        Bytes keysLeft;
    };

    // Scans the named files of drive `letter` one after the other on a clear screen, with the
    // keys given, into a fresh copy file.
    Run scan(char letter, const std::vector<std::string>& names, const Bytes& keys = "") {
        dos::clearScreen();
        dos::testing::pushKeys(keys);
        dos::deleteFiles("C:\\OUT.*");
        openCopyFile();
        Run run;
        try {
            for (const std::string& name : names) scanNamedFile(Bytes(1, letter) + ":\\" + name);
        } catch (const dos::ProgramEnd&) {
            run.copy = "ended\n";
        }
        run.screen = screen();
        for (Bytes key = dos::pollKey(); !key.empty(); key = dos::pollKey()) run.keysLeft += key;
        run.copy += copyFile();
        return run;
    }

    // The same members as plain files in D:\<archive>\..., whose headers differ from the
    // archive's in the drive letter alone: the scans of both show and copy the same.
    void expectAsPlainFiles(const std::string& archive, const std::vector<ArchiveMember>& members,
                            const Bytes& keys = "") {
        std::vector<std::string> names;
        for (const ArchiveMember& member : members) {
            if (member.type != 'f') continue;
            plain->write(archive + "/" + member.path, member.bytes);
            names.push_back(archive + "\\" + member.path);
            std::replace(names.back().begin(), names.back().end(), '/', '\\');
        }
        const Run expected = scan('D', names, keys);
        const Run got = scan('C', {archive}, keys);
        EXPECT_TRUE(got.copy == onDriveC(expected.copy)) << got.copy.substr(0, 1000);
        EXPECT_EQ(got.screen, onDriveC(expected.screen));
        EXPECT_EQ(got.keysLeft, expected.keysLeft);
    }

    static std::string onDriveC(std::string text) {
        for (std::size_t at; (at = text.find("FILE: D:")) != std::string::npos;) text[at + 6] = 'C';
        return text;
    }

    std::unique_ptr<TempDrive> plain;
};

// Labelled blocks with NEEDLE in the ones given.
std::string needles(int blocks, const std::vector<int>& at) {
    std::string bytes = EngineTest::labelledBlocks(blocks);
    for (const int block : at) bytes.replace(block * kBlockSize + 10, 6, "NEEDLE");
    return bytes;
}

TEST_F(ArchiveScanTest, MembersShowAndCopyAsFilesOfTheirBytes) {
    searchFor("needle");
    // Blocks at every kind of edge: the last one short, none, exactly whole, and a member of more
    // than one window (kChunkSize) with matches on both sides of the windows' boundary.
    const int windowBlocks = static_cast<int>(kChunkSize / kBlockSize);
    std::string large =
        needles(windowBlocks + 50, {3, windowBlocks - 1, windowBlocks, windowBlocks + 49});
    large += "tail NEEDLE";
    const std::vector<ArchiveMember> members = {
        {"word", "", 'd'},    {"word/document.xml", needles(30, {0, 7, 29}) + "NEEDLE at the end"},
        {"empty.txt", ""},    {"whole.txt", needles(40, {39})},
        {"large.bin", large},
    };
    drive->write("REPORT.DOCX", makeArchive("zip", {}, members));
    expectAsPlainFiles("REPORT.DOCX", members);
    // The screen names each member as the archive and its path.
    const Bytes headers = scan('C', {"REPORT.DOCX"}).copy;
    EXPECT_NE(headers.find("FILE: C:\\REPORT.DOCX\\WORD\\DOCUMENT.XML\r\n"), Bytes::npos);
    EXPECT_NE(headers.find("FILE: C:\\REPORT.DOCX\\LARGE.BIN\r\n"), Bytes::npos);
}

TEST_F(ArchiveScanTest, ACompressedFileIsItsOwnMember) {
    searchFor("needle");
    const std::string bytes = needles(100, {5, 50});
    drive->write("LOG.GZ", compressed("gzip", bytes));
    plain->write("LOG.GZ", bytes);
    const Run got = scan('C', {"LOG.GZ"});
    state.archives = false;
    const Run expected = scan('D', {"LOG.GZ"});
    EXPECT_EQ(got.copy, onDriveC(expected.copy));
    EXPECT_EQ(got.screen, onDriveC(expected.screen));
    // Without the setting the file is searched as its own bytes.
    EXPECT_EQ(scan('C', {"LOG.GZ"}).copy, "");
}

TEST_F(ArchiveScanTest, TheTextMatchPauseScrollsThroughAMemberAsThroughAFile) {
    searchFor("needle");
    // Back further than the bytes kept in memory: the rest come from the work file.
    dos::testing::keepMemberBytesInMemoryAtMost(3000);
    state.textPause = true;
    const std::vector<ArchiveMember> members = {{"a.txt", needles(110, {99, 107})},
                                                {"b.txt", needles(20, {})}};
    drive->write("PAUSE.ZIP", makeArchive("zip", {}, members));
    // A key for each poll of blocks 0-99, then the pause's keys, then polls up to block 107.
    const Bytes polls(100, 'x');
    for (const Bytes& keys :
         {polls + "\b\b\b\b\b\b\r" + Bytes(5, 'x') + "\r" + Bytes(8, 'x') + "\r",
          polls + "\b \r" + Bytes(7, 'x') + "  ", polls + "   \r"}) {
        SCOPED_TRACE(keys.substr(100));
        expectAsPlainFiles("PAUSE.ZIP", members, keys);
    }
}

TEST_F(ArchiveScanTest, EscEndsTheSearchInTheMiddleOfAMember) {
    searchFor("needle");
    drive->write("LONG.GZ", compressed("gzip", std::string(50 * 1000 * 1000, 'x')));
    const Run run = scan('C', {"LONG.GZ"}, "\x1B");
    EXPECT_EQ(run.copy, "ended\n");
    EXPECT_EQ(endsOfSearch, 1);
    EXPECT_FALSE(dos::isOpen(state.scanArchive));
}

TEST_F(ArchiveScanTest, AFailureEndsItsMemberAloneAndTheSearchGoesOn) {
    dos::setErrorHandler(commandLineErrorTrap);
    searchFor("needle");
    const std::string first = needles(20, {3});
    const std::string second = needles(3000, {0, 2999});
    const std::string tarball = makeArchive("pax", {"gzip"}, {{"a.txt", first}, {"b.txt", second}});
    drive->write("CUT.TGZ", tarball.substr(0, tarball.size() * 3 / 4));
    drive->write("NEXT.TXT", "a NEEDLE too");
    openCopyFile();
    scanNamedFile("C:\\CUT.TGZ");
    scanNamedFile("C:\\NEXT.TXT");
    const Bytes copy = copyFile();
    EXPECT_NE(copy.find("FILE: C:\\CUT.TGZ\\A.TXT\r\n"), Bytes::npos);
    EXPECT_NE(copy.find("--  L003..."), Bytes::npos);
    // The part of b.txt before the cut is reported too.
    EXPECT_NE(copy.find("FILE: C:\\CUT.TGZ\\B.TXT\r\nSEARCHING FOR ** NEEDLE **\r\n \r\n--  L000"),
              Bytes::npos)
        << copy;
    EXPECT_NE(copy.find("FILE: C:\\NEXT.TXT"), Bytes::npos);
    EXPECT_EQ(state.filesPassedOver, 1);
    EXPECT_EQ(dos::exitDiagnostic(), "cannot read C:\\CUT.TGZ (" + drive->host("CUT.TGZ").string() +
                                         "): member b.txt: truncated gzip input (passed over)");
    dos::setErrorHandler(nullptr);
}

}  // namespace
}  // namespace sifter::test
