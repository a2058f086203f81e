/*
 * Builds an archive in memory with libarchive's writer, whose output callback adds each block to a
 * string. The flag sound carries success from step to step: once it is false the remaining steps
 * are skipped, and the caller gets an empty string after a message on standard error. Format,
 * filters and encryption are set before the archive is opened, members follow as header and then
 * data, and the close comes before the string is handed back.
 */
#include "tests/support/archive_maker.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>

namespace sifter::test {

namespace {

// The context is the string given to archive_write_open. Returning the full size tells libarchive
// that the whole block was taken.
la_ssize_t append(struct archive*, void* context, const void* bytes, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

}  // namespace

std::string makeArchive(const std::string& format, const std::vector<std::string>& filters,
                        const std::vector<ArchiveMember>& members, const std::string& passphrase) {
    // Declared before the writer, so it is destroyed after it: freeing a writer that is still open
    // may close it and call append once more.
    std::string out;
    const std::unique_ptr<struct archive, int (*)(struct archive*)> writer(archive_write_new(),
                                                                           archive_write_free);
    struct archive* a = writer.get();
    bool sound = archive_write_set_format_by_name(a, format.c_str()) == ARCHIVE_OK;
    for (const std::string& filter : filters) {
        sound = sound && archive_write_add_filter_by_name(a, filter.c_str()) == ARCHIVE_OK;
    }
    if (sound && !passphrase.empty()) {
        sound = archive_write_set_options(a, "zip:encryption=zipcrypt") == ARCHIVE_OK &&
                archive_write_set_passphrase(a, passphrase.c_str()) == ARCHIVE_OK;
    }
    // Small archives are written out whole, not padded to a tape's blocks.
    if (sound) archive_write_set_bytes_in_last_block(a, 1);
    sound = sound && archive_write_open(a, &out, nullptr, append, nullptr) == ARCHIVE_OK;
    for (const ArchiveMember& member : members) {
        if (!sound) break;
        const std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)> entry(
            archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), member.path.c_str());
        // A fixed time, so that a member's date does not depend on the clock.
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        if (member.type == 'd') {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            archive_entry_set_size(entry.get(), 0);
        } else if (member.type == 'l') {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_perm(entry.get(), 0777);
            archive_entry_set_symlink(entry.get(), member.bytes.c_str());
            archive_entry_set_size(entry.get(), 0);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            // The size goes into the entry before its header is written, because the data only
            // follows the header.
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(member.bytes.size()));
        }
        // Only ARCHIVE_OK counts, so a mere warning also ends the build.
        sound = archive_write_header(a, entry.get()) == ARCHIVE_OK;
        if (sound && member.type == 'f' && !member.bytes.empty()) {
            sound = archive_write_data(a, member.bytes.data(), member.bytes.size()) ==
                    static_cast<la_ssize_t>(member.bytes.size());
        }
    }
    // Closing writes what the format keeps for its end and flushes the filters; before that the
    // string is incomplete.
    sound = sound && archive_write_close(a) == ARCHIVE_OK;
    if (!sound) {
        std::fprintf(stderr, "archive_maker: %s %s\n", format.c_str(),
                     archive_error_string(a) != nullptr ? archive_error_string(a) : "refused");
        return {};
    }
    return out;
}

}  // namespace sifter::test
