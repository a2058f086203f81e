/*
 * Turns a buffer of joined gzip members into plain bytes through libdeflate functions found at run
 * time. inflateGzip needs the process-wide function table first, then the calling thread's
 * decompressor; lacking either, it answers Other, just as for data that is no gzip. It then takes
 * one member per pass, moving the input and output positions on together.
 */
#include "platform/files/archive_inflate.h"

#include <dlfcn.h>

#include <memory>

namespace dos::detail {

namespace {

// Debian's libdeflate0 ships this name; its calls are declared here, so that building needs
// nothing of it.
constexpr const char* kLibraryName = "libdeflate.so.0";

struct Decompressor;
struct Library {
    Decompressor* (*alloc)() = nullptr;
    void (*release)(Decompressor*) = nullptr;
    // 0 success, 1 bad data, 2 short output, 3 insufficient space.
    int (*gzip)(Decompressor*, const void*, std::size_t, void*, std::size_t, std::size_t*,
                std::size_t*) = nullptr;
};
constexpr int kSuccess = 0;
constexpr int kInsufficientSpace = 3;

const Library* library() {
    // Set up once, by whichever thread calls first, and a failed load is remembered too, not tried
    // again.
    static const Library* loaded = []() -> const Library* {
        void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return nullptr;
        static Library calls;
        calls.alloc =
            reinterpret_cast<decltype(calls.alloc)>(dlsym(handle, "libdeflate_alloc_decompressor"));
        calls.release = reinterpret_cast<decltype(calls.release)>(
            dlsym(handle, "libdeflate_free_decompressor"));
        calls.gzip =
            reinterpret_cast<decltype(calls.gzip)>(dlsym(handle, "libdeflate_gzip_decompress_ex"));
        if (calls.alloc == nullptr || calls.release == nullptr || calls.gzip == nullptr) {
            return nullptr;
        }
        return &calls;
    }();
    return loaded;
}

// One decompressor for each thread, kept from file to file.
Decompressor* decompressor(const Library& calls) {
    struct Owned {
        Decompressor* d = nullptr;
        const Library* calls = nullptr;
        // Runs when the thread ends; a thread whose alloc failed has nothing to release.
        ~Owned() {
            if (d != nullptr) calls->release(d);
        }
    };
    thread_local Owned owned;
    if (owned.d == nullptr) {
        owned.d = calls.alloc();
        owned.calls = &calls;
    }
    return owned.d;
}

bool gzipHeader(const char* bytes, std::size_t size) {
    // The length is tested first, so a lone last byte is not read past.
    return size >= 2 && bytes[0] == '\x1F' && bytes[1] == '\x8B';
}

}  // namespace

Inflated inflateGzip(const char* bytes, std::size_t size, char* out, std::size_t most,
                     std::size_t* n) {
    *n = 0;
    const Library* calls = library();
    if (calls == nullptr || !gzipHeader(bytes, size)) return Inflated::Other;
    Decompressor* d = decompressor(*calls);
    if (d == nullptr) return Inflated::Other;
    // Members one after the other, as gzip writes them when files are joined.
    std::size_t at = 0;
    while (at < size) {
        if (!gzipHeader(bytes + at, size - at)) return Inflated::Other;
        std::size_t in = 0;
        std::size_t produced = 0;
        // Each member gets the room left: with most 100 and a first member of 60 bytes, the second
        // is written at out + 60 with room for 40.
        const int result =
            calls->gzip(d, bytes + at, size - at, out + *n, most - *n, &in, &produced);
        if (result == kInsufficientSpace) return Inflated::TooLarge;
        // A pass that consumed no input would repeat forever, so it ends the loop as well.
        if (result != kSuccess || in == 0) return Inflated::Other;
        at += in;
        *n += produced;
    }
    return Inflated::Whole;
}

}  // namespace dos::detail
