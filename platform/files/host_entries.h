// A directory's entries as a read gives them (host_entries.cpp): the listing the directory cache
// keeps and the read-ahead's workers make. Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace dos::detail {

// One entry of a directory, its names seen in the one block of text its listing holds for all of
// them (a tree keeps tens of thousands: three strings each would triple what they cost).
class HostEntry {
    // First, so that the rest packs into 8 bytes beside it.
    const char* text_ = nullptr;
    std::uint16_t hostSize_ = 0;
    std::uint16_t nameSize_ = 0;  // the folded name's too: upper-casing keeps every byte's place
    bool nameIsHost_ : 1 = true;
    bool foldedIsName_ : 1 = true;

  public:
    std::string_view host() const { return {text_, hostSize_}; }  // the name on the host
    // As the programs see it (most host names are their own DOS names).
    std::string_view name() const {
        return nameIsHost_ ? host() : std::string_view(text_ + hostSize_, nameSize_);
    }
    // upperCase(name())
    std::string_view folded() const {
        return foldedIsName_
                   ? name()
                   : std::string_view(text_ + hostSize_ + (nameIsHost_ ? 0 : nameSize_), nameSize_);
    }

    unsigned char type = 0;  // DT_* from the directory read (DT_UNKNOWN when not known)
    // The attribute byte, when the read looked the entry up (every entry but an ordinary file's
    // in a read for a tree); -1 otherwise.
    std::int16_t attributes = -1;

  private:
    friend class HostEntries;
};

// A directory's entries, in find-first's order (inSearchOrder), and the text of their names, in
// one block (a tree keeps thousands of listings: one allocation each, sized to fit). Moved, never
// copied: the entries point into the text, which stays where it is when the listing moves.
class HostEntries {
  public:
    HostEntries() = default;
    HostEntries(HostEntries&&) noexcept = default;
    HostEntries& operator=(HostEntries&&) noexcept = default;
    HostEntries(const HostEntries&) = delete;
    HostEntries& operator=(const HostEntries&) = delete;

    // Adds an entry (`folded` is upperCase(name)) to those gathered, its names appended to
    // `text`; once every entry is gathered, done() makes them and that text the listing, and only
    // then may they be looked at.
    static void add(std::vector<HostEntry>& gathered, std::string& text, std::string_view host,
                    std::string_view name, std::string_view folded, unsigned char type,
                    int attributes);
    void done(const std::vector<HostEntry>& gathered, std::string_view text);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const HostEntry& operator[](std::size_t i) const { return begin()[i]; }
    const HostEntry* begin() const {
        return size_ == 0 ? nullptr
                          : std::launder(reinterpret_cast<const HostEntry*>(block_.get()));
    }
    const HostEntry* end() const { return begin() + size_; }
    void clear() { *this = HostEntries(); }

  private:
    std::unique_ptr<std::byte[]> block_;  // the entries, then the text of their names
    std::uint32_t size_ = 0;
};

// Find-first's order of a directory's entries: host directory order is arbitrary; upper-cased
// name order makes every run the same.
inline bool inSearchOrder(const HostEntry& a, const HostEntry& b) {
    const int folded = a.folded().compare(b.folded());
    return folded != 0 ? folded < 0 : a.name() < b.name();
}

// Reads a directory's entries (as readHostDirectory keeps them) from a descriptor open on it
// into entries, which it replaces; with `attributes`, every entry but an ordinary file is looked up
// for its attribute byte as well (a tree's directories want theirs whole). `directory` is its host
// path, for the tests' count of reads (dos::testing::countDirectoryReads). False with errno set.
// Safe on any thread.
bool readEntries(int fd, std::string_view directory, HostEntries& entries, bool attributes = false);

}  // namespace dos::detail
