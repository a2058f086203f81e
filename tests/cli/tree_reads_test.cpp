// A recursive search reads each directory of its tree from the host once, the list's reads and
// the search's own sharing one listing, also on a tree of more names than a few directories hold.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "lister/recursive_list.h"
#include "tests/cli/cli_fixture.h"

namespace sifter::test {
namespace {

class TreeReadsTest : public CliTest {
  protected:
    // C:\T, 15 directories in it and 20 in each of those, 220 files in each of the 300: 66,000
    // files in 316 directories. One file in each directory below holds the text.
    void makeTree() {
        for (int a = 0; a < kOuter; ++a) {
            for (int b = 0; b < kInner; ++b) {
                const std::string dir = "T/A" + std::to_string(a) + "/B" + std::to_string(b) + "/";
                drive->write(dir + "F0.TXT", "the needle\r\n");
                for (int f = 1; f < kFiles; ++f) {
                    const std::string path = drive->host(dir + "F" + std::to_string(f) + ".TXT");
                    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                    ASSERT_GE(fd, 0) << path;
                    ::close(fd);
                }
            }
        }
        // A directory changed just before it is read is read again at its next look: the host's
        // clock may not show a change made at once after.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }

    static constexpr int kOuter = 15;
    static constexpr int kInner = 20;
    static constexpr int kFiles = 220;
    static constexpr int kDirectories = 1 + kOuter + kOuter * kInner;
};

TEST_F(TreeReadsTest, EachDirectoryIsReadOnce) {
    makeTree();
    const struct {
        const char* route;
        bool companion;
    } cases[] = {{"companion", true}, {"built-in walk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        dos::testing::startForTests();
        state = SearchState{};
        dos::testing::mapDrive('C', drive->root().string());
        if (c.companion) {
            dos::testing::mapDrive('Z', SIFTER_TOOLS_DIR);
            dos::testing::setEnvironment("PATH", "Z:\\");
            dos::setShellBuiltIn("LSX$.COM", lister::writeRecursiveList);
        } else {
            dos::testing::setEnvironment("PATH", "C:\\");
        }
        drive->write("OUT.TXT", "");
        dos::testing::countDirectoryReads(drive->host("T").string());
        EXPECT_EQ(run("C:\\T\\*.* -r \"needle\" //C:\\OUT.TXT"), kExitReported);
        EXPECT_EQ(dos::testing::directoryReadsCounted(), std::size_t{kDirectories});
        dos::setShellBuiltIn("LSX$.COM", nullptr);
        // Every directory below was searched.
        const std::string copy = drive->read("OUT.TXT");
        std::size_t found = 0;
        for (std::size_t at = copy.find("F0.TXT"); at != std::string::npos;
             at = copy.find("F0.TXT", at + 1)) {
            ++found;
        }
        EXPECT_EQ(found, std::size_t{kOuter * kInner});
    }
}

}  // namespace
}  // namespace sifter::test
