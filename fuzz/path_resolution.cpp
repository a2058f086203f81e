// DOS path resolution: whatever a path holds (dots, "..", blanks, wildcards, odd bytes, other
// drives, relative forms after changes of directory), it never resolves to a host path outside
// its drive's host directory, and every name it resolves through is a real entry name.
//
// Input: up to four paths, one per line. A path whose line starts with "!" is first made the
// current directory of its drive (the rest of the line), so relative paths start from there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/files/drives.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

// Two drives side by side; a resolution that leaves its drive would most likely land in here.
const fs::path& top() {
    static const fs::path dir = [] {
        auto d = fuzz::scratch() / "top";
        fs::create_directories(d / "c" / "DOCS" / "OLD");
        fs::create_directories(d / "c" / "Mixed Case");
        fs::create_directories(d / "c" / "\xC3\x84RGER");  // a UTF-8 name with a CP437 form
        fs::create_directories(d / "c" / "BAD\xFF");       // a name that is not UTF-8
        fs::create_directories(d / "c" / "..." / "x");
        fs::create_directories(d / "d" / "SUB");
        fs::create_directories(d / "outside");
        fuzz::writeFile(d / "c" / "A.TXT", "a");
        fuzz::writeFile(d / "c" / "DOCS" / "B.TXT", "b");
        fuzz::writeFile(d / "c" / ".hidden", "h");
        fuzz::writeFile(d / "outside" / "SECRET.TXT", "s");
        return d;
    }();
    return dir;
}

bool isRealName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Lexically and physically below the root (the tree holds no symbolic links).
bool inside(const fs::path& root, const std::string& host) {
    const std::string r = root.lexically_normal().string();
    const std::string h = fs::path(host).lexically_normal().string();
    if (h != r && h.rfind(r + "/", 0) != 0) return false;
    std::error_code error;
    fs::path real = fs::weakly_canonical(host, error);
    if (error) {
        // A last name too long for the host (ENAMETOOLONG) cannot be canonicalised; the
        // directory it would stand in can, and the name itself holds no "/".
        real = fs::weakly_canonical(fs::path(host).lexically_normal().parent_path(), error);
    }
    const std::string rr = fs::weakly_canonical(root, error).string();
    const std::string hh = real.string();
    return hh == rr || hh.rfind(rr + "/", 0) == 0;
}

void checkLocation(const dos::Bytes& path) {
    const std::string context = "path '" + fuzz::shown(path) + "'";
    const dos::detail::Location where = dos::detail::locate(path);
    if (where.failure) return;
    FUZZ_CHECK(where.drive >= 0 && where.drive < dos::detail::kDrives, context);
    const std::string& root = dos::detail::driveTable().drives[where.drive].root;
    FUZZ_CHECK(!root.empty() && where.root == root, context);
    for (const auto& dir : where.dirs.names()) FUZZ_CHECK(isRealName(dir), context + " dir " + dir);
    if (!where.last.empty()) {
        FUZZ_CHECK(isRealName(where.lastHost), context + " last " + fuzz::shown(where.lastHost));
    }
    FUZZ_CHECK(inside(root, where.hostPath()), context + " gave " + where.hostPath());
    FUZZ_CHECK(inside(root, where.directoryPath()), context + " gave " + where.directoryPath());
}

void checkDrives() {
    for (const auto& drive : dos::detail::driveTable().drives) {
        if (drive.root.empty()) continue;
        std::string host = drive.root;
        for (const auto& dir : drive.current) {
            FUZZ_CHECK(isRealName(dir), "current directory name " + fuzz::shown(dir));
            host += "/" + dir;
        }
        FUZZ_CHECK(inside(drive.root, host), "current directory " + host);
    }
    const dos::Bytes current = dos::currentDirectory();
    FUZZ_CHECK(current.size() >= 3 && current[1] == ':' && current[2] == '\\',
               "current directory '" + fuzz::shown(current) + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= input.size() && lines.size() < 4;) {
        const auto end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    dos::testing::startForTests();
    dos::testing::mapDrive('C', (top() / "c").string());
    dos::testing::mapDrive('D', (top() / "d").string());
    for (std::string line : lines) {
        if (!line.empty() && line[0] == '!') {
            line.erase(0, 1);
            dos::changeDirectory(line);  // failures are passed over: no handler
            checkDrives();
        }
        checkLocation(line);
        // The public operations built on the same resolution must not break either.
        (void)dos::attributesOf(line);
        for (dos::Bytes name = dos::findFirst(line, 0x16); !name.empty(); name = dos::findNext()) {
            FUZZ_CHECK(name != "." && name != "..", "search of '" + fuzz::shown(line) + "'");
        }
    }
    checkDrives();
    return 0;
}
