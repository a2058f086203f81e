// Find-first and find-next on real directories: order, masks, attribute sets, the snapshot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Condition;
using sifter::test::takeConditions;
using sifter::test::TempDrive;
using Names = std::vector<std::string>;

Names findAll(const dos::Bytes& spec, int attributes) {
    Names names;
    for (auto name = dos::findFirst(spec, attributes); !name.empty(); name = dos::findNext()) {
        names.push_back(name);
    }
    return names;
}

class DirectorySearchTest : public ::testing::Test {
  protected:
    DirectorySearchTest() {
        for (const char* name : {"b.txt", "A.TXT", "c.TXT", "_x.txt", "a1.txt", "NOEXT"}) {
            drive.write(std::string("D/") + name, "");
        }
        sifter::test::recordConditions();
    }
    ~DirectorySearchTest() override { dos::setErrorHandler(nullptr); }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
};

TEST_F(DirectorySearchTest, NamesComeInUpperCasedOrder) {
    EXPECT_EQ(findAll("C:\\D\\*.*", 0),
              (Names{"A.TXT", "a1.txt", "b.txt", "c.TXT", "NOEXT", "_x.txt"}));
}

TEST_F(DirectorySearchTest, Masks) {
    struct Case {
        const char* spec;
        Names expected;
    };
    const Case cases[] = {
        {"C:\\D\\*.txt", {"A.TXT", "a1.txt", "b.txt", "c.TXT", "_x.txt"}},
        {"C:\\D\\?.TXT", {"A.TXT", "b.txt", "c.TXT"}},
        {"C:\\D\\A*", {}},  // no dot: no extension
        {"C:\\D\\A*.*", {"A.TXT", "a1.txt"}},
        {"C:\\D\\*", {"A.TXT", "a1.txt", "b.txt", "c.TXT", "NOEXT", "_x.txt"}},
        {"C:\\D\\NOEXT.*", {"NOEXT"}},  // ".*" takes a name without an extension
        {"C:\\D\\*O*", {"NOEXT"}},
        {"C:\\D\\_*.*", {"_x.txt"}},
        {"C:\\D\\B.TXT", {"b.txt"}},  // one name, found with case ignored, as the host spells it
        {"C:\\D\\", {"A.TXT", "a1.txt", "b.txt", "c.TXT", "NOEXT", "_x.txt"}},  // "*.*" implied
        {"C:\\D\\*.DOC", {}},
        {"C:\\D\\MISSING.TXT", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(findAll(c.spec, 0), c.expected) << c.spec;
    dos::changeDirectory("C:\\D");
    EXPECT_EQ(findAll("C:", 0).size(), 6u);  // "*.*" implied after ":"
    EXPECT_TRUE(takeConditions().empty());   // finding nothing is no failure

    EXPECT_EQ(findAll("C:\\NODIR\\*.*", 0), Names{});
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::PathNotFound});
}

