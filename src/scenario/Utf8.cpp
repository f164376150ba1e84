/*
 * Recognises UTF-8 scenario bytes and converts them to code page 932 with the author's line of
 * each failing character. IsUtf8Scenario decides from the mark or from well-formed multi-byte
 * text; ScenarioBytesToCp932 strips the mark and the text from the first NUL before
 * Utf8LinesToCp932 converts. That converter either reports each unconvertible character to a sink
 * and goes on, or raises on the first one.
 */
#include "scenario/Utf8.h"

#include <algorithm>

#include "base/Sjis.h"

namespace {

size_t SequenceLength(unsigned char c)
{
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    // 0 for a byte that cannot start a sequence; callers treat it as one byte.
    return 0;
}

} // namespace

bool HasUtf8Bom(std::string_view bytes)
{
    return bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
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
    return multiByte && IsValidUtf8(text);
}

std::string ScenarioBytesToCp932(const std::string& bytes, const std::string& fileName)
{
    // Anything not read as UTF-8, pure ASCII included, comes back byte for byte.
    if (!IsUtf8Scenario(bytes)) return bytes;
    std::string_view text(bytes);
    if (HasUtf8Bom(text)) text.remove_prefix(3);
    return Utf8LinesToCp932(text.substr(0, text.find('\0')), 1, fileName);
}

int CountLineEnds(std::string_view text)
{
    int ends = 0;
    // A CR counts only when no LF follows it, so "a\r\nb\rc\n" has three ends.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ++ends;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++ends;
    }
    return ends;
}

std::string Utf8LinesToCp932(std::string_view text, int firstLine, const std::string& fileName,
                             const UnconvertibleSink& unconvertible)
{
    size_t at = 0;
    std::string out = Utf8ToSjisUpTo(text, at);
    int line = firstLine;
    // The loop treats at as the offset of the first character not converted, npos once all are;
    // without a sink it skips straight to raising.
    while (at != std::string_view::npos && unconvertible) {
        const size_t len = std::max<size_t>(1, SequenceLength(static_cast<unsigned char>(text[at])));
        // Line ends are counted only in the part before the failing character, and that part is
        // then cut from text, so line stays the absolute author's line across passes.
        line += CountLineEnds(text.substr(0, at));
        unconvertible(line, std::string(text.substr(at, std::min(len, text.size() - at))));
        out += "\x81\xAC";  // 〓, the mark for a character that cannot be set
        // Clipped so that a truncated sequence at the end cannot step past the text.
        text.remove_prefix(std::min(at + len, text.size()));
        out += Utf8ToSjisUpTo(text, at);
    }
    if (at == std::string_view::npos) return out;
    // A well-formed character that code page 932 has no code for.
    const size_t len = std::max<size_t>(1, SequenceLength(static_cast<unsigned char>(text[at])));
    const std::string character(text.substr(at, len));
    line += CountLineEnds(text.substr(0, at));
    throw EUnconvertibleChar("ファイル " + DisplayName(fileName).toStdString() + " の " + std::to_string(line) +
                                 " 行目の文字「" + character + "」は Shift-JIS で表せません",
                             line, character);
}
