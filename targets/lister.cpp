#include "targets/lister.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "targets/read_hints.h"

namespace sifter {

namespace {

// The walk stores at most this many lines: one table entry stays empty and becomes the empty
// first line of the list.
constexpr int kMostLines = kDirectoryTableSize - 1;

// Every so many lines of a level list, the directories of the next ones are read ahead.
constexpr int kLinesPerHint = 8;

void dropTrailingNuls(Bytes& path) {
    while (!path.empty() && path.back() == '\0') path.pop_back();
}

// The walk's streams are its own; an abandoned walk must not leave them open.
struct WalkStreams {
    dos::Stream levelOut;
    dos::Stream levelIn;
    dos::Stream nextLevel;
    dos::Stream list;
    WalkStreams() = default;
    WalkStreams(const WalkStreams&) = delete;
    WalkStreams& operator=(const WalkStreams&) = delete;
    ~WalkStreams() {
        dos::close(levelOut);
        dos::close(levelIn);
        dos::close(nextLevel);
        dos::close(list);
    }
};

struct DirectoryTable {
    std::array<Bytes, kDirectoryTableSize> entries;
    int count = 0;
};

// Lists the subdirectories matched by one search pattern: each one entered (attribute byte exactly
// 16) is stored in the table and written to the given level list. Once the table is full the rest
// of the tree is left out, so the walk goes no deeper either. Each stored entry is the directory
// followed by mask: a backslash and the recursive place's mask.
bool listLevel(const Bytes& levelPattern, const Bytes& mask, DirectoryTable& table,
               dos::Stream& levelList) {
    // The ordinary files, known from the directory read itself, are never directories: only the
    // other names need a look at their attributes. Two entries may share a name; a name is passed
    // over only when it is files alone.
    // A directory that may not be read adds nothing and stops nothing; it is on the list already,
    // and its search there says why it is passed over.
    const OneEntry inHand(kSearchAction, false);
    std::unordered_map<Bytes, int> files;
    for (Bytes name = dos::findFirst(levelPattern, 0); !name.empty(); name = dos::findNext()) {
        ++files[name];
    }
    std::vector<Bytes> names;
    std::unordered_map<Bytes, int> named;
    for (Bytes name = dos::findFirst(levelPattern, dos::attr::kDirectory); !name.empty();
         name = dos::findNext()) {
        ++named[name];
        names.push_back(std::move(name));
    }

    bool wrote = false;
    for (Bytes& name : names) {
        if (table.count >= kMostLines) break;
        if (auto file = files.find(name); file != files.end() && file->second == named[name]) {
            continue;
        }
        if (isPlainDirectory(levelPattern, name) != dos::attr::kDirectory) continue;
        dropTrailingNuls(name);
        dos::writeLine(levelList, name + "\\*.*");
        table.entries[static_cast<std::size_t>(table.count)] = name + mask;
        ++table.count;
        wrote = true;
    }
    return wrote;
}

}  // namespace

void splitRecursivePlace(const Bytes& place) {
    const dos::PathParts parts = dos::splitPath(place);
    if (!parts.split) {
        // No directory part to take: an illegal argument. Passed over, the directory stays as it
        // was and the mask is the whole place.
        dos::raise(dos::Condition::Other, "cannot search the tree of", place,
                   "the place holds no \"\\\" before its pattern");
        state.recursivePattern = parts.name;
        return;
    }
    state.recursiveDirectory = parts.directory;
    state.recursivePattern = parts.name;
}

void runLister(const Bytes& place) {
    // A DOS name never holds these; in a place they could only redirect or pipe the shell's
    // command into something other than the recursive list.
    if (place.find_first_of("<>|") != Bytes::npos) {
        dos::raise(dos::Condition::Other, "cannot list", place, "a DOS name holds no < > |");
        return;
    }
    dos::runCommand("LSX$ " + place + " > " + kRecursiveList);
}

int isPlainDirectory(const Bytes& base, Bytes& name) {
    Bytes directory = base;
    if (directory.size() >= 3 && directory.compare(directory.size() - 3, 3, "*.*") == 0) {
        directory.resize(directory.size() - 3);
    }
    name = directory + name;
    return dos::attributesOf(name);
}

void buildRecursiveList() {
    WalkStreams streams;
    DirectoryTable table;

    dos::openWorkFile(streams.levelOut, kLevelList);
    dos::openWorkFile(streams.list, kRecursiveList);

    const Bytes top = dos::directoryPrefix(state.recursiveDirectory);

    table.entries[0] = top + state.recursivePattern;
    table.count = 1;
    const Bytes mask = "\\" + state.recursivePattern;

    listLevel(top + "*.*", mask, table, streams.levelOut);
    dos::close(streams.levelOut);

    // One pass per level of the tree. Each pass that goes on has stored at least one directory,
    // so the table bounds the number of passes.
    for (;;) {
        dos::openLines(streams.levelIn, kLevelList);
        dos::openWorkFile(streams.nextLevel, kNextLevelList);
        if (!dos::isOpen(streams.levelIn) || dos::length(streams.levelIn) == 0) break;

        bool wrote = false;
        // The directories of the next lines are read ahead.
        ListHints hints(ListHints::Kind::Searches, kLinesPerHint, 2 * kLinesPerHint);
        while (dos::isOpen(streams.levelIn) && !dos::atEnd(streams.levelIn)) {
            hints.beforeLine(streams.levelIn);
            const Bytes levelPattern = dos::readLine(streams.levelIn);
            if (levelPattern.empty()) continue;
            if (listLevel(levelPattern, mask, table, streams.nextLevel)) wrote = true;
        }

        dos::close(streams.levelIn);
        dos::close(streams.nextLevel);
        dos::runCommand(Bytes("COPY ") + kNextLevelList + "  " + kLevelList + " >NUL");
        if (!wrote) break;
    }

    int lines = table.count + 1;
    // Strings compare their bytes as unsigned values: the list's order.
    std::sort(table.entries.begin(), table.entries.begin() + lines);
    for (int i = 0; i < lines; ++i) {
        dos::writeLine(streams.list, table.entries[static_cast<std::size_t>(i)]);
    }

    dos::close(streams.list);
    dos::close(streams.levelIn);
    dos::close(streams.nextLevel);
    dos::deleteFiles(kLevelList);
    dos::deleteFiles(kNextLevelList);
}

}  // namespace sifter
