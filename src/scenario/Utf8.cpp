#include "scenario/Utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "base/Sjis.h"

namespace {

size_t SequenceLength(unsigned char c)
{
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// The author's line of a byte: CR, LF and CR LF each end one line.
int LineOf(std::string_view text, size_t position)
{
    int line = 1;
    for (size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++line;
    }
    return line;
}

} // namespace

bool HasUtf8Bom(std::string_view bytes)
{
    return bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

bool IsStrictUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = SequenceLength(c);
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (len == 3) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            if (c == 0xE0 && c1 < 0xA0) return false;   // overlong
            if (c == 0xED && c1 >= 0xA0) return false;  // surrogate
        } else if (len == 4) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            if (c == 0xF0 && c1 < 0x90) return false;   // overlong
            if (c == 0xF4 && c1 >= 0x90) return false;  // past U+10FFFF
        }
        i += len;
    }
    return true;
}

bool IsUtf8Scenario(std::string_view bytes)
{
    if (HasUtf8Bom(bytes)) return true;
    // The reading stops at a NUL; what follows it does not decide.
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    bool multiByte = false;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            multiByte = true;
            break;
        }
    return multiByte && IsStrictUtf8(text);
}

std::string ScenarioBytesToCp932(const std::string& bytes, const std::string& fileName)
{
    if (!IsUtf8Scenario(bytes)) return bytes;
    std::string_view text(bytes);
    if (HasUtf8Bom(text)) text.remove_prefix(3);
    text = text.substr(0, text.find('\0'));

    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception("UTF-8 から Shift-JIS への変換が使えません");
    std::string out;
    out.reserve(text.size());
    char* src = const_cast<char*>(text.data());
    size_t left = text.size();
    char buf[4096];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // A well-formed character that code page 932 has no code for.
        const size_t at = static_cast<size_t>(src - text.data());
        const size_t len = std::max<size_t>(1, SequenceLength(static_cast<unsigned char>(text[at])));
        const std::string character(text.substr(at, len));
        const int line = LineOf(text, at);
        iconv_close(cd);
        throw EUnconvertibleChar("ファイル " + DisplayName(fileName).toStdString() + " の " + std::to_string(line) +
                                     " 行目の文字「" + character + "」は Shift-JIS で表せません",
                                 line, character);
    }
    iconv_close(cd);
    return out;
}
