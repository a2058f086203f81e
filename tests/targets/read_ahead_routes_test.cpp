// Every route that goes through many files hands them to the worker threads ahead of the scan,
// and reports them as it would without them: a route that stops giving hints fails here.
#include <tuple>

#include "engine/file_scan.h"
#include "engine/named_scan.h"
#include "platform/testing.h"
#include "targets/lister.h"
#include "targets/pattern_place.h"
#include "targets/search_file.h"
#include "tests/support/archive_maker.h"
#include "tests/targets/targets_fixture.h"

namespace sifter::test {
namespace {

class ReadAheadRoutesTest : public TargetsTest {
  protected:
    // C:\T\D0 to D7, each with twelve files holding the text, and one subdirectory of four more.
    void SetUp() override {
        TargetsTest::SetUp();
        for (int d = 0; d < kDirectories; ++d) {
            const std::string dir = "T/D" + std::to_string(d);
            for (int f = 0; f < 12; ++f) c().write(dir + "/F" + two(f) + ".TXT", "a KEY");
            for (int f = 0; f < 4; ++f) c().write(dir + "/S/G" + two(f) + ".TXT", "a KEY");
        }
        copyToLog();
        dos::testing::waitForReadAhead();
    }

    static std::string two(int n) {
        std::string digits = std::to_string(n);
        if (digits.size() < 2) digits.insert(digits.begin(), '0');
        return digits;
    }

    // C:\T\E\F00.TXT and on, one for each of the contents given.
    Files writeFiles(std::initializer_list<Bytes> contents) {
        Files files;
        for (const Bytes& content : contents) {
            const std::string name =
                std::string("F").append(two(static_cast<int>(files.size()))).append(".TXT");
            c().write("T/E/" + name, content);
            files.push_back("C:\\T\\E\\" + name);
        }
        return files;
    }

    // Each file opened and scanned by itself, as a route does.
    static void scanEach(const Files& files) {
        for (const std::string& file : files) {
            dos::openRead(state.scanStream, file);
            state.fileName = file;
            scanFile();
            dos::close(state.scanStream);
            state.foundInFile = state.copyHeaderDone = false;
            state.lastCopiedEnd = 0;
        }
    }

    static Files filesOf(int d) {
        Files files;
        for (int f = 0; f < 12; ++f)
            files.push_back("C:\\T\\D" + std::to_string(d) + "\\F" + two(f) + ".TXT");
        return files;
    }

    // The same, named relative to the drive's current directory (C:F00.TXT).
    static Files relativeFilesOf(int d) {
        Files files = filesOf(d);
        const std::size_t directory = files.front().rfind('\\') + 1;
        for (std::string& file : files) file = "C:" + file.substr(directory);
        return files;
    }

    // The archives written as C:\T\<directory>\<prefix>0.ARC and on, scanned in order by the
    // program alone and then with the workers reading ahead: each run's copy file, and how many
    // archives the workers' look was taken for. Each run has the one failure a damaged archive
    // gives.
    struct BothWays {
        std::string alone;
        std::string withWorkers;
        std::size_t noneAhead = 0;
        std::size_t takenAhead = 0;
    };
    BothWays scanArchivesBothWays(const std::vector<Bytes>& contents, const std::string& directory,
                                  const std::string& prefix) {
        auto run = [&](bool ahead) {
            recordConditions();
            state.archives = true;
            Files all;
            for (std::size_t i = 0; i < contents.size(); ++i) {
                const std::string name = prefix + std::to_string(i) + ".ARC";
                c().write("T/" + directory + "/" + name, contents[i]);
                all.push_back("C:\\T\\" + directory + "\\" + name);
            }
            prepareScan();
            if (ahead) dos::expectReads({all.begin(), all.end()});
            const std::size_t before = dos::testing::archivesTakenAhead();
            for (const std::string& file : all) scanNamedFile(file);
            EXPECT_EQ(recordedConditions(), std::vector<dos::Condition>{dos::Condition::Other});
            return std::pair(copied(), dos::testing::archivesTakenAhead() - before);
        };
        BothWays both;
        std::tie(both.alone, both.noneAhead) = run(false);
        TearDown();
        SetUp();
        std::tie(both.withWorkers, both.takenAhead) = run(true);
        return both;
    }

