// Scenarios and texts written in UTF-8. They are recognised when opened and
// turned into the code page 932 bytes that everything after the reading
// (breaker, normaliser, save file, recent list, working copy) has always seen.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "base/Errors.h"

// A character of a UTF-8 scenario that code page 932 cannot write.
class EUnconvertibleChar : public Exception {
public:
    EUnconvertibleChar(std::string message, int line, std::string character)
        : Exception(std::move(message)), line_(line), character_(std::move(character)) {}
    int Line() const { return line_; }                           // 1-based, as the author counts
    const std::string& Character() const { return character_; }  // UTF-8

private:
    int line_;
    std::string character_;
};

// Starts with the byte-order mark EF BB BF.
bool HasUtf8Bom(std::string_view bytes);
// Read as UTF-8: a byte-order mark, or well-formed UTF-8 with at least one
// multi-byte sequence. Plain ASCII reads the same either way and stays as it is.
bool IsUtf8Scenario(std::string_view bytes);

// The bytes as the player reads them: a UTF-8 scenario without its mark,
// converted to code page 932; anything else unchanged, byte for byte. A
// character with no code page 932 form raises EUnconvertibleChar naming its
// line; fileName goes into the message.
std::string ScenarioBytesToCp932(const std::string& bytes, const std::string& fileName);

// Told of each character of a UTF-8 scenario that code page 932 cannot write:
// its author's line and the character (UTF-8). A reading given one goes on
// past such characters, with 〓 in their place, instead of raising
// EUnconvertibleChar (the checker reports each).
using UnconvertibleSink = std::function<void(int line, const std::string& character)>;

// Converts a run of whole lines of a UTF-8 scenario (no mark, no NUL) that
// begins on the author's line firstLine, raising EUnconvertibleChar as above
// unless unconvertible is given.
std::string Utf8LinesToCp932(std::string_view text, int firstLine, const std::string& fileName,
                             const UnconvertibleSink& unconvertible = {});
// The line ends in text: CR, LF and CR LF each end one line.
int CountLineEnds(std::string_view text);
