// Makes an archive for the end-to-end tests with libarchive's writer:
//   make_archive OUT FORMAT FILTERS MEMBER...
// FORMAT as libarchive names it (zip, 7zip, pax, cpio, ar, iso9660; raw for one member alone),
// FILTERS a comma-separated list (gzip, bzip2, xz, zstd, ...) or "-" for none, each MEMBER
// NAME=HOSTFILE (an ordinary file of HOSTFILE's bytes), NAME/ (a directory) or NAME@TARGET (a
// symbolic link). With SECRET=PASSWORD among them, zip members are encrypted.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/archive_maker.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_archive OUT FORMAT FILTERS MEMBER...\n");
        return 2;
    }
    std::vector<std::string> filters;
    for (std::stringstream list(argv[3]); list.good();) {
        std::string filter;
        std::getline(list, filter, ',');
        if (!filter.empty() && filter != "-") filters.push_back(filter);
    }
    std::vector<sifter::test::ArchiveMember> members;
    std::string passphrase;
    for (int k = 4; k < argc; ++k) {
        const std::string member = argv[k];
        const std::size_t equals = member.find('=');
        const std::size_t at = member.find('@');
        if (member.rfind("SECRET=", 0) == 0) {
            passphrase = member.substr(7);
        } else if (equals != std::string::npos) {
            std::ifstream in(member.substr(equals + 1), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            members.push_back({member.substr(0, equals), bytes.str(), 'f'});
        } else if (at != std::string::npos) {
            members.push_back({member.substr(0, at), member.substr(at + 1), 'l'});
        } else if (!member.empty() && member.back() == '/') {
            members.push_back({member.substr(0, member.size() - 1), "", 'd'});
        }
    }
    const std::string archive = sifter::test::makeArchive(argv[2], filters, members, passphrase);
    if (archive.empty()) return 1;
    std::ofstream(argv[1], std::ios::binary) << archive;
    return 0;
}
