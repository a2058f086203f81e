// Line input against a plain reference: a line ends at CR, LF or CR LF, a 1Ah byte ends the
// file, lines may be of any length and hold any other byte; after the last line the stream is at
// its end and a further read gives an empty line.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/testing.h"

namespace {

std::vector<std::string> reference(const std::string& file) {
    const std::string text = file.substr(0, file.find('\x1A'));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

const std::filesystem::path& drive() {
    static const std::filesystem::path dir = [] {
        auto d = fuzz::scratch() / "drive";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(drive() / "LINES.DAT", file);
    dos::testing::startForTests();
    dos::testing::mapDrive('C', drive().string());

    dos::Stream stream;
    dos::openLines(stream, "C:\\LINES.DAT");
    FUZZ_CHECK(dos::isOpen(stream), "open");
    std::vector<std::string> got;
    while (!dos::atEnd(stream) && got.size() <= size) got.push_back(dos::readLine(stream));
    const bool extraEmpty = dos::readLine(stream).empty();
    dos::close(stream);

    const std::vector<std::string> want = reference(file);
    std::string context = "file '" + fuzz::shown(file) + "': got";
    for (const auto& line : got) context += " '" + fuzz::shown(line) + "'";
    FUZZ_CHECK(got == want, context);
    FUZZ_CHECK(extraEmpty, context);
    return 0;
}
