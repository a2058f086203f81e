// LSX$.COM, the companion directory lister: given a recursive place such as C:\DOCS\*.TXT it
// writes the recursive list to standard output, lines ending in CR LF. The list is the one the
// built-in walk makes (an empty first line, then the mask joined to the place's own directory
// and to every directory below it, in unsigned byte order), without the walk's limit on the
// number of directories. Only a directory whose attribute byte is exactly 16 is entered, so
// hidden, read-only and system directories and symbolic links to directories never are.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"

namespace {

std::vector<dos::Bytes> recursiveList(const dos::Bytes& place) {
    const dos::PathParts parts = dos::splitPath(place);
    if (!parts.split) return {};
    const dos::Bytes directory = dos::directoryPrefix(parts.directory);
    const dos::Bytes& mask = parts.name;

    std::vector<dos::Bytes> lines = {"", directory + mask};
    // Directories still to be read, each with its trailing backslash.
    std::vector<dos::Bytes> pending = {directory};
    while (!pending.empty()) {
        dos::Bytes base = std::move(pending.back());
        pending.pop_back();
        // The names of ordinary files come from the directory read alone; only the others are
        // looked up, so a directory costs one look-up of its own and its files none.
        std::unordered_map<dos::Bytes, int> files;
        for (dos::Bytes name = dos::findFirst(base + "*.*", 0); !name.empty();
             name = dos::findNext()) {
            ++files[name];
        }
        std::vector<dos::Bytes> names;
        std::unordered_map<dos::Bytes, int> seen;
        for (dos::Bytes name = dos::findFirst(base + "*.*", dos::attr::kDirectory); !name.empty();
             name = dos::findNext()) {
            ++seen[name];
            names.push_back(std::move(name));
        }
        for (const auto& name : names) {
            // Two entries may share a DOS name; only a name that is files alone is passed over.
            if (auto file = files.find(name); file != files.end() && file->second == seen[name]) {
                continue;
            }
            dos::Bytes path = base + name;
            if (dos::attributesOf(path) != dos::attr::kDirectory) continue;
            lines.push_back(path + '\\' + mask);
            pending.push_back(path + '\\');
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    try {
        // No error handler: a directory that cannot be read adds nothing, and the search that
        // reads the list meets any missing place itself.
        dos::start(argc, argv, dos::Presentation::Hidden);
        std::vector<dos::Bytes> lines = recursiveList(dos::commandTail());
        if (lines.empty()) status = 1;
        std::string out;
        for (const auto& line : lines) out += line + "\r\n";
        dos::writeStandardOutput(out);
        dos::finish();
    } catch (const dos::ProgramEnd& end) {
        dos::finish();
        status = end.status;
    }
    return status;
}
