// Find-first and find-next on real directories: order, masks, attribute sets, the snapshot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos.h"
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
        {"C:\\D\\A*", {"A.TXT", "a1.txt"}},
        {"C:\\D\\*", {"A.TXT", "a1.txt", "b.txt", "c.TXT", "NOEXT", "_x.txt"}},
        {"C:\\D\\NOEXT.*", {"NOEXT"}},  // ".*" takes a name without an extension
        {"C:\\D\\*O*", {"NOEXT"}},
        {"C:\\D\\_*", {"_x.txt"}},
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

}  // namespace
