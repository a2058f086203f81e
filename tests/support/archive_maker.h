// Archives and compressed streams made with libarchive's writer, for the tests' fixtures.
#pragma once

#include <string>
#include <vector>

namespace sifter::test {

struct ArchiveMember {
    std::string path;   // as the archive stores it, with "/" between names
    std::string bytes;  // an ordinary file's; a link's target
    char type = 'f';    // 'f' an ordinary file, 'd' a directory, 'l' a symbolic link
};

// An archive of libarchive's format `format` ("zip", "7zip", "pax", "cpio", "ar", "iso9660", or
// "raw" for one member alone, compressed by the filters) through the filters named, in order
// ("gzip", "bzip2", "xz", "lzma", "lzip", "zstd", "lz4", "compress"). With a passphrase, zip
// members are encrypted. Empty with a message on standard error when libarchive refuses.
std::string makeArchive(const std::string& format, const std::vector<std::string>& filters,
                        const std::vector<ArchiveMember>& members,
                        const std::string& passphrase = "");

// A single compressed stream of bytes.
inline std::string compressed(const std::string& filter, const std::string& bytes) {
    return makeArchive("raw", {filter}, {{"data", bytes}});
}

}  // namespace sifter::test
