#include "platform/files/archive_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files/host_io.h"

namespace dos::detail {

namespace {

// Debian's libarchive13 (libarchive13t64 from trixie on) ships this name.
constexpr const char* kLibraryName = "libarchive.so.13";

bool readable(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

// The library's path as the loader's cache names it, or "": a cache of glibc's format of 2.7 on
// (alone, or after the old format's table).
std::string fromCache(std::string_view name, const char* cacheFile) {
    const int fd = open(cacheFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    std::string cache;
    if (fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size < 64 * 1024 * 1024) {
        cache.resize(static_cast<std::size_t>(info.st_size));
        cache.resize(readAll(fd, cache.data(), cache.size()));
    }
    close(fd);
    constexpr std::string_view kMagic = "glibc-ld.so.cache1.1";
    constexpr std::size_t kHeader = 48;  // magic, count, strings' length, flags, extension, unused
    constexpr std::size_t kEntry = 24;   // flags, key, value, OS version, hardware capabilities
    const std::size_t start = cache.find(kMagic);
    if (start == std::string::npos || cache.size() - start < kHeader) return {};
    std::uint32_t count = 0;
    std::memcpy(&count, cache.data() + start + kMagic.size(), sizeof count);
    if (count > (cache.size() - start - kHeader) / kEntry) return {};
    // Offsets count from the format's header; a string runs to its NUL.
    auto text = [&](std::uint32_t offset) -> std::string_view {
        if (offset >= cache.size() - start) return {};
        const char* at = cache.data() + start + offset;
        return {at, strnlen(at, cache.size() - start - offset)};
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        std::uint32_t value = 0;
        const char* entry = cache.data() + start + kHeader + i * kEntry;
        std::memcpy(&key, entry + 4, sizeof key);
        std::memcpy(&value, entry + 8, sizeof value);
        if (text(key) != name) continue;
        const std::string path(text(value));
        if (!path.empty() && readable(path)) return path;
    }
    return {};
}

}  // namespace

std::string findLibrary(const char* name, const char* searchPath, const char* cacheFile) {
    // The loader's order: LD_LIBRARY_PATH, its cache, its default directories.
    if (searchPath != nullptr) {
        const std::string_view dirs = searchPath;
        for (std::size_t at = 0; at <= dirs.size();) {
            std::size_t end = dirs.find_first_of(":;", at);
            if (end == std::string_view::npos) end = dirs.size();
            if (end > at) {
                const std::string path = std::string(dirs.substr(at, end - at)) + "/" + name;
                if (readable(path)) return path;
            }
            at = end + 1;
        }
    }
    if (std::string path = fromCache(name, cacheFile); !path.empty()) return path;
    for (const char* dir : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64",
                            "/usr/lib64", "/lib", "/usr/lib"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (readable(path)) return path;
    }
    return {};
}

std::string archiveLibraryMissing() {
    if (!findLibrary(kLibraryName, std::getenv("LD_LIBRARY_PATH"), "/etc/ld.so.cache").empty()) {
        return {};
    }
    return std::string(kLibraryName) +
           ": cannot open shared object file: No such file or directory";
}

const ArchiveLibrary* archiveLibrary(std::string* why) {
    static std::string failure;
    static const ArchiveLibrary* loaded = []() -> const ArchiveLibrary* {
        void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* said = dlerror();
            failure = said != nullptr ? said : kLibraryName;
            return nullptr;
        }
        static ArchiveLibrary library;
        bool complete = true;
#define SIFTER_ARCHIVE_LOOKUP(name)                                           \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (library.name == nullptr && complete) {                                \
        complete = false;                                                     \
        failure = std::string(kLibraryName) + " lacks " #name;                \
    }
        SIFTER_ARCHIVE_FUNCTIONS(SIFTER_ARCHIVE_LOOKUP)
#undef SIFTER_ARCHIVE_LOOKUP
        return complete ? &library : nullptr;
    }();
    if (loaded == nullptr && why != nullptr) *why = failure;
    return loaded;
}

}  // namespace dos::detail
