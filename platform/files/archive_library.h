// libarchive, loaded when archives are first searched (archive_library.cpp): a program that never
// searches inside archives maps none of it, nor the libraries it brings (libxml2, ICU: tens of
// MiB of address space, which a tight `ulimit -v` may not have). Nothing outside platform/
// includes this header.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace dos::detail {

// The functions the platform calls, under their own names.
// clang-format off
#define SIFTER_ARCHIVE_FUNCTIONS(X) \
    X(archive_entry_filetype) \
    X(archive_entry_hardlink) \
    X(archive_entry_is_encrypted) \
    X(archive_entry_pathname) \
    X(archive_entry_pathname_utf8) \
    X(archive_errno) \
    X(archive_error_string) \
    X(archive_filter_count) \
    X(archive_format) \
    X(archive_read_data_block) \
    X(archive_read_free) \
    X(archive_read_new) \
    X(archive_read_next_header) \
    X(archive_read_open1) \
    X(archive_read_set_callback_data) \
    X(archive_read_set_read_callback) \
    X(archive_read_set_seek_callback) \
    X(archive_read_set_skip_callback) \
    X(archive_read_support_filter_bzip2) \
    X(archive_read_support_filter_compress) \
    X(archive_read_support_filter_gzip) \
    X(archive_read_support_filter_lz4) \
    X(archive_read_support_filter_lzip) \
    X(archive_read_support_filter_lzma) \
    X(archive_read_support_filter_rpm) \
    X(archive_read_support_filter_xz) \
    X(archive_read_support_filter_zstd) \
    X(archive_read_support_format_7zip) \
    X(archive_read_support_format_ar) \
    X(archive_read_support_format_cab) \
    X(archive_read_support_format_cpio) \
    X(archive_read_support_format_empty) \
    X(archive_read_support_format_iso9660) \
    X(archive_read_support_format_lha) \
    X(archive_read_support_format_rar) \
    X(archive_read_support_format_rar5) \
    X(archive_read_support_format_raw) \
    X(archive_read_support_format_tar) \
    X(archive_read_support_format_warc) \
    X(archive_read_support_format_xar) \
    X(archive_read_support_format_zip) \
    X(archive_set_error)
// clang-format on

struct ArchiveLibrary {
#define SIFTER_ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    SIFTER_ARCHIVE_FUNCTIONS(SIFTER_ARCHIVE_POINTER)
#undef SIFTER_ARCHIVE_POINTER
};

// The library, loaded on the first call; null, with the reason in *why, when it cannot be. The
// first call is made where an archive is first met, most often by a worker (MemberWalk): a run
// that meets none pays nothing for it (loading it relocates the libraries it brings, about a
// millisecond), and one that cannot load it says so for each archive, which fails as an
// unreadable file does.
const ArchiveLibrary* archiveLibrary(std::string* why = nullptr);

}  // namespace dos::detail
