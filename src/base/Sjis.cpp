/*
 * Wraps iconv for conversion between CP932 and UTF-8 in one Convert routine. On a byte it cannot
 * convert, Convert either writes a replacement and skips that byte, or stops and reports the
 * byte's offset. The public functions pick the direction and the replacement. Alongside are a
 * UTF-8 validator, which DisplayName uses to decide whether a name needs converting, and a
 * Shift-JIS character counter that works from lead bytes.
 */
#include "base/Sjis.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {

// Converts in; a byte that is no character, or a character with no code in
// the target, becomes replacement and the conversion steps over one byte.
// With stoppedAt given, it stops there instead and says where (else npos).
std::string Convert(const char* to, const char* from, std::string_view in, const char* replacement,
                    size_t* stoppedAt = nullptr)
{
    std::string out;
    if (stoppedAt) *stoppedAt = std::string_view::npos;
    if (in.empty()) return out;
    iconv_t cd = iconv_open(to, from);
    // When iconv_open fails, the input is returned as it is, unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    out.reserve(in.size() * 3 / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[4096];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        // iconv advances src and srcLeft itself; the output is collected through the fixed buffer
        // and appended after each call.
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, dst - buf);
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer filled; its contents were appended above, so the loop
            // simply calls again.
            if (errno == E2BIG) continue;
            if (stoppedAt) {
                *stoppedAt = static_cast<size_t>(src - in.data());
                break;
            }
            // EILSEQ or EINVAL (a lone lead byte at the end): step over one byte.
            out += replacement;
            ++src;
            --srcLeft;
            // The conversion state is reset after the skip, so the next byte starts cleanly.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    // This final call lets iconv write any closing output for its state before the descriptor is
    // closed.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, dst - buf);
    iconv_close(cd);
    return out;
}

} // namespace

std::string SjisToUtf8(const std::string& bytes)
{
    return Convert("UTF-8", "CP932", bytes, "\xEF\xBF\xBD");
}

QString SjisToQString(const std::string& bytes)
{
    return QString::fromUtf8(SjisToUtf8(bytes));
}

std::string Utf8ToSjis(const std::string& utf8)
{
    // With an empty replacement, each byte of a character with no CP932 code fails in turn and is
    // skipped, so the whole character is dropped.
    return Convert("CP932", "UTF-8", utf8, "");
}

std::string Utf8ToSjisUpTo(std::string_view utf8, size_t& unconvertible)
{
    return Convert("CP932", "UTF-8", utf8, "", &unconvertible);
}

std::string QStringToSjis(const QString& text)
{
    return Utf8ToSjis(text.toStdString());
}

bool IsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The sequence length comes from the lead byte: 0xE3 gives 3. The bytes 0x80 to 0xC1 and
        // 0xF5 and above give 0 and are rejected.
        const size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : (c & 0xF0) == 0xE0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        const auto c1 = len > 1 ? static_cast<unsigned char>(s[i + 1]) : 0;
        // These checks on the second byte catch forms that the lead-byte ranges above still let
        // through.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xF0 && c1 < 0x90)) return false;  // overlong
        if (c == 0xED && c1 >= 0xA0) return false;                               // surrogate
        if (c == 0xF4 && c1 >= 0x90) return false;                               // past U+10FFFF
        i += len;
    }
    return true;
}

QString DisplayName(const std::string& bytes)
{
    // Text that is valid UTF-8, including pure ASCII, is taken as it is; anything else is read as
    // CP932.
    if (IsValidUtf8(bytes)) return QString::fromStdString(bytes);
    return SjisToQString(bytes);
}

int SjisCharacterCount(std::string_view bytes)
{
    int count = 0;
    for (size_t i = 0; i < bytes.size(); ++i, ++count) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The byte after a lead byte is taken without checking it, and a lead byte at the very end
        // counts alone: "\x82\xA0a" counts 2.
        if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < bytes.size()) ++i;
    }
    return count;
}
