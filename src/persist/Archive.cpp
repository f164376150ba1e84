// Unpacking archives into the cache, with libarchive; see Archive.h.
#include "persist/Archive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>

#include "base/Paths.h"
#include "base/Sjis.h"

namespace {

// Turns raw path bytes into a QString through Qt's file-name decoding. B below does the reverse,
// for paths that come back from QDir and QDirIterator.
QString Q(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
std::string B(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Keeps the first 16 hex digits of the SHA-256 digest, which is 64 bits. The result names cache
// folders and fallback save folders.
std::string Hex16(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .left(16)
        .toStdString();
}

// The variable is used only when it holds an absolute path. Otherwise HOME plus fallback is used,
// and /tmp when HOME is empty too. For example, with XDG_CACHE_HOME unset and HOME=/home/u, the
// result is "/home/u/.cache" followed by below.
std::string UserFolder(const char* variable, const char* fallback, const char* below)
{
    std::string base;
    if (const char* v = std::getenv(variable); v && *v == '/') base = v;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + fallback;
    else base = "/tmp";
    return base + below;
}

// Tests for a Shift-JIS lead byte, the first byte of a two-byte character. The byte after it is a
// trail byte and may hold any value, including that of "\" or "/".
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A name as libarchive gave it through Latin-1: one character per byte of the
// archive. Back to those bytes; libarchive turned every "\" of an LZH name
// into "/", also the second byte of ソ or 表, which "/" never is in Shift-JIS.
std::string LatinToBytes(const std::string& utf8)
{
    // Latin-1 maps bytes 0 to 255 onto code points U+0000 to U+00FF, so the low eight bits of each
    // QChar give back the archive's byte.
    const QString s = QString::fromUtf8(utf8);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(s.size()));
    for (QChar c : s) bytes += static_cast<char>(c.unicode() & 0xFF);
    // After a lead byte, the next byte is its trail. A "/" there is turned back into "\", and ++i
    // skips the trail so it is never read as a lead. For example, 0x83 "/" becomes 0x83 "\".
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (IsLead(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) {
            if (bytes[i + 1] == '/') bytes[i + 1] = '\\';
            ++i;
        }
    }
    return bytes;
}

// The parts of a member's name, refused when it is absolute or leads out.
// "\" separates folders as "/" does (archives made on Windows); in a
// Shift-JIS name only where it is a character of its own.
std::vector<std::string> SafeParts(const std::string& name, bool sjis, const std::string& shown)
{
    // Builds the refusal error, which shows the readable name (shown) and not the raw bytes.
    auto out = [&] {
        return EArchiveError("書庫の中の名前が展開先のフォルダの外を指しています: " + shown + "\nこの書庫は開きません。");
    };
    // An empty name yields no parts, and Entry skips such a member.
    if (name.empty()) return {};
    // Rejects names that start at a root ("/x", "\x") or with a drive letter ("C:x").
    if (name[0] == '/' || name[0] == '\\') throw out();
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) throw out();
    std::vector<std::string> parts;
    std::string part;
    // Splits on both separators. A Shift-JIS pair is copied whole, so its trail byte is never
    // taken as "\". For example, "a\b//./c" gives a, b, "", ".", c.
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (sjis && IsLead(c) && i + 1 < name.size()) {
            part += name[i];
            part += name[++i];
            continue;
        }
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += name[i];
        }
    }
    parts.push_back(part);
    std::vector<std::string> kept;
    // Empty and "." parts are dropped, and any ".." refuses the whole name, even one like "a/../b"
    // that would stay inside. Kept parts are converted to UTF-8 for LZH names.
    for (std::string& p : parts) {
        if (p.empty() || p == ".") continue;
        if (p == "..") throw out();
        kept.push_back(sjis ? SjisToUtf8(p) : p);
    }
    return kept;
}

