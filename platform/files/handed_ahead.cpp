// What the files take of the read-ahead, through the one it installed at the program's start
// (HandedAhead): nothing of it is named here, so the calls run from the read-ahead down only.
#include "platform/files/handed_ahead.h"

namespace dos::detail {

namespace {

// Set once, before any worker starts; asked by the program's thread only.
HandedAhead* installed = nullptr;

}  // namespace

void installHandedAhead(HandedAhead* ahead) {
    installed = ahead;
}

std::uint64_t installedLook() {
    return installed != nullptr ? installed->installedLook() : 0;
}

std::optional<OpenedAhead> takeOpenedAhead(const std::string& hostPath) {
    if (installed == nullptr) return std::nullopt;
    return installed->takeOpened(hostPath);
}

std::optional<struct stat> statOpenedAhead(const std::string& hostPath) {
    if (installed == nullptr) return std::nullopt;
    return installed->statOpened(hostPath);
}

std::optional<struct stat> statListedAhead(const std::string& directory) {
    if (installed == nullptr) return std::nullopt;
    return installed->statListed(directory);
}

std::string expectedHost(const Bytes& path) {
    if (installed == nullptr) return {};
    return installed->expectedHost(path);
}

std::optional<ListedAhead> takeListedAhead(const std::string& directory) {
    if (installed == nullptr) return std::nullopt;
    return installed->takeListed(directory);
}

void notePassedBy() {
    if (installed != nullptr) installed->passedBy();
}

void noteWrittenFile(const struct stat& info) {
    if (installed != nullptr) installed->writtenFile(info);
}

}  // namespace dos::detail