// The pattern rule, names by patterns, as DOS's find-first reads a pattern: name and extension
// (after the last dot) apart, "*" the rest of its part, "?" one character or nothing at its end.
TEST_F(DirectorySearchTest, PatternRule) {
    const char* const names[] = {"A.TXT",   "a1.txt",         "A2.TXT",
                                 "ABC.TXT", "NOEXT",          "README",
                                 "B.TX",    "ARCHIVE.TAR.GZ", "LongDocumentName.Markdown",
                                 ".profile"};
    for (const char* name : names) drive.write(std::string("P/") + name, "");
    const Names all = {".profile", "A.TXT",          "a1.txt", "A2.TXT",
                       "ABC.TXT",  "ARCHIVE.TAR.GZ", "B.TX",   "LongDocumentName.Markdown",
                       "NOEXT",    "README"};
    struct Case {
        const char* pattern;
        Names expected;
    };
    const Case cases[] = {
        {"*.*", all},
        {"*", all},  // "*" alone is every name, as "*.*" is
        {"*.", {"NOEXT", "README"}},
        {"A?.TX*", {"A.TXT", "a1.txt", "A2.TXT"}},  // "?" also matches nothing at the end
        {"??.TXT", {"A.TXT", "a1.txt", "A2.TXT"}},
        {"???.TXT", {"A.TXT", "a1.txt", "A2.TXT", "ABC.TXT"}},
        {"?A.TXT", {}},                                        // but not in the middle
        {"*E.TXT", {"A.TXT", "a1.txt", "A2.TXT", "ABC.TXT"}},  // "*" takes the rest of its part
        {"A*", {}},                                            // no dot: no extension
        {"??????", {"NOEXT", "README"}},
        {"R*", {"README"}},
        {"NOEXT.*", {"NOEXT"}},  // ".*": any extension, none included
        {".*", {".profile"}},    // an empty name part
        {"*.TX", {"B.TX"}},
        {"*.TX?", {"A.TXT", "a1.txt", "A2.TXT", "ABC.TXT", "B.TX"}},
        {"*.GZ", {"ARCHIVE.TAR.GZ"}},  // the extension follows the last dot
        {"ARCHIVE.*", {}},
        {"ARCHIVE.TAR.*", {"ARCHIVE.TAR.GZ"}},
        {"LONG*.MARK*", {"LongDocumentName.Markdown"}},  // longer than 8.3, the same rule
        {"LONGDOC?.*", {}},
        {"NOEXT.", {"NOEXT"}},  // a trailing dot names the file without it
        {"readme.", {"README"}},
        {"A.TXT.", {"A.TXT"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findAll(std::string("C:\\P\\") + c.pattern, dos::attr::kHidden), c.expected)
            << c.pattern;
    }
    EXPECT_TRUE(takeConditions().empty());
}

// A trailing dot names the file without it for an open and a look-up too, and makes it so; a host
// name spelt with the dot is still its own.
TEST_F(DirectorySearchTest, TrailingDotNamesTheFileWithoutIt) {
    drive.write("D/NOEXT", "plain");
    drive.write("D/dotted.", "dotted");
    auto bytes = [](dos::Stream& stream) {
        char buffer[16];
        return std::string(buffer, dos::read(stream, buffer, sizeof buffer));
    };
    dos::Stream stream;
    dos::openRead(stream, "C:\\D\\noext.");
    ASSERT_TRUE(dos::isOpen(stream));
    EXPECT_EQ(bytes(stream), "plain");
    dos::close(stream);
    dos::openRead(stream, "C:\\D\\DOTTED.");
    EXPECT_EQ(bytes(stream), "dotted");
    dos::close(stream);
    EXPECT_EQ(dos::attributesOf("C:\\D\\NOEXT."), 0);

    dos::openWrite(stream, "C:\\D\\NEW.");
    dos::close(stream);
    EXPECT_TRUE(drive.exists("D/NEW"));
    EXPECT_FALSE(drive.exists("D/NEW."));
    EXPECT_TRUE(takeConditions().empty());

    // Dots alone name no directory above, at the root of the drive or below it.
    for (const char* dots : {"C:\\...", "C:\\D\\...", "C:\\D\\...."}) {
        EXPECT_EQ(dos::attributesOf(dots) & dos::attr::kDirectory, 0) << dots;
        EXPECT_EQ(takeConditions().size(), 1U) << dots << " names an entry";
    }
}

TEST_F(DirectorySearchTest, AttributeSetsAndHostAttributes) {
    drive.write("E/plain.txt", "");
    drive.write("E/.hidden", "");
    drive.write("E/locked.txt", "");
    chmod(drive.host("E/locked.txt").c_str(), 0444);
    drive.makeDirectory("E/Sub");
    drive.makeDirectory("E/RO");
    chmod(drive.host("E/RO").c_str(), 0555);
    drive.makeDirectory("E/.hiddendir");
    mkfifo(drive.host("E/pipe").c_str(), 0644);
    symlink(drive.host("E/Sub").c_str(), drive.host("E/link").c_str());
    symlink(drive.host("E/plain.txt").c_str(), drive.host("E/filelink").c_str());

    EXPECT_EQ(findAll("C:\\E\\*.*", 0), (Names{"filelink", "locked.txt", "plain.txt"}));
    EXPECT_EQ(findAll("C:\\E\\*.*", dos::attr::kHidden),
              (Names{".hidden", "filelink", "locked.txt", "plain.txt"}));
    EXPECT_EQ(findAll("C:\\E\\*.*", dos::attr::kDirectory),
              (Names{"filelink", "locked.txt", "plain.txt", "RO", "Sub"}));
    EXPECT_EQ(findAll("C:\\E\\*.*", dos::attr::kSystem | dos::attr::kDirectory),
              (Names{"filelink", "link", "locked.txt", "pipe", "plain.txt", "RO", "Sub"}));

    struct Case {
        const char* path;
        int expected;
    };
    const Case cases[] = {
        {"C:\\E\\plain.txt", 0},
        {"C:\\E\\.hidden", dos::attr::kHidden},
        {"C:\\E\\locked.txt", dos::attr::kReadOnly},
        {"C:\\E\\Sub", dos::attr::kDirectory},  // exactly 16: a walk enters it
        {"C:\\E\\RO", dos::attr::kDirectory | dos::attr::kReadOnly},
        {"C:\\E\\.hiddendir", dos::attr::kDirectory | dos::attr::kHidden},
        {"C:\\E\\pipe", dos::attr::kSystem},
        {"C:\\E\\link", dos::attr::kDirectory | dos::attr::kSystem},  // never followed by a walk
        {"C:\\E\\filelink", 0},
        {"C:\\", dos::attr::kDirectory},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::attributesOf(c.path), c.expected) << c.path;
    EXPECT_TRUE(takeConditions().empty());
    chmod(drive.host("E/RO").c_str(), 0755);

    EXPECT_EQ(dos::attributesOf("C:\\E\\NONE"), 0);
    EXPECT_EQ(takeConditions(), std::vector<Condition>{Condition::FileNotFound});
}

// The attribute byte of each entry a search gave, as DOS's find-first record holds it; a search
// of a directory that is as it was still sees an entry's read-only bit change (no entry is made or
// removed, so the directory's own stamp stays the same).
TEST_F(DirectorySearchTest, EachNameFoundCarriesItsAttributeByte) {
    drive.write("E/plain.txt", "");
    drive.write("E/.hidden", "");
    drive.makeDirectory("E/Sub");
    drive.makeDirectory("E/RO");
    chmod(drive.host("E/RO").c_str(), 0555);
    symlink(drive.host("E/Sub").c_str(), drive.host("E/link").c_str());
    const int all = dos::attr::kHidden | dos::attr::kSystem | dos::attr::kDirectory;
    auto found = [&] {
        Names names;
        for (auto name = dos::findFirst("C:\\E\\*.*", all); !name.empty(); name = dos::findNext()) {
            names.push_back(name + "=" + std::to_string(dos::foundAttributes()));
            EXPECT_EQ(dos::foundAttributes(dos::attr::kDirectory),
                      dos::attributesOf("C:\\E\\" + name) & dos::attr::kDirectory);
        }
        return names;
    };
    EXPECT_EQ(found(), (Names{".hidden=2", "link=20", "plain.txt=0", "RO=17", "Sub=16"}));
    EXPECT_EQ(found(), (Names{".hidden=2", "link=20", "plain.txt=0", "RO=17", "Sub=16"}));
    chmod(drive.host("E/RO").c_str(), 0755);
    chmod(drive.host("E/Sub").c_str(), 0555);
    chmod(drive.host("E/plain.txt").c_str(), 0444);
    dos::Stream stream;  // an open ends the quiet stretch: what was looked up is looked at again
    dos::openRead(stream, "C:\\E\\plain.txt");
    dos::close(stream);
    EXPECT_EQ(found(), (Names{".hidden=2", "link=21", "plain.txt=1", "RO=16", "Sub=17"}));
    chmod(drive.host("E/Sub").c_str(), 0755);
    EXPECT_EQ(dos::findFirst("C:\\E\\NONE*.*", all), "");
    EXPECT_EQ(dos::foundAttributes(), 0);
    EXPECT_TRUE(takeConditions().empty());
}

TEST_F(DirectorySearchTest, ASearchKeepsItsSnapshot) {
    EXPECT_EQ(dos::findFirst("C:\\D\\*.TXT", 0), "A.TXT");
    drive.write("D/0NEW.TXT", "");  // new files and removals do not change the search,
    std::filesystem::remove(drive.host("D/b.txt"));
    EXPECT_EQ(dos::attributesOf("C:\\D\\c.txt"), 0);  // nor do attribute look-ups
    Names rest;
    for (auto name = dos::findNext(); !name.empty(); name = dos::findNext()) rest.push_back(name);
    EXPECT_EQ(rest, (Names{"a1.txt", "b.txt", "c.TXT", "_x.txt"}));
    EXPECT_EQ(dos::findNext(), "");
}

// Out of descriptors (other files hold the rest), an open gives back those of the directories
// kept and is tried once more: a search and a file's open still succeed.
TEST_F(DirectorySearchTest, AnOpenShortOfDescriptorsTakesBackTheDirectoriesKept) {
    for (int k = 1; k <= 5; ++k) drive.write("T" + std::to_string(k) + "/A.TXT", "a");
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(findAll("C:\\T" + std::to_string(k) + "\\*.*", 0), Names{"A.TXT"});
    }
    struct rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    struct rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);

    EXPECT_EQ(findAll("C:\\T5\\*.*", 0), Names{"A.TXT"});
    dos::Stream stream;
    dos::openRead(stream, "C:\\T1\\A.TXT");
    EXPECT_TRUE(dos::isOpen(stream));
    EXPECT_TRUE(takeConditions().empty());
    dos::close(stream);

    for (int fd : fillers) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
}

