// Error types. Every error carries the text shown to the reader (UTF-8).
#pragma once
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    // Adds a line to the text, such as the place the error arose at.
    void AddLine(const std::string& line) { message_ += "\n" + line; }
    // Replaces the text, as when a detail of ours means nothing to the reader.
    void Reword(std::string message) { message_ = std::move(message); }

private:
    std::string message_;
};

// Reading outside a line list; the text names the index after kListIndexText.
class EListError : public Exception { using Exception::Exception; };
inline constexpr const char* kListIndexText = "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています";
// A text that is no integer.
class EConvertError : public Exception { using Exception::Exception; };
// A file that cannot be opened for reading.
class EFOpenError : public Exception { using Exception::Exception; };
// A file that cannot be created or written.
class EFCreateError : public Exception { using Exception::Exception; };
// The music device cannot open or play a file.
class EMCIDeviceError : public Exception { using Exception::Exception; };
// A JPEG that cannot be decoded.
class EJPEGException : public Exception { using Exception::Exception; };
// A picture file in a format we cannot read.
class EInvalidGraphic : public Exception { using Exception::Exception; };

// The reader-facing messages for file errors; the name is given as bytes and
// shown converted from code page 932 when it is not UTF-8.
[[noreturn]] void RaiseFileOpenError(const std::string& path);
// A file that cannot be written: the first line names it, the second says
// why in the reader's words, from the system's error number (errno when none
// is given; a number of 0 adds no second line).
[[noreturn]] void RaiseFileCreateError(const std::string& path);
[[noreturn]] void RaiseFileCreateError(const std::string& path, int error);
// The reader's words for why a write failed: a full disk, a read-only place,
// a missing permission, a name too long, ...
std::string WriteFailureReason(int error);
