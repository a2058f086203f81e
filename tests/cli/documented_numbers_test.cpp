// The numbers a user reads in the help texts, the manual pages and README are the ones the
// programs keep to: each text is read as it stands and the number it names is compared with the
// code's (the open-files limit with what the read-ahead really asks of the host).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/pipeline/read_ahead.h"
#include "targets/lister.h"
#include "tests/support/temp_drive.h"

namespace sifter::test {
namespace {

std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(SIFTER_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string helpOf(const std::string& program) {
    const std::string command = std::string(SIFTER_BIN_DIR) + "/" + program + " --help";
    std::string text;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
            text.append(buffer, n);
        }
        pclose(out);
    }
    return text;
}

// The number that stands between `before` and `behind` (its thousands set apart by commas), the
// first such from where `after` first stands; -1 when there is none.
long numberNamed(const std::string& text, const std::string& after, const std::string& before,
                 const std::string& behind) {
    std::size_t at = text.find(after);
    while (at != std::string::npos && (at = text.find(before, at)) != std::string::npos) {
        at += before.size();
        std::string digits;
        std::size_t end = at;
        for (; end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                     (text[end] == ',' && !digits.empty()));
             ++end) {
            if (text[end] != ',') digits += text[end];
        }
        if (!digits.empty() && text.compare(end, behind.size(), behind) == 0) {
            return std::stol(digits);
        }
    }
    return -1;
}

// The soft limit on open files the read-ahead raises a low one to, as it reads ahead; -1 when a
// hard limit too low for any raise makes it unknowable here.
long openFilesAsked() {
    rlimit found{};
    getrlimit(RLIMIT_NOFILE, &found);
    if (found.rlim_max != RLIM_INFINITY && found.rlim_max < 8192) return -1;
    dos::testing::startForTests();
    TempDrive drive;
    drive.write("A.TXT", "read ahead\r\n");
    rlimit low = found;
    low.rlim_cur = 256;
    setrlimit(RLIMIT_NOFILE, &low);
    dos::testing::waitForReadAhead();
    dos::expectReads({"C:\\A.TXT"});
    dos::Stream stream;
    dos::openRead(stream, "C:\\A.TXT");
    dos::close(stream);
    rlimit asked{};
    getrlimit(RLIMIT_NOFILE, &asked);
    setrlimit(RLIMIT_NOFILE, &found);
    return static_cast<long>(asked.rlim_cur);
}

TEST(DocumentedNumbersTest, AreTheOnesTheProgramsKeepTo) {
    // By default one thread per processor besides the first, at most so many.
    const long threads = dos::detail::workerThreadsFor(nullptr, 1 << 16);
    const long directories = kDirectoryTableSize - 1;
    const long openFiles = openFilesAsked();

    const std::string texts[][2] = {
        {"sifter --help", helpOf("sifter")},
        {"sifterp --help", helpOf("sifterp")},
        {"README.md", sourceFile("README.md")},
        {"docs/sifter.1", sourceFile("docs/sifter.1")},
        {"docs/sifterp.1", sourceFile("docs/sifterp.1")},
        {"docs/architecture.md", sourceFile("docs/architecture.md")},
    };
    const struct {
        int text;  // in texts
        const char* after;
        const char* before;
        const char* behind;
        long code;
    } cases[] = {
        {0, "SIFTER_THREADS", "at most ", ";", threads},
        {1, "SIFTER_THREADS", "at most ", ";", threads},
        {2, "SIFTER_THREADS", "at most ", " |", threads},
        {3, "SIFTER_THREADS", "at most ", ".", threads},
        {4, "SIFTER_THREADS", "at most ", ".", threads},
        {2, "", "at most ", " directories", directories},
        {3, "", "at most ", " directories", directories},
        {4, "", "at most ", " directories", directories},
        {3, "", "a limit of ", " open files", openFiles},
        {4, "", "a limit of ", " open files", openFiles},
        {5, "", "stay under ", " in all", openFiles},
    };
    for (const auto& c : cases) {
        if (c.code < 0) continue;  // not known on this host
        const auto& [name, text] = texts[c.text];
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(numberNamed(text, c.after, c.before, c.behind), c.code)
            << name << ": " << c.before << "N" << c.behind;
    }
}

}  // namespace
}  // namespace sifter::test
