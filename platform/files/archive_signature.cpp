// What libarchive's readers, as archives.cpp enables them, look for before they take a file: each
// format's and filter's own test of the first bytes, made a little wider where that costs nothing
// (a file taken for an archive wrongly is only opened and read as ever).
#include "platform/files/archive_signature.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dos::detail {

namespace {

using namespace std::string_view_literals;

// Stands for any byte in a signature below (no signature needs the byte itself).
constexpr char kAny = '\xFF';

struct Signature {
    std::size_t offset;
    std::string_view bytes;
};

constexpr Signature kSignatures[] = {
    // Compressed streams.
    {0, "\x1F\x8B"sv},                  // gzip
    {0, "\x1F\x9D"sv},                  // compress
    {0, "BZh"sv},                       // bzip2
    {0, "\xFD\x37\x7A\x58\x5A\x00"sv},  // xz
    {0, "LZIP"sv},                      // lzip
    {0, "\x28\xB5\x2F\xFD"sv},          // zstd
    {0, "\x04\x22\x4D\x18"sv},          // lz4
    {0, "\x02\x21\x4C\x18"sv},          // lz4, the legacy frame
    {0, "\xFF\x2A\x4D\x18"sv},          // a skippable frame (zstd, lz4)
    {0, "\xED\xAB\xEE\xDB"sv},          // rpm
    // Archives.
    {0, "PK\x01\x02"sv},          // zip: central directory
    {0, "PK\x03\x04"sv},          // zip: local header
    {0, "PK\x05\x06"sv},          // zip: the end record of an empty one
    {0, "PK\x06\x06"sv},          // zip64 end record
    {0, "PK\x07\x08"sv},          // zip: spanned
    {0, "PK00"sv},                // zip: spanned, one part
    {0, "7z\xBC\xAF\x27\x1C"sv},  // 7z
    {0, "Rar!\x1A\x07"sv},        // rar, rar5
    {0, "MSCF"sv},                // cab
    {2, "-l\xFF\xFF-"sv},         // lha/lzh: "-lh5-", "-lzs-"...
    {0, "0707"sv},                // cpio: odc, newc, crc, afio
    {0, "\x71\xC7"sv},            // cpio: binary, big-endian
    {0, "\xC7\x71"sv},            // cpio: binary, little-endian
    {0, "!<arch>"sv},             // ar
    {0, "xar!"sv},                // xar
    {0, "WARC/"sv},               // warc
    {257, "ustar"sv},             // tar: POSIX and GNU
    {32769, "CD001"sv},           // ISO 9660: the first volume descriptor
    // Self-extracting programs, which 7z, cab, lha and rar look inside for an archive.
    {0, "MZ"sv},                // DOS and Windows
    {0, "\x7F\x45\x4C\x46"sv},  // ELF
};

bool bears(const Signature& signature, const char* bytes, std::size_t size) {
    if (size < signature.offset || size - signature.offset < signature.bytes.size()) return false;
    const char* at = bytes + signature.offset;
    for (std::size_t i = 0; i < signature.bytes.size(); ++i) {
        if (signature.bytes[i] != kAny && signature.bytes[i] != at[i]) return false;
    }
    return true;
}

std::uint32_t littleEndian32(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// lzma's old format has no magic: a properties byte (lc, lp, pb: at most 224) and a dictionary
// size the tools write (2^12 to 2^30, a power of two or whole MiB).
bool lzmaAlone(const char* bytes, std::size_t size) {
    if (size < 5 || static_cast<unsigned char>(bytes[0]) > (4 * 5 + 4) * 9 + 8) return false;
    const std::uint32_t dictionary = littleEndian32(bytes + 1);
    if (dictionary < 0x1000 || dictionary > 0x40000000) return false;
    return (dictionary & (dictionary - 1)) == 0 || (dictionary & 0xFFFFF) == 0;
}

// A tar header of any kind (v7 has no magic): 512 bytes whose checksum field, read as tar's
// reader reads it (octal after blanks, or base-256 when its top bit is set), is their sum with
// the field as blanks, summed as unsigned or as signed bytes.
bool tarHeader(const char* bytes, std::size_t size) {
    constexpr std::size_t kHeader = 512;
    constexpr std::size_t kField = 148;
    constexpr std::size_t kFieldSize = 8;
    if (size < kHeader) return false;
    const char* field = bytes + kField;
    std::int64_t stated = 0;
    if ((static_cast<unsigned char>(field[0]) & 0x80) != 0) {
        // Two's complement over the field, of which an int keeps the low four bytes.
        std::uint32_t low = 0;
        for (std::size_t i = 4; i < kFieldSize; ++i)
            low = low << 8 | static_cast<unsigned char>(field[i]);
        stated = static_cast<std::int32_t>(low);
    } else {
        std::size_t i = 0;
        while (i < kFieldSize && (field[i] == ' ' || field[i] == '\t')) ++i;
        const bool negative = i < kFieldSize && field[i] == '-';
        if (negative) ++i;
        for (; i < kFieldSize && field[i] >= '0' && field[i] <= '7'; ++i)
            stated = stated * 8 + (field[i] - '0');
        if (negative) stated = -stated;
    }
    std::int64_t unsignedSum = ' ' * static_cast<std::int64_t>(kFieldSize);
    std::int64_t signedSum = unsignedSum;
    for (std::size_t i = 0; i < kHeader; ++i) {
        if (i >= kField && i < kField + kFieldSize) continue;
        unsignedSum += static_cast<unsigned char>(bytes[i]);
        signedSum += static_cast<signed char>(bytes[i]);
    }
    return stated == unsignedSum || stated == signedSum;
}

// zip is read from its end where the file can be sought: an end record (or zip64's locator) in
// the last 16 KiB, whatever comes before it (a self-extracting program, a file appended to).
bool zipEnd(const char* bytes, std::size_t size) {
    const std::string_view tail(bytes + size - std::min(size, kSignatureTail),
                                std::min(size, kSignatureTail));
    for (std::size_t at = tail.find("PK"sv); at != std::string_view::npos;
         at = tail.find("PK"sv, at + 1)) {
        const std::string_view rest = tail.substr(at + 2, 2);
        if (rest == "\x05\x06"sv || rest == "\x06\x07"sv) return true;
    }
    return false;
}

}  // namespace

bool archiveSignature(const char* head, std::size_t headSize, const char* tail,
                      std::size_t tailSize) {
    return std::any_of(std::begin(kSignatures), std::end(kSignatures),
                       [&](const Signature& s) { return bears(s, head, headSize); }) ||
           lzmaAlone(head, headSize) || tarHeader(head, headSize) || zipEnd(tail, tailSize);
}

bool archiveSignature(const char* bytes, std::size_t size) {
    return archiveSignature(bytes, size, bytes, size);
}

bool archiveSignatureAtEnd(int fd, std::size_t size) {
    char tail[kSignatureTail];
    const std::size_t n = std::min(size, kSignatureTail);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t step = pread(fd, tail + got, n - got, static_cast<off_t>(size - n + got));
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return true;
        got += static_cast<std::size_t>(step);
    }
    return archiveSignature(nullptr, 0, tail, n);
}

}  // namespace dos::detail
