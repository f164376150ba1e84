// Makes an archive for the end-to-end tests from files on disk, with the
// writers the unit tests use (tests/common/ArchiveMaker.h).
//
//   make-archive KIND OUT NAME=FILE...
//
// KIND: lzh0, lzh1, lzh2 (stored, Shift-JIS names), zip (Shift-JIS names),
// zip-utf8 (UTF-8 names, marked), sfx-zip and sfx-lzh (a stub before a
// deflated ZIP or an LZH). NAME is the member's name in UTF-8, "/" between
// folders; it is written in the archive's own way.
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/Sjis.h"
#include "common/ArchiveMaker.h"

using namespace archive_maker;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: make-archive KIND OUT NAME=FILE...\n";
        return 2;
    }
    const std::string kind = argv[1];
    std::vector<LzhEntry> lzh;
    std::vector<ZipEntry> zip;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::cerr << "make-archive: NAME=FILE expected: " << arg << "\n";
            return 2;
        }
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::cerr << "make-archive: cannot read " << arg.substr(eq + 1) << "\n";
            return 2;
        }
        std::ostringstream data;
        data << in.rdbuf();
        const std::string utf8 = arg.substr(0, eq);
        const std::string sjis = Utf8ToSjis(utf8);
        if (kind == "lzh0" || kind == "sfx-lzh") {
            std::string name = sjis;
            for (char& c : name) if (c == '/') c = '\\';  // "/" is never a second byte
            lzh.push_back({name, "", data.str(), 0});
        } else if (kind == "lzh1" || kind == "lzh2") {
            const size_t slash = sjis.rfind('/');
            std::string folder = slash == std::string::npos ? "" : sjis.substr(0, slash + 1);
            for (char& c : folder) if (c == '/') c = '\xFF';
            lzh.push_back({sjis.substr(slash + 1), folder, data.str(), kind == "lzh1" ? 1 : 2});
        } else if (kind == "zip" || kind == "zip-utf8" || kind == "sfx-zip") {
            const bool utf = kind == "zip-utf8";
            zip.push_back({utf ? utf8 : sjis, data.str(), utf, kind == "sfx-zip"});
        } else {
            std::cerr << "make-archive: unknown kind " << kind << "\n";
            return 2;
        }
    }
    const std::string bytes = kind == "sfx-zip" ? SelfExtractingZip(zip)
                              : kind == "sfx-lzh" ? SelfExtractingLzh(lzh)
                              : lzh.empty()       ? Zip(zip)
                                                  : Lzh(lzh);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << bytes;
    return out ? 0 : 1;
}
