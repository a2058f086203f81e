// A temporary host directory mapped as a DOS drive, for tests that need real files.
#pragma once

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/testing.h"

namespace sifter::test {

class TempDrive {
  public:
    // Creates a fresh directory and maps it as the given drive (C: by default). Call after
    // dos::testing::startForTests().
    explicit TempDrive(char letter = 'C');
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Host path of a relative path below the drive's directory ("DOCS/A.TXT").
    std::filesystem::path host(const std::string& relative) const { return root_ / relative; }

    // Writes a file (creating its directories) with exactly these bytes.
    void write(const std::string& relative, const std::string& bytes) const;
    void makeDirectory(const std::string& relative) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

  private:
    std::filesystem::path root_;
};

}  // namespace sifter::test