    static constexpr int kDirectories = 8;
};

TEST_F(ReadAheadRoutesTest, FilesAndListingsAreTakenFromTheWorkers) {
    Files named;
    Bytes namedList;
    Bytes patternList;
    for (int d = 0; d < kDirectories; ++d) {
        for (const std::string& file : filesOf(d)) {
            named.push_back(file);
            namedList += file + "\r\n";
        }
        patternList += "C:\\T\\D" + std::to_string(d) + "\\*.TXT\r\n";
    }
    struct Case {
        const char* name;
        void (*run)();
        Bytes list;
        Files reported;
        bool listings;  // directories are listed ahead too
    };
    const Case cases[] = {
        {"pattern", [] { runToEnd([] { searchPattern("C:\\T\\D3\\*.*"); }); }, "", filesOf(3),
         false},
        {"pattern relative to the drive's current directory",
         [] {
             dos::changeDirectory("C:\\T\\D3");
             runToEnd([] { searchPattern("C:*.TXT"); });
         },
         "", relativeFilesOf(3), false},
        {"search file of files", [] { runToEnd(runSearchFile); }, namedList, named, false},
        {"search file of patterns", [] { runToEnd(runSearchFile); }, patternList, named, true},
    };
    for (const Case& route : cases) {
        SCOPED_TRACE(route.name);
        SetUp();
        c().write("LIST.DAT", route.list);
        state.place = "-C:\\LIST.DAT";
        state.searchFileMode = !route.list.empty();
        const dos::testing::TakenAhead before = dos::testing::takenAhead();
        route.run();
        EXPECT_EQ(filesReported(), route.reported);
        const dos::testing::TakenAhead after = dos::testing::takenAhead();
        EXPECT_GT(after.files, before.files);
        // The workers ran the matcher over the files they read.
        EXPECT_GT(after.looked, before.looked);
        if (route.listings) {
            EXPECT_GT(after.listings, before.listings);
        }
        TearDown();
    }
}

TEST_F(ReadAheadRoutesTest, TheBuiltInWalkTakesTheDirectoriesListedAhead) {
    state.recursive = 1;
    splitRecursivePlace("C:\\T\\*.TXT");
    buildRecursiveList();
    EXPECT_GT(dos::testing::takenAhead().listings, 0u);
}

// What a worker marked in a file for one text is not taken for another: SIFTERP searches again
// and again, and a file read ahead for the text before may reach a scan for the next one.
TEST_F(ReadAheadRoutesTest, MarksMadeForAnotherTextAreNotUsed) {
    const Files all =
        writeFiles({"alpha", "beta", "alpha", "alpha beta", "none", "beta", "x", "y"});
    // One group of eight, read and looked through for ALPHA; then each is scanned for BETA.
    state.searchText = "ALPHA";
    prepareScan();
    dos::expectReads({all.begin(), all.end()});
    state.searchText = "BETA";
    scanEach(all);
    EXPECT_EQ(dos::testing::takenAhead().looked, 8u);
    EXPECT_EQ(filesReported(), (Files{all[1], all[3], all[5]}));
}

// A file the worker's look found nothing in is taken without its bytes, and scanned by the look's
// word alone; one it marked keeps them for its report.
TEST_F(ReadAheadRoutesTest, FilesWithNothingMarkedComeWithoutTheirBytes) {
    const Files all = writeFiles({"none", "a KEY", "x", "KEY", "y", "z"});
    state.searchText = "KEY";
    prepareScan();
    dos::expectReads({all.begin(), all.end()});
    scanEach(all);
    EXPECT_EQ(dos::testing::takenAhead().looked, 6u);
    EXPECT_EQ(dos::testing::takenAhead().bytesLeftOut, 4u);
    EXPECT_EQ(filesReported(), (Files{all[1], all[3]}));
}

// A file the worker's look found nothing in is passed by unopened, and shows as one scanned
// through: its header, " --NOT FOUND", the activity indicator of a large one. A file too large to
// keep is looked through piece by piece: the text past its first piece is still found.
TEST_F(ReadAheadRoutesTest, FilesWithNothingMarkedArePassedByAsIfScanned) {
    auto screen = [] {
        Bytes rows;
        for (int row = 1; row <= 25; ++row) rows += dos::testing::rowText(row) + "\n";
        for (int column = 76; column <= 77; ++column) {
            const dos::testing::Cell cell = dos::testing::cell(25, column);
            rows += static_cast<char>(cell.character);
            rows += static_cast<char>(cell.attribute);
        }
        return rows;
    };
    auto run = [&](bool ahead) {
        // Large enough for a window searched in stretches.
        Bytes large(1500000, 'x');
        Bytes largeWithKey = large;
        largeWithKey.replace(1200000, 3, "KEY");
        const Files all =
            writeFiles({"none", "a KEY", Bytes(30000, 'x'), "KEY", "", large, largeWithKey});
        state.searchText = "KEY";
        prepareScan();
        if (ahead) dos::expectReads({all.begin(), all.end()});
        for (const std::string& file : all) scanNamedFile(file);
        EXPECT_EQ(filesReported(), (Files{all[1], all[3], all[6]}));
        return screen();
    };
    const Bytes opened = run(false);
    EXPECT_EQ(dos::testing::takenAhead().passedBy, 0u);
    TearDown();
    SetUp();
    EXPECT_EQ(run(true), opened);
    // Not the empty file: one that reports no size may hold bytes all the same (/proc's do), and
    // the program reads it through itself.
    EXPECT_EQ(dos::testing::takenAhead().passedBy, 3u);
    // The large file with the text is the program's to open and search.
    EXPECT_EQ(dos::testing::takenAhead().files, 6u);
}

// While archives are searched inside, a file the look found nothing in is passed by all the same
// when its bytes bear no archive's signature ("none" and the x's, the large one read through too;
// an empty file never is); an archive and a compressed file are opened, and what is inside them
// found, as without the workers.
TEST_F(ReadAheadRoutesTest, WithArchivesSearchedOnlyFilesWithoutASignatureArePassedBy) {
    auto run = [&](bool ahead) {
        state.archives = true;
        const Files all =
            writeFiles({"none", "a KEY", "", Bytes(30000, 'x'), compressed("gzip", "a KEY inside"),
                        compressed("gzip", "nothing inside"),
                        makeArchive("zip", {}, {{"a.txt", "KEY"}, {"b.txt", "no"}}),
                        "PK\x03\x04 that is no zip", Bytes(1500000, 'x')});
        state.searchText = "KEY";
        prepareScan();
        if (ahead) dos::expectReads({all.begin(), all.end()});
        for (const std::string& file : all) scanNamedFile(file);
        EXPECT_EQ(filesReported(), (Files{all[1], all[4], all[6] + "\\A.TXT"}));
        return dos::testing::takenAhead().passedBy;
    };
    EXPECT_EQ(run(false), 0u);
    TearDown();
    SetUp();
    EXPECT_EQ(run(true), 3u);
}

// Lines of a system log, `lines` of them; the text at line `keyAt` (none when negative).
Bytes logLines(int lines, int keyAt) {
    Bytes log;
    for (int i = 0; i < lines; ++i) {
        log += "Jan  4 13:" + std::to_string(10 + i % 50) + ":0" + std::to_string(i % 10) +
               " host sshd[" + std::to_string(1000 + i) + "]: session opened for user " +
               (i == keyAt ? "KEY" : "nobody") + " by (uid=0)\n";
    }
    return log;
}

// While archives are searched inside, the workers decompress and look at the members of an
// archive they read whole; the program reports them in order as it would have read them itself:
// the same copy file, the same failures. What the workers cannot hold (a member larger than they
// keep), and an archive whose reading fails, the program reads itself.
TEST_F(ReadAheadRoutesTest, ArchiveMembersLookedAtByTheWorkersAreReportedAsWithout) {
    const Bytes zip = makeArchive("zip", {}, {{"a.txt", "KEY"}, {"d/b.txt", "no"}});
    const Bytes gzipped = compressed("gzip", logLines(2000, 1500));
    const std::vector<Bytes> contents = {
        compressed("gzip", logLines(3000, -1)),
        gzipped,
        compressed("bzip2", logLines(500, 20)),
        zip,
        makeArchive("pax", {"gzip"}, {{"src/main.c", "x KEY"}, {"inner.zip", zip}, {"d", "", 'd'}}),
        // Damaged: its reading fails after the first bytes.
        gzipped.substr(0, gzipped.size() / 2),
        // A member larger than a worker holds (and the text past that).
        compressed("gzip", Bytes(5 * 1024 * 1024, 'x') + "KEY"),
        compressed("gzip", ""),
    };
    const BothWays both = scanArchivesBothWays(contents, "Z", "A");
    EXPECT_EQ(both.withWorkers, both.alone);
    EXPECT_EQ(both.noneAhead, 0u);
    // All but the damaged one and the one with the large member.
    EXPECT_EQ(both.takenAhead, 6u);
    EXPECT_NE(both.alone.find("FILE: C:\\T\\Z\\A4.ARC\\INNER.ZIP\\A.TXT"), std::string::npos);
    EXPECT_NE(both.alone.find("FILE: C:\\T\\Z\\A6.ARC"), std::string::npos);
}

// Words in no order, `bytes` of them: text that packs to a third or so, so that an archive of it
// is too large for a worker to read whole.
Bytes scatteredWords(std::size_t bytes, unsigned seed) {
    static const char* const words[] = {"alpha",  "delta",  "omega",  "lorem",  "ipsum",  "tempus",
                                        "vector", "buffer", "kernel", "socket", "thread", "queue"};
    Bytes text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 12];
        text += std::to_string((seed >> 4) % 1000);
        text += (seed >> 8) % 9 == 0 ? '\n' : ' ';
    }
    return text;
}

