// Code page 932 (Shift-JIS) at the edges: drawing, titles, messages, file names.
#pragma once
#include <QString>
#include <string>
#include <string_view>

// Converts Shift-JIS bytes to UTF-8. Bytes that are no character are stepped
// over one by one (shown as U+FFFD), so any input converts.
std::string SjisToUtf8(const std::string& bytes);
QString SjisToQString(const std::string& bytes);
// Converts UTF-8 text to Shift-JIS; characters without a code are dropped.
std::string Utf8ToSjis(const std::string& utf8);
// Converts UTF-8 text to Shift-JIS up to the first character that has no
// code, or that is no character; unconvertible is its byte offset, or npos
// when the whole text converted.
std::string Utf8ToSjisUpTo(std::string_view utf8, size_t& unconvertible);
std::string QStringToSjis(const QString& text);
// A path or name as the reader should see it: UTF-8 when it is valid UTF-8
// (names on this system), else converted from code page 932.
QString DisplayName(const std::string& bytes);
// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
// The characters of Shift-JIS text: a lead byte and the byte after it are
// one character, any other byte is one.
int SjisCharacterCount(std::string_view bytes);
