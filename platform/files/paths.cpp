// Path text: host paths joined from a drive's root and the directories below it, the DOS form of a
// drive's current directory, and a DOS path split into directory and last name.
#include <string>
#include <vector>

#include "platform/files/drives.h"
#include "platform/text/dos_names.h"

namespace dos::detail {
namespace {

// The host path of the directories below root into path, with room for `more` bytes after it.
void joinHostInto(std::string& path, const std::string& root, const HostDirectories& dirs,
                  std::size_t more = 0) {
    // A '/' before the names, but none doubled after a root that ends in one; none after the last.
    const std::string& joined = dirs.joined();
    const bool rootSlash = !root.empty() && root.back() == '/';
    path.reserve(root.size() + joined.size() + more + 1);
    path.assign(root);
    if (joined.empty()) return;
    if (!rootSlash) path += '/';
    path.append(joined, 0, joined.size() - 1);
}

std::string joinHost(const std::string& root, const HostDirectories& dirs, std::size_t more = 0) {
    std::string path;
    joinHostInto(path, root, dirs, more);
    return path;
}

}  // namespace

std::string_view HostDirectories::back() const {
    if (joined_.empty()) return {};
    const std::size_t end = joined_.size() - 1;  // its '/'
    const std::size_t slash = end == 0 ? std::string::npos : joined_.rfind('/', end - 1);
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    return std::string_view(joined_).substr(from, end - from);
}

void HostDirectories::pop_back() {
    joined_.resize(joined_.size() - back().size() - 1);
}

void HostDirectories::assignNames(const std::vector<std::string>& names) {
    joined_.clear();
    for (const std::string& name : names) push_back(name);
}

std::vector<std::string> HostDirectories::names() const {
    std::vector<std::string> names;
    for (std::size_t from = 0; from < joined_.size();) {
        const std::size_t end = joined_.find('/', from);
        names.emplace_back(joined_, from, end - from);
        from = end + 1;
    }
    return names;
}

std::string Location::directoryPath() const {
    return joinHost(root, dirs);
}

void Location::directoryPathInto(std::string& path) const {
    joinHostInto(path, root, dirs);
}

std::string Location::hostPath() const {
    std::string path = joinHost(root, dirs, last.empty() ? 0 : lastHost.size() + 1);
    if (last.empty()) return path;
    if (path.back() != '/') path += '/';
    path += lastHost;
    return path;
}

Bytes directoryText(int drive) {
    Bytes text;
    text += static_cast<char>('A' + drive);
    text += ":\\";
    const auto& names = driveTable().drives[drive].current;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) text += '\\';
        text += dosName(names[k]);
    }
    return text;
}

}  // namespace dos::detail

namespace dos {

PathParts splitPath(const Bytes& path) {
    const std::size_t backslash = path.rfind('\\');
    if (backslash == Bytes::npos) return {Bytes(), path, false};
    return {path.substr(0, backslash), path.substr(backslash + 1), true};
}

Bytes directoryPrefix(const Bytes& directory) {
    Bytes prefix = directory;
    while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
    prefix += '\\';
    return prefix;
}

}  // namespace dos
