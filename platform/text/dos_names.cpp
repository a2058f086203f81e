// DOS names for host names: their code page 437 form, stand-ins for the bytes a DOS name
// cannot hold, the host spelling of a typed name, and wildcards.
#include "platform/text/dos_names.h"

#include <algorithm>
#include <string_view>

#include "platform/text/cp437.h"

namespace dos::detail {
namespace {

// One part of a name (its name or its extension) against the same part of a pattern: "*" takes
// the rest of the part, whatever follows it there; "?" one character, or nothing once the part
// has ended (DOS pads a name with blanks, and "?" matches a blank).
bool partMatch(std::string_view pattern, std::string_view part) {
    std::size_t n = 0;
    for (char p : pattern) {
        if (p == '*') return true;
        if (n == part.size()) {
            if (p != '?') return false;
            continue;
        }
        if (p != '?' && p != part[n]) return false;
        ++n;
    }
    return n == part.size();
}

// A name and its extension: what follows the last dot; no dot, no extension.
std::pair<std::string_view, std::string_view> nameAndExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool needsStandIn(unsigned char c) {
    return c == '\\' || c == ':' || c == '*' || c == '?' || c == '\r' || c == '\n' || c == 0x1A ||
           c == static_cast<unsigned char>(kStandInMark);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Bytes dosName(const std::string& hostName) {
    // ASCII is the same in code page 437: only the stand-ins change such a name (most names).
    if (std::all_of(hostName.begin(), hostName.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return withStandIns(hostName);
    }
    Bytes out;
    out.reserve(hostName.size());
    const std::string_view rest(hostName);
    for (std::size_t i = 0; i < hostName.size();) {
        char32_t c;
        const std::size_t length = decodeUtf8(rest.substr(i), &c);
        if (length == 0) return withStandIns(hostName);
        int byte = unicodeToCp437(c);
        if (byte < 0) return withStandIns(hostName);
        out += static_cast<char>(byte);
        i += length;
    }
    return withStandIns(out);
}

Bytes withStandIns(const Bytes& name) {
    std::size_t k = 0;
    while (k < name.size() && !needsStandIn(static_cast<unsigned char>(name[k]))) ++k;
    if (k == name.size()) return name;
    static constexpr char kHex[] = "0123456789ABCDEF";
    Bytes out = name.substr(0, k);
    for (; k < name.size(); ++k) {
        const auto byte = static_cast<unsigned char>(name[k]);
        if (needsStandIn(byte)) {
            out += kStandInMark;
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += name[k];
        }
    }
    return out;
}

Bytes withoutStandIns(const Bytes& name) {
    if (name.find(kStandInMark) == Bytes::npos) return name;
    Bytes out;
    out.reserve(name.size());
    for (std::size_t k = 0; k < name.size();) {
        if (name[k] == kStandInMark && k + 2 < name.size() && hexValue(name[k + 1]) >= 0 &&
            hexValue(name[k + 2]) >= 0) {
            const int byte = hexValue(name[k + 1]) * 16 + hexValue(name[k + 2]);
            if (needsStandIn(static_cast<unsigned char>(byte))) {
                out += static_cast<char>(byte);
                k += 3;
                continue;
            }
        }
        out += name[k++];
    }
    return out;
}

std::string hostSpelling(const Bytes& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += cp437Utf8(byte);
        }
    }
    return out;
}

Bytes utf8ToCp437(const std::string& text) {
    Bytes out;
    out.reserve(text.size());
    const std::string_view rest(text);
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        const std::size_t length = decodeUtf8(rest.substr(i), &c);
        if (length == 0) {
            out += text[i++];
            continue;
        }
        int byte = unicodeToCp437(c);
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

bool hasWildcards(const Bytes& name) {
    return name.find_first_of("*?") != Bytes::npos;
}

bool wildcardMatch(std::string_view upperPattern, std::string_view upperName) {
    // "*" alone is every name, as "*.*" is; any other pattern without a dot names an empty
    // extension.
    if (matchesEveryName(upperPattern)) return true;
    const auto [patternName, patternExtension] = nameAndExtension(upperPattern);
    const auto [name, extension] = nameAndExtension(upperName);
    return partMatch(patternName, name) && partMatch(patternExtension, extension);
}

std::pair<std::string, std::string> exactSpellings(const Bytes& name) {
    Bytes real = withoutStandIns(name);
    std::string spelled = hostSpelling(real);
    if (spelled == real) return {std::move(spelled), {}};
    return {std::move(spelled), std::move(real)};
}

}  // namespace dos::detail
