// The recent-file list file: read into the three recent entries at start-up,
// written back from them at shutdown.
#include "persist/RecentList.h"

#include "base/AtomicFile.h"

void TRecentList::Load(const std::string& path)
{
    if (!FileExists(path)) Lines.SaveToFile(path);
    const std::string bytes = ReadFileBytes(path);
    Lines.SetText(bytes);
    if (Lines.Count() < 5)
        for (int i = 0; i < 3; ++i) Lines.Add("");
    // Written back only when that changes its bytes (a list padded to its
    // lines, one whose lines end otherwise than in CR LF): a start that
    // changes nothing writes nothing, and waits for no disk. One that could
    // not be written back is still reported, as a write would report it.
    if (Lines.GetText() != bytes) Lines.SaveToFile(path);
    else CheckReplaceable(path);
    for (size_t n = 0; n < 3; ++n) Entries[n] = Lines.Get(static_cast<int>(n));
}

void TRecentList::Save(const std::string& path)
{
    // After a failed start-up load the list may be short; the entries still go
    // to their lines.
    while (Lines.Count() < 3) Lines.Add("");
    for (size_t n = 0; n < 3; ++n) Lines.Put(static_cast<int>(n), Entries[n]);
    Lines.SaveToFile(path);
}

void TRecentList::PutOnTop(const std::string& path)
{
    // The list file holds one path a line: a name with a line break in it
    // would come back as two entries and push a real one out. Such a story
    // still opens; it is only not remembered.
    if (path.find_first_of("\r\n") != std::string::npos) return;
    if (Entries[0] == path) return;
    if (Entries[1] != path) Entries[2] = Entries[1];
    Entries[1] = Entries[0];
    Entries[0] = path;
}