// An open of a name just found, by the path of its pattern, takes that entry; whatever changed
// since the search is met as an open of any other path would meet it.
TEST_F(DirectorySearchTest, AnOpenOfTheNameJustFoundMeetsWhatChangedSince) {
    struct Case {
        const char* what;
        void (*change)(const std::filesystem::path& directory, const TempDrive& other);
        std::string expected;  // the bytes read, or "not found"
    };
    const Case cases[] = {
        {"nothing", [](const std::filesystem::path&, const TempDrive&) {}, "b"},
        {"renamed to another case",
         [](const std::filesystem::path& d, const TempDrive&) {
             std::filesystem::rename(d / "b.txt", d / "B.TXT");
         },
         "b"},
        {"removed",
         [](const std::filesystem::path& d, const TempDrive&) {
             std::filesystem::remove(d / "b.txt");
         },
         "not found"},
        {"the drive mapped elsewhere",
         [](const std::filesystem::path&, const TempDrive& o) {
             dos::testing::mapDrive('C', o.root().string());
         },
         "other"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory of its own for each: the changes fall within one tick of its time stamp.
        const std::string directory = "E" + std::to_string(++k);
        drive.write(directory + "/b.txt", "b");
        const TempDrive other('Y');
        other.write(directory + "/b.txt", "other");
        dos::testing::mapDrive('C', drive.root().string());
        ASSERT_EQ(dos::findFirst("C:\\" + directory + "\\B*.*", 0), "b.txt");
        c.change(drive.host(directory), other);
        dos::Stream stream;
        dos::openRead(stream, "C:\\" + directory + "\\b.txt");
        std::string read = "not found";
        if (takeConditions().empty()) {
            char buffer[16];
            read.assign(buffer, dos::read(stream, buffer, sizeof buffer));
        }
        dos::close(stream);
        EXPECT_EQ(read, c.expected);
    }
}

}  // namespace