// Whether a link's target stays inside the folder, from the link's own place.
bool LinkStaysInside(const std::vector<std::string>& linkParts, const std::string& target)
{
    // Depth starts at the link's own folder: its parts minus its own name. Each ".." climbs one
    // level, and any other named part descends one. For example, link a/b/l starts at depth 2.
    // Target "../../x" goes 1, 0, then 1, so it stays inside. Target "../../../x" reaches -1, so
    // it leads out.
    if (target.empty() || target[0] == '/' || target[0] == '\\') return false;
    int depth = static_cast<int>(linkParts.size()) - 1;
    size_t start = 0;
    // Using start <= size also visits a final empty part, as in "x/". Once end equals size, start
    // becomes size+1 and the loop ends.
    while (start <= target.size()) {
        size_t end = target.find_first_of("/\\", start);
        if (end == std::string::npos) end = target.size();
        const std::string p = target.substr(start, end - start);
        if (p == "..") {
            if (--depth < 0) return false;
        } else if (!p.empty() && p != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

// libarchive reads names in the thread's character set: UTF-8 for this
// thread while an archive is read, whatever the program's locale.
class TUtf8Locale {
public:
    // uselocale changes only the calling thread's locale. If "C.UTF-8" cannot be made, nothing
    // changes and the destructor does nothing.
    TUtf8Locale() : mine_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        if (mine_) old_ = uselocale(mine_);
    }
    // Restores the thread's previous locale before freeing this one, because a locale still in use
    // by the thread must not be freed.
    ~TUtf8Locale()
    {
        if (mine_) {
            uselocale(old_);
            freelocale(mine_);
        }
    }
    // Copying is forbidden, since two copies would restore and free the same locale twice.
    TUtf8Locale(const TUtf8Locale&) = delete;
    TUtf8Locale& operator=(const TUtf8Locale&) = delete;

private:
    locale_t mine_;
    locale_t old_ = LC_GLOBAL_LOCALE;
};

// libarchive (and the compression libraries it brings) is loaded the first
// time an archive is opened: a story read from its folder never pays for it
// at start-up, in time or in memory.
struct TArchiveLibrary {
    // Each pointer takes its type from the declaration in archive.h, so a signature that does not
    // match the header cannot compile.
    decltype(&::archive_entry_filetype) archive_entry_filetype;
    decltype(&::archive_entry_hardlink) archive_entry_hardlink;
    decltype(&::archive_entry_pathname) archive_entry_pathname;
    decltype(&::archive_entry_pathname_utf8) archive_entry_pathname_utf8;
    decltype(&::archive_entry_size) archive_entry_size;
    decltype(&::archive_entry_size_is_set) archive_entry_size_is_set;
    decltype(&::archive_entry_symlink) archive_entry_symlink;
    decltype(&::archive_error_string) archive_error_string;
    decltype(&::archive_filter_bytes) archive_filter_bytes;
    decltype(&::archive_format) archive_format;
    decltype(&::archive_read_data) archive_read_data;
    decltype(&::archive_read_free) archive_read_free;
    decltype(&::archive_read_new) archive_read_new;
    decltype(&::archive_read_next_header) archive_read_next_header;
    decltype(&::archive_read_open_filename) archive_read_open_filename;
    decltype(&::archive_read_set_options) archive_read_set_options;
    decltype(&::archive_read_support_format_lha) archive_read_support_format_lha;
    decltype(&::archive_read_support_format_zip) archive_read_support_format_zip;
};

const TArchiveLibrary& Lib()
{
    // The static local runs the loader once, and the result is kept, whether it succeeded or
    // failed. A missing library is not looked for again. The handle is never closed, so the
    // pointers stay valid for the life of the process.
    static const TArchiveLibrary* const loaded = [] () -> const TArchiveLibrary* {
        void* handle = ::dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static TArchiveLibrary lib;
        bool complete = true;
        // A symbol that is missing leaves complete false. One missing function rejects the whole
        // library instead of leaving a null pointer to be called later.
        const auto Load = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
            complete = complete && fn;
        };
        Load(lib.archive_entry_filetype, "archive_entry_filetype");
        Load(lib.archive_entry_hardlink, "archive_entry_hardlink");
        Load(lib.archive_entry_pathname, "archive_entry_pathname");
        Load(lib.archive_entry_pathname_utf8, "archive_entry_pathname_utf8");
        Load(lib.archive_entry_size, "archive_entry_size");
        Load(lib.archive_entry_size_is_set, "archive_entry_size_is_set");
        Load(lib.archive_entry_symlink, "archive_entry_symlink");
        Load(lib.archive_error_string, "archive_error_string");
        Load(lib.archive_filter_bytes, "archive_filter_bytes");
        Load(lib.archive_format, "archive_format");
        Load(lib.archive_read_data, "archive_read_data");
        Load(lib.archive_read_free, "archive_read_free");
        Load(lib.archive_read_new, "archive_read_new");
        Load(lib.archive_read_next_header, "archive_read_next_header");
        Load(lib.archive_read_open_filename, "archive_read_open_filename");
        Load(lib.archive_read_set_options, "archive_read_set_options");
        Load(lib.archive_read_support_format_lha, "archive_read_support_format_lha");
        Load(lib.archive_read_support_format_zip, "archive_read_support_format_zip");
        return complete ? &lib : nullptr;
    }();
    // Throws on every call after a failed load, so each attempt to open an archive reports why.
    if (!loaded) throw EArchiveError("書庫を開くためのライブラリ libarchive.so.13 が見つかりません（libarchive13 を入れてください）");
    return *loaded;
}

// The deleter frees through the loaded library. unique_ptr calls it only for a non-null archive.
struct TArchiveCloser {
    void operator()(archive* a) const { Lib().archive_read_free(a); }
};
using TArchivePtr = std::unique_ptr<archive, TArchiveCloser>;

// Opens path as an LZH or ZIP archive; names come as UTF-8 (Latin-1 for LZH).
TArchivePtr OpenArchive(const std::string& path, const char* charset)
{
    // A null result from archive_read_new is reported as running out of memory.
    TArchivePtr a(Lib().archive_read_new());
    if (!a) throw std::bad_alloc();
    Lib().archive_read_support_format_lha(a.get());
    Lib().archive_read_support_format_zip(a.get());
    // The hdrcharset option tells libarchive which character set to read member names in.
    if (charset) Lib().archive_read_set_options(a.get(), (std::string("hdrcharset=") + charset).c_str());
    // 64 KiB is the block size libarchive reads the file in.
    if (Lib().archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        const char* why = Lib().archive_error_string(a.get());
        throw EArchiveError(DisplayName(path).toStdString() + ": 書庫として読めません" +
                            (why ? std::string("（") + why + "）" : std::string()));
    }
    return a;
}

// Which kind of archive path holds: true for LZH. A self-extracting file is
// judged by what libarchive finds inside it.
bool IsLzh(const std::string& path)
{
    // Opens the archive a second time just to learn its format. The first header has to be read
    // before archive_format says anything.
    TArchivePtr a = OpenArchive(path, "ISO-8859-1");
    archive_entry* e = nullptr;
    Lib().archive_read_next_header(a.get(), &e);  // the format is known once a header was looked for
    // The base mask removes variant bits, so every LHA variant counts as LZH.
    return (Lib().archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_LHA;
}

class TUnpacker {
public:
    TUnpacker(const std::string& archivePath, const std::string& into, const TUnpackLimits& limits)
        : archivePath_(archivePath), into_(into), limits_(limits)
    {
    }

    // The UTF-8 locale covers both opens and every name read. IsLzh's handle is freed when it
    // returns, before the real pass opens its own.
    void Run()
    {
        TUtf8Locale utf8;
        lzh_ = IsLzh(archivePath_);
        // LZH names are Shift-JIS; a byte for a character keeps them whole
        // for our own conversion. ZIP names are Shift-JIS unless the entry
        // is marked UTF-8, which libarchive honours over the option.
        TArchivePtr a = OpenArchive(archivePath_, lzh_ ? "ISO-8859-1" : "CP932");
        archive_entry* e = nullptr;
        uint64_t entries = 0;
        for (;;) {
            const int r = Lib().archive_read_next_header(a.get(), &e);
            if (r == ARCHIVE_EOF) break;
            // Values below ARCHIVE_WARN are failures. A warning lets the entry be unpacked.
            if (r < ARCHIVE_WARN) Fail(a.get(), "");
            // Entries are counted before they are handled, so entry number MostEntries+1 stops the
            // unpacking.
            if (++entries > limits_.MostEntries) throw EArchiveError(Prefix() + "ファイルが多すぎます。この書庫は開きません。");
            Entry(a.get(), e);
        }
    }

private:
    // The archive's file name shown to the reader, followed by ": ", which starts every error of
    // this unpacking.
    std::string Prefix() const { return DisplayName(ExtractFileName(archivePath_)).toStdString() + ": "; }

    [[noreturn]] void Fail(archive* a, const std::string& shown)
    {
        const char* why = Lib().archive_error_string(a);
        throw EArchiveError(Prefix() + "書庫を読めません" + (shown.empty() ? "" : "（" + shown + "）") +
                            (why ? std::string("\n") + why : std::string()));
    }

    // Prefers libarchive's UTF-8 name and falls back to the raw one. LZH names are turned back
    // into Shift-JIS bytes, and shown is their UTF-8 form for messages.
    void Entry(archive* a, archive_entry* e)
    {
        const char* raw = Lib().archive_entry_pathname_utf8(e);
        if (!raw) raw = Lib().archive_entry_pathname(e);
        const std::string name = raw ? (lzh_ ? LatinToBytes(raw) : std::string(raw)) : std::string();
        const std::string shown = lzh_ ? SjisToUtf8(name) : name;
        std::vector<std::string> parts;
        try {
            parts = SafeParts(name, lzh_, shown);
        } catch (EArchiveError& e) {
            e.Reword(Prefix() + e.Message());
            throw;
        }
        if (parts.empty()) return;
        const char* hardlink = Lib().archive_entry_hardlink(e);
        const mode_t type = Lib().archive_entry_filetype(e);
        // Links are checked but never created. A link that stays inside is skipped, and one that
        // leads out refuses the whole archive.
        if (hardlink || type == AE_IFLNK) {
            // Links are never made; one that points out of the folder says
            // the archive was made to harm.
            const char* t = hardlink ? hardlink : Lib().archive_entry_symlink(e);
            std::string target = t ? (lzh_ ? LatinToBytes(t) : std::string(t)) : std::string();
            // A hard link names a member from the top, a symbolic one from its own folder.
            const bool inside = hardlink ? LinkStaysInside({""}, target) : LinkStaysInside(parts, target);
            if (!inside)
                throw EArchiveError(Prefix() + "書庫の中のリンクが展開先のフォルダの外を指しています: " + shown +
                                    "\nこの書庫は開きません。");
            return;
        }
        std::string path = into_;
        // Creates each folder level in turn, so MakeFolder checks every level along the path. A
        // member's folders are made even when its parent folders had no entries of their own.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            path += parts[i];
            MakeFolder(path, shown);
            path += '/';
        }
        path += parts.back();
        if (type == AE_IFDIR) {
            MakeFolder(path, shown);
            return;
        }
        // Only regular files are written. Other types get their folders made and nothing more.
        if (type != AE_IFREG) return;  // devices, pipes: nothing a story needs
        WriteFile(a, e, path, shown);
    }

    void MakeFolder(const std::string& path, const std::string& shown)
    {
        // An existing path is accepted only when lstat shows a real folder. A link or a file
        // standing there makes the unpacking fail.
        if (mkdir(path.c_str(), 0755) == 0) return;
        struct stat st;
        if (errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
        throw EArchiveError(Prefix() + "展開できません: " + shown + "\n" + WriteFailureReason(errno));
    }

    void WriteFile(archive* a, archive_entry* e, const std::string& path, const std::string& shown)
    {
        // A declared size below zero is clamped to 0. The subtraction cannot underflow: with
        // MostBytes 100 MiB and 90 MiB written, a declared 20 MiB is over the remaining 10 MiB,
        // and the unpacking is refused before anything is written.
        const bool sized = Lib().archive_entry_size_is_set(e);
        const uint64_t declared = sized ? static_cast<uint64_t>(std::max<la_int64_t>(0, Lib().archive_entry_size(e))) : 0;
        if (sized && declared > limits_.MostBytes - std::min(limits_.MostBytes, written_)) TooLarge();
        // O_EXCL together with O_NOFOLLOW means the write never goes through a path that already
        // exists, including a symbolic link.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            // A later entry of the same name replaces the earlier, as in an
            // archive that was added to; never a folder.
            struct stat st;
            // Only a regular file is removed and created again. Otherwise errno is set back to
            // EEXIST, because lstat or unlink may have changed it, so the message reports that the
            // name is taken.
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0)
                fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            else
                errno = EEXIST;
        }
        if (fd < 0) throw EArchiveError(Prefix() + "展開できません: " + shown + "\n" + WriteFailureReason(errno));
        // Closes the descriptor on every way out of this function, including each throw.
        struct TFd {
            int fd;
            ~TFd() { close(fd); }
        } closer{fd};
        // got counts this entry, and written_ counts the whole archive. A stream longer than its
        // declared size is refused as soon as it passes it.
        uint64_t got = 0;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = Lib().archive_read_data(a, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                const char* why = Lib().archive_error_string(a);
                throw EArchiveError(Prefix() + "書庫の中のファイルを読めません: " + shown +
                                    "\n壊れているか、書庫に書かれた大きさと違います。この書庫は開きません。" +
                                    (why ? std::string("\n") + why : std::string()));
            }
            got += static_cast<uint64_t>(n);
            written_ += static_cast<uint64_t>(n);
            if (sized && got > declared) SizeLie(shown);
            if (written_ > limits_.MostBytes) TooLarge();
            // archive_filter_bytes with -1 gives the raw bytes read from the file so far. Clamping
            // it to at least 1 avoids dividing by zero.
            const uint64_t read = static_cast<uint64_t>(std::max<la_int64_t>(1, Lib().archive_filter_bytes(a, -1)));
            // The ratio is only checked past RatioFreeBytes, so small archives that compress well
            // still unpack. For example, 300 MB written from 2 MB read is a ratio of 150, which is
            // refused whenever MostRatio is below 150.
            if (written_ > limits_.RatioFreeBytes && written_ / read > limits_.MostRatio) TooLarge();
            // write may write less than it was asked to, so the loop goes on from done. A call cut
            // short by a signal (EINTR) is simply tried again.
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w = write(fd, buffer + done, static_cast<size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throw EArchiveError(Prefix() + "展開できません: " + shown + "\n" + WriteFailureReason(errno));
                }
                done += w;
            }
        }
        // Catches a member that ends before its declared size.
        if (sized && got != declared) SizeLie(shown);
    }

    [[noreturn]] void SizeLie(const std::string& shown)
    {
        throw EArchiveError(Prefix() + "書庫の中のファイルの大きさが、書庫に書かれた大きさと違います: " + shown +
                            "\nこの書庫は開きません。");
    }

    [[noreturn]] void TooLarge()
    {
        // Shifting by 20 gives whole MiB, so 1 GiB shows as 1024.
        throw EArchiveError(Prefix() + "展開すると大きくなりすぎる書庫です（" +
                            std::to_string(limits_.MostBytes >> 20) + " MB まで、または書庫の " +
                            std::to_string(limits_.MostRatio) + " 倍まで）。展開を止めました。");
    }

    std::string archivePath_;
    std::string into_;
    TUnpackLimits limits_;
    bool lzh_ = false;
    // Grows across every member of one archive, and is checked both against MostBytes and as a
    // ratio.
    uint64_t written_ = 0;
};

