/*
 * Backs a DOS drive letter with a fresh host directory below the system's temporary path, and
 * deletes that directory with all its files when the object goes.
 */
#include "tests/support/temp_drive.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/testing.h"

namespace sifter::test {

TempDrive::TempDrive(char letter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sifter-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so it needs a writable buffer, and root_
    // can be set only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    dos::testing::mapDrive(letter, root_.string());
}

TempDrive::~TempDrive() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TempDrive::write(const std::string& relative, const std::string& bytes) const {
    auto path = host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDrive::makeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(host(relative));
}

std::string TempDrive::read(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDrive::exists(const std::string& relative) const {
    return std::filesystem::exists(host(relative));
}

}  // namespace sifter::test