// An archive too large for a worker to read whole is walked there from its descriptor, its
// members looked at (one longer than the worker's room piece by piece), and reported as the
// program would have read it itself; one whose marked member is too long to keep, one that
// decompresses to more than its bounds allow, and a damaged one are left to the program.
TEST_F(ReadAheadRoutesTest, LargeArchivesAreLookedAtByTheWorkersAndReportedAsWithout) {
    const Bytes mid = scatteredWords(1500000, 1);
    const Bytes longer = scatteredWords(5 * 1024 * 1024, 2);
    const Bytes sources = makeArchive("pax", {"gzip"},
                                      {{"src/main.c", "x KEY"},
                                       {"src/mid.txt", mid},
                                       {"src/long.txt", longer},
                                       {"src/d", "", 'd'},
                                       {"src/z.txt", mid + "KEY\n"}});
    const Bytes inner = makeArchive("zip", {}, {{"a.txt", "KEY"}, {"b.txt", "no"}});
    const std::vector<Bytes> contents = {
        sources,
        makeArchive("zip", {}, {{"doc/x.xml", mid}, {"inner.zip", inner}, {"y.xml", "a KEY"}}),
        // Marked past the worker's room: left to the program.
        makeArchive("zip", {}, {{"big.txt", longer + "KEY"}}),
        // Decompresses to more than a worker goes on with for its size.
        compressed("gzip", scatteredWords(900000, 3) + Bytes(24 * 1024 * 1024, '\0') + "KEY"),
        // Damaged: its reading fails halfway.
        sources.substr(0, sources.size() / 2),
    };
    for (const Bytes& archive : contents)
        ASSERT_GT(archive.size(), 256u * 1024) << &archive - &contents[0];
    const BothWays both = scanArchivesBothWays(contents, "L", "L");
    EXPECT_EQ(both.withWorkers, both.alone);
    EXPECT_EQ(both.noneAhead, 0u);
    EXPECT_EQ(both.takenAhead, 2u);
    for (const char* header :
         {"FILE: C:\\T\\L\\L0.ARC\\SRC\\MAIN.C", "FILE: C:\\T\\L\\L0.ARC\\SRC\\Z.TXT",
          "FILE: C:\\T\\L\\L1.ARC\\INNER.ZIP\\A.TXT", "FILE: C:\\T\\L\\L1.ARC\\Y.XML",
          "FILE: C:\\T\\L\\L2.ARC\\BIG.TXT", "FILE: C:\\T\\L\\L3.ARC"}) {
        EXPECT_NE(both.alone.find(header), std::string::npos) << header;
    }
}