uint64_t FolderBytes(const QString& folder)
{
    uint64_t total = 0;
    // Adds up regular files, hidden ones included, through all subfolders. Symbolic links are not
    // counted.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += static_cast<uint64_t>(it.fileInfo().size());
    }
    return total;
}

bool NamesIn(const QByteArray& text, const std::string& utf8Name)
{
    // Searches for the name as UTF-8 first, then as Shift-JIS bytes. The second search is skipped
    // when the conversion fails or changes nothing, as for a plain ASCII name.
    if (text.contains(QByteArray::fromStdString(utf8Name))) return true;
    const std::string sjis = Utf8ToSjis(utf8Name);
    return !sjis.empty() && sjis != utf8Name && text.contains(QByteArray::fromStdString(sjis));
}

} // namespace

bool IsArchiveFileName(const std::string& path)
{
    // The extension is compared in lower case. ".exe" counts as an archive so that self-extracting
    // files are let through to IsLzh.
    const std::string ext = LowerAscii(ExtractFileExt(path));
    return ext == ".lzh" || ext == ".lha" || ext == ".zip" || ext == ".exe";
}

std::optional<TArchiveMember> SplitArchiveMember(const std::string& path)
{
    // Tries each "/" from index 1, skipping a leading root. The first prefix that is an existing
    // regular file with an archive extension splits the path. For example, "/x/a.zip/s/t.snr"
    // tries "/x", then "/x/a.zip", and gives member "s/t.snr".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string head = path.substr(0, slash);
        struct stat st;
        if (!IsArchiveFileName(head) || stat(head.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        std::string rest = path.substr(slash + 1);
        // A path that ends right after the archive, as in "/x/a.zip/", names no member.
        if (rest.empty()) return std::nullopt;
        return TArchiveMember{head, rest};
    }
    return std::nullopt;
}

std::string JoinArchiveMember(const TArchiveMember& m) { return m.Archive + "/" + m.Member; }

// Splits with both separators and applies the same refusals as archive names, without any
// Shift-JIS handling.
std::vector<std::string> MemberParts(const std::string& member) { return SafeParts(member, false, member); }

std::string DefaultArchiveCache() { return UserFolder("XDG_CACHE_HOME", "/.cache", "/qorix/archives/"); }
std::string DefaultArchiveData() { return UserFolder("XDG_DATA_HOME", "/.local/share", "/qorix/archives/"); }

TUnpacked UnpackArchive(const std::string& archivePath, const std::string& cacheRoot, const TUnpackLimits& limits)
{
    const std::string path = CanonicalPath(archivePath);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) RaiseFileOpenError(archivePath);
    // Fields are joined with NUL bytes: canonical path, size, modification time down to
    // nanoseconds, and inode. An archive that is replaced or changed gets a new key, and so a
    // fresh folder.
    const std::string identity = path + '\0' + std::to_string(st.st_size) + '\0' + std::to_string(st.st_mtim.tv_sec) +
                                 '.' + std::to_string(st.st_mtim.tv_nsec) + '\0' + std::to_string(st.st_ino);
    const std::string key = Hex16(identity);
    TUnpacked result;
    result.Folder = cacheRoot + key + "/";
    if (!QDir().mkpath(Q(cacheRoot))) RaiseFileCreateError(cacheRoot);
    struct stat done;
    if (lstat((cacheRoot + key).c_str(), &done) == 0 && S_ISDIR(done.st_mode)) {
        // Unpacked before: its last use is now, for the cache's bound.
        utimensat(AT_FDCWD, (cacheRoot + key).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
        result.Reused = true;
    } else {
        // Unpacked aside and put in place whole, so a folder under its key
        // is always a complete one.
        std::string part = cacheRoot + ".part-" + key + "-XXXXXX";
        // The mkdtemp folder sits next to the cache folders, so rename moves it within one file
        // system. A failed unpacking removes it before the error goes on.
        if (!mkdtemp(part.data())) RaiseFileCreateError(cacheRoot);
        try {
            TUnpacker(path, part + "/", limits).Run();
        } catch (...) {
            QDir(Q(part)).removeRecursively();
            throw;
        }
        // rename fails when a non-empty folder already holds the key. The unpacking is then thrown
        // away, and only a key that is missing entirely is an error.
        if (rename(part.c_str(), (cacheRoot + key).c_str()) != 0) {
            // Another player put the same archive in place meanwhile.
            QDir(Q(part)).removeRecursively();
            if (lstat((cacheRoot + key).c_str(), &done) != 0) RaiseFileCreateError(cacheRoot + key);
        }
        // Runs only after a fresh unpacking, and always spares the folder just made.
        BoundArchiveCache(cacheRoot, kMostArchiveCacheBytes, result.Folder);
    }
    // The scenarios are listed again even when the folder was reused.
    result.Scenarios = ScenariosIn(result.Folder);
    return result;
}

std::vector<std::string> ScenariosIn(const std::string& folder)
{
    struct TFound {
        std::string Path;  // relative, UTF-8
        int Depth;
        bool Text;
        bool Named = false;   // another text names it
        bool ReadMe = false;  // a text that names another scenario
    };
    std::vector<TFound> found;
    const QString root = Q(folder);
    // Collects ".snr" and ".txt" files, in any case of extension. Depth is the number of "/" in
    // the relative path.
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const std::string ext = LowerAscii(ExtractFileExt(B(file)));
        if (ext != ".snr" && ext != ".txt") continue;
        const std::string rel = B(QDir(root).relativeFilePath(file));
        found.push_back({rel, static_cast<int>(std::count(rel.begin(), rel.end(), '/')), ext == ".txt"});
    }
    for (TFound& text : found) {
        if (!text.Text) continue;
        QFile f(root + QLatin1Char('/') + Q(text.Path));
        // Texts over 256 KiB, and texts that cannot be opened, are not searched for names.
        if (f.size() > 256 * 1024 || !f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        for (TFound& other : found) {
            if (&other == &text) continue;
            if (NamesIn(bytes, ExtractFileName(other.Path))) {
                other.Named = true;
                text.ReadMe = true;
            }
        }
    }
    // Tuples sort false before true. So texts that name others go last, named files come first,
    // then shallower files, ".snr" before ".txt", then path. For example, when readme.txt names
    // main.snr, main.snr comes before an unnamed sub/x.snr, and readme.txt comes after both.
    std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
        return std::make_tuple(a.ReadMe, !a.Named, a.Depth, a.Text, a.Path) <
               std::make_tuple(b.ReadMe, !b.Named, b.Depth, b.Text, b.Path);
    });
    std::vector<std::string> paths;
    for (const TFound& f : found) paths.push_back(f.Path);
    return paths;
}

