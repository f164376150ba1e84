// Writes small LZH and ZIP archives for tests, byte by byte as the formats
// lay them out, including the lies a hostile archive tells: names that lead
// out, links, sizes that differ from the data, data that grows a thousandfold.
// Files are stored (LZH -lh0-, ZIP method 0) or, for ZIP, deflated.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

namespace archive_maker {

inline void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// CRC-16 of LZH (polynomial 0xA001) and CRC-32 of ZIP.
inline unsigned Crc16(const std::string& data, unsigned crc = 0)
{
    for (unsigned char b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc & 0xFFFF;
}
inline uint32_t Crc32(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

struct LzhEntry {
    std::string Name;    // the bytes of the name (Shift-JIS); level 0 and 1 take "\" between folders
    std::string Folder;  // levels 1 and 2: the folder as an extended header, "\xFF" between parts
    std::string Data;
    int Level = 0;
    std::string Method = "-lh0-";
    int64_t OriginalSize = -1;  // the size the header gives; -1: the data's
};

inline std::string LzhHeaderBytes(const LzhEntry& e)
{
    const std::string& d = e.Data;
    const uint32_t original = e.OriginalSize < 0 ? static_cast<uint32_t>(d.size()) : static_cast<uint32_t>(e.OriginalSize);
    auto ext = [](int type, const std::string& body) {
        std::string x;
        Put16(x, static_cast<unsigned>(3 + body.size()));
        x += static_cast<char>(type);
        return x + body;
    };
    std::string h;
    if (e.Level == 0 || e.Level == 1) {
        std::string extras;
        if (e.Level == 1 && !e.Folder.empty()) extras = ext(2, e.Folder);
        std::string body = e.Method;
        Put32(body, static_cast<uint32_t>(d.size() + extras.size()));
        Put32(body, original);
        Put32(body, 0x5A210000);  // a DOS date and time of 2025
        body += static_cast<char>(0x20);
        body += static_cast<char>(e.Level);
        body += static_cast<char>(e.Name.size());
        body += e.Name;
        Put16(body, Crc16(d));
        if (e.Level == 1) {
            body += 'M';
            // the size of the first extended header after the base header
            Put16(body, extras.empty() ? 0 : static_cast<unsigned>(3 + e.Folder.size()));
        }
        h += static_cast<char>(body.size());
        unsigned sum = 0;
        for (unsigned char c : body) sum += c;
        h += static_cast<char>(sum & 0xFF);
        h += body;
        if (!extras.empty()) {
            h += extras.substr(2);  // its size was given in the base header
            Put16(h, 0);
        }
        return h;
    }
    // Level 2: the sizes of the extended headers chain from the base header.
    std::vector<std::string> exts = {ext(0, std::string(2, '\0')), ext(1, e.Name)};
    if (!e.Folder.empty()) exts.push_back(ext(2, e.Folder));
    std::string base = e.Method;
    Put32(base, static_cast<uint32_t>(d.size()));
    Put32(base, original);
    Put32(base, 1735689600);
    base += static_cast<char>(0x20);
    base += static_cast<char>(2);
    Put16(base, Crc16(d));
    base += 'U';
    std::string chain;
    for (const std::string& x : exts) chain += x;
    Put16(chain, 0);
    // Each extended header's own size field is the link: the first sits in
    // the base header, the rest before each next one.
    std::string linked;
    Put16(linked, static_cast<unsigned>(exts[0].size()));
    for (size_t i = 0; i < exts.size(); ++i) {
        linked += exts[i].substr(2);
        Put16(linked, i + 1 < exts.size() ? static_cast<unsigned>(exts[i + 1].size()) : 0);
    }
    const size_t total = 2 + base.size() + linked.size();
    h.clear();
    Put16(h, static_cast<unsigned>(total));
    h += base + linked;
    // The header's CRC is the common header's body, taken with it zero.
    const size_t crcAt = 2 + base.size() + 2 + 1;
    const unsigned crc = Crc16(h);
    h[crcAt] = static_cast<char>(crc & 0xFF);
    h[crcAt + 1] = static_cast<char>(crc >> 8);
    return h;
}

inline std::string Lzh(const std::vector<LzhEntry>& entries)
{
    std::string out;
    for (const LzhEntry& e : entries) out += LzhHeaderBytes(e) + e.Data;
    out += '\0';
    return out;
}

struct ZipEntry {
    std::string Name;  // bytes as stored
    std::string Data;  // the file's bytes; a link's target
    bool Utf8 = false;     // general purpose flag bit 11: the name is UTF-8
    bool Deflate = false;
    bool Link = false;     // a symbolic link, as Unix zip writes it
    int64_t Size = -1;     // the uncompressed size the headers give; -1: the data's
};

inline std::string Zip(const std::vector<ZipEntry>& entries, size_t offsetShift = 0)
{
    std::string out, central;
    for (const ZipEntry& e : entries) {
        std::string packed = e.Data;
        if (e.Deflate) {
            // qCompress gives a zlib stream behind a 4-byte length: the raw
            // deflate data lies between the 2-byte header and the 4-byte sum.
            const QByteArray z = qCompress(QByteArray::fromStdString(e.Data), 9);
            packed = z.mid(6, z.size() - 10).toStdString();
        }
        const uint32_t size = e.Size < 0 ? static_cast<uint32_t>(e.Data.size()) : static_cast<uint32_t>(e.Size);
        const unsigned flags = e.Utf8 ? 0x800 : 0;
        const unsigned method = e.Deflate ? 8 : 0;
        const uint32_t offset = static_cast<uint32_t>(out.size() + offsetShift);
        auto common = [&](std::string& s) {
            Put16(s, 20);
            Put16(s, flags);
            Put16(s, method);
            Put16(s, 0);
            Put16(s, 0x5A21);
            Put32(s, Crc32(e.Data));
            Put32(s, static_cast<uint32_t>(packed.size()));
            Put32(s, size);
            Put16(s, static_cast<unsigned>(e.Name.size()));
            Put16(s, 0);
        };
        Put32(out, 0x04034b50);
        common(out);
        out += e.Name + packed;
        Put32(central, 0x02014b50);
        Put16(central, e.Link ? 0x031E : 0x0014);  // made on Unix, for the mode below
        common(central);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, e.Link ? (0120777u << 16) : (0100644u << 16));
        Put32(central, offset);
        central += e.Name;
    }
    const uint32_t at = static_cast<uint32_t>(out.size() + offsetShift);
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(entries.size()));
    Put16(out, static_cast<unsigned>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, at);
    Put16(out, 0);
    return out;
}

// A stand-in for the program part of a self-extracting file: "MZ" and a body.
inline std::string ExeStub(size_t size = 16 * 1024)
{
    std::string s = "MZ";
    s += std::string(size - 2, '\x90');
    return s;
}

// A self-extracting ZIP: the stub, then the archive with its offsets counted
// from the start of the file, as the tools that make them write it.
inline std::string SelfExtractingZip(const std::vector<ZipEntry>& entries)
{
    const std::string stub = ExeStub();
    return stub + Zip(entries, stub.size());
}
inline std::string SelfExtractingLzh(const std::vector<LzhEntry>& entries) { return ExeStub() + Lzh(entries); }

} // namespace archive_maker