// A member taken ahead with its bytes (the look marked something in it) is read, gone back in and
// read again as one the program decompresses itself, for the text-match pause: it is all kept.
TEST_F(ReadAheadRoutesTest, AMemberTakenAheadIsReadAndGoneBackInAsEver) {
    state.archives = true;
    const Bytes text = logLines(400, 350);
    c().write("T/Z/A.ZIP", makeArchive("zip", {}, {{"x.txt", "no"}, {"log/y.txt", text}}));
    const Bytes file = "C:\\T\\Z\\A.ZIP";
    prepareScan();
    dos::expectReads({file});
    dos::openRead(state.scanStream, file);
    const std::size_t before = dos::testing::archivesTakenAhead();
    ASSERT_TRUE(dos::openArchive(state.scanArchive, state.scanStream));
    EXPECT_EQ(dos::testing::archivesTakenAhead(), before + 1);
    Bytes path;
    ASSERT_EQ(dos::nextMember(state.scanArchive, path), dos::MemberStep::Member);
    EXPECT_EQ(path, "x.txt");
    ASSERT_EQ(dos::nextMember(state.scanArchive, path), dos::MemberStep::Member);
    EXPECT_EQ(path, "log\\y.txt");
    dos::keepMemberBytes(state.scanArchive);
    Bytes read(text.size() + 10, '\0');
    EXPECT_EQ(dos::readMember(state.scanArchive, read.data(), read.size()), text.size());
    EXPECT_EQ(read.substr(0, text.size()), text);
    EXPECT_TRUE(dos::memberEnded(state.scanArchive));
    dos::seekMember(state.scanArchive, 700);
    EXPECT_FALSE(dos::memberEnded(state.scanArchive));
    EXPECT_EQ(dos::readMember(state.scanArchive, read.data(), 70), 70u);
    EXPECT_EQ(read.substr(0, 70), text.substr(700, 70));
    EXPECT_EQ(dos::memberPosition(state.scanArchive), 770);
    EXPECT_EQ(dos::nextMember(state.scanArchive, path), dos::MemberStep::End);
    dos::closeArchive(state.scanArchive);
}

// A wait for a key between the open and the scan (a page pause in the header) drops the bytes
// read and marked ahead: the file may change meanwhile, and the scan reads it as it is then.
TEST_F(ReadAheadRoutesTest, AKeyWaitAfterTheOpenDropsWhatWasReadAhead) {
    c().write("T/E/F.TXT", "a XYZ");
    const Bytes file = "C:\\T\\E\\F.TXT";
    prepareScan();
    dos::expectReads({file});
    dos::openRead(state.scanStream, file);
    ASSERT_EQ(dos::testing::takenAhead().looked, 1u);
    c().write("T/E/F.TXT", "a KEY");
    dos::testing::pushKeys("x");
    dos::waitKey();
    state.fileName = file;
    scanFile();
    EXPECT_EQ(filesReported(), Files{file});
}

}  // namespace
}  // namespace sifter::test