void BoundArchiveCache(const std::string& cacheRoot, uint64_t mostBytes, const std::string& keep)
{
    struct TFolder {
        QString Path;
        qint64 Used;
        uint64_t Bytes;
    };
    std::vector<TFolder> folders;
    uint64_t total = 0;
    const QDir root(Q(cacheRoot));
    const QString kept = QFileInfo(Q(keep)).absoluteFilePath();
    // Hidden folders are included so that ".part-" folders are seen. Links to folders are neither
    // followed nor counted.
    for (const QFileInfo& f : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        // An unpacking a killed player left behind, an hour old.
        if (f.fileName().startsWith(QLatin1String(".part-"))) {
            // A ".part-" folder is never counted toward the total. It is removed only when it is
            // over an hour old, so an unpacking still under way is left alone.
            if (f.lastModified().secsTo(QDateTime::currentDateTime()) > 3600) QDir(f.absoluteFilePath()).removeRecursively();
            continue;
        }
        const uint64_t bytes = FolderBytes(f.absoluteFilePath());
        total += bytes;
        folders.push_back({f.absoluteFilePath(), f.lastModified().toMSecsSinceEpoch(), bytes});
    }
    // Oldest modification first. Reuse in UnpackArchive pushes a folder's time forward.
    std::sort(folders.begin(), folders.end(), [](const TFolder& a, const TFolder& b) { return a.Used < b.Used; });
    for (const TFolder& f : folders) {
        if (total <= mostBytes) break;
        // keep ends in "/", so both forms are compared.
        if (f.Path == kept || f.Path + QLatin1Char('/') == kept) continue;
        // The total drops only when a removal succeeds. A folder that cannot be removed keeps
        // counting, and newer folders may be removed in its place.
        if (QDir(f.Path).removeRecursively()) total -= f.Bytes;
    }
}

std::string ArchiveSavePath(const TArchiveMember& m, const std::string& dataRoot, const std::string& ext)
{
    const std::string archive = CanonicalPath(m.Archive);
    const std::string folder = ExtractFilePath(archive);
    std::string saves = archive + ".saves/";
    // Saves go next to the archive, in "<archive>.saves/", when the archive's folder is writable
    // and the saves folder can be made and written. Otherwise they go under dataRoot, in a folder
    // named by the path's hash plus the archive's name.
    if (access(folder.c_str(), W_OK) != 0 || !QDir().mkpath(Q(saves)) || access(saves.c_str(), W_OK) != 0)
        saves = dataRoot + Hex16(archive) + "-" + ExtractFileName(archive) + ".saves/";
    std::string path = saves;
    const std::vector<std::string> parts = MemberParts(m.Member);
    // Mirrors the member's folders, so for member "s/t.snr" the file goes in "<archive>.saves/s/".
    // Its extension is then changed to ext, and an empty member falls back to "scenario".
    for (size_t i = 0; i + 1 < parts.size(); ++i) path += parts[i] + "/";
    QDir().mkpath(Q(path));
    return ChangeFileExt(path + (parts.empty() ? std::string("scenario") : parts.back()), ext);
}
