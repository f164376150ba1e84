// File-name parts. "/" separates folders; the extension is the part from the
// last "." after the last "/", the dot included, or empty.
#pragma once
#include <string>

std::string ExtractFilePath(const std::string& path);   // folder with its trailing "/"
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string LowerAscii(std::string s);

// The path made absolute from the working folder; nothing else changes, so
// two spellings of one file stay two texts.
std::string AbsolutePath(const std::string& path);

// The one name of an existing file: absolute, without "." or ".." parts or
// links between folders, as the recent list keeps it. A path that cannot be
// resolved (gone, unreadable folders) is only made absolute.
std::string CanonicalPath(const std::string& path);

// Scenarios were written on Windows: in a name built from one, a "\" that is a
// character of its own separates folders as "/" does. The second byte of a
// two-byte Shift-JIS character (ソ is 83 5C) is never one.
//
// The extension of such a name: from the last "." of its last part.
std::string ScenarioFileExt(const std::string& name);

// Finds the file a scenario means: the name byte for byte first; when no such
// file exists, each missing part of the path converted from code page 932 to
// UTF-8, then a part matching it without regard to letter case. A part that is
// not found whole is split at its "\" separators and each piece found so.
// Returns the path unchanged when nothing matches, so the caller's error
// names it.
std::string ResolveScenarioFile(const std::string& path);

// A picture or music path that a bookmark stored, for a story now in folder:
// the stored path while ResolveScenarioFile finds it; otherwise folder
// followed by the longest tail of it that names a file there ("cg\bg.jpg",
// then "bg.jpg" for C:\GAME\cg\bg.jpg; a drive letter is no tail); otherwise
// the stored path, so the error still names what the bookmark holds. Mends
// bookmarks made on Windows, in a folder since moved, or under a relative path.
std::string RelocateStoredName(const std::string& stored, const std::string& folder);
