#include "platform/files/archive_library.h"

#include <dlfcn.h>

namespace dos::detail {

namespace {

// Debian's libarchive13 (libarchive13t64 from trixie on) ships this name.
constexpr const char* kLibraryName = "libarchive.so.13";

}  // namespace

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
