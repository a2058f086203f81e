// DOS names for host names: their code page 437 form, stand-ins for the bytes a DOS name
// cannot hold, the host spelling of a typed name, and wildcards.
#include "platform/text/dos_names.h"

#include "platform/text/cp437.h"

namespace dos::detail {
namespace {

bool globMatch(const Bytes& pattern, const Bytes& name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = Bytes::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != Bytes::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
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

bool wildcardMatch(const Bytes& upperPattern, const Bytes& upperName) {
    if (globMatch(upperPattern, upperName)) return true;
    // "NAME.*" also takes NAME without an extension, as "*.*" takes every name.
    std::size_t size = upperPattern.size();
    return size >= 2 && upperPattern.compare(size - 2, 2, ".*") == 0 &&
           upperName.find('.') == Bytes::npos &&
           globMatch(upperPattern.substr(0, size - 2), upperName);
}

std::pair<std::string, std::string> exactSpellings(const Bytes& name) {
    Bytes real = withoutStandIns(name);
    std::string spelled = hostSpelling(real);
    if (spelled == real) return {std::move(spelled), {}};
    return {std::move(spelled), std::move(real)};
}

}  // namespace dos::detail
