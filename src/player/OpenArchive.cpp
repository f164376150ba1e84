// Opening a story from the archive it came in: the archive is unpacked into
// the cache (src/persist/Archive.h), the reader chooses among its scenarios
// when it holds more than one, and the story plays from the cache while its
// save file and reading state belong to the archive.
#include <sys/stat.h>

#include "base/Paths.h"
#include "base/Sjis.h"
#include "persist/Archive.h"
#include "player/Player.h"

namespace {

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool IsOpenableFileName(const std::string& path) { return IsScenarioFileName(path) || IsArchiveFileName(path); }

bool TPlayer::OpenFromArchive()
{
    if (OpenArchiveMember()) return true;
    ScenarioPath = ScenarioOnScreen.empty() ? BaseName : ScenarioOnScreen;
    return false;
}

bool TPlayer::OpenArchiveMember()
{
    // Reading the story again (F5) opens the same file in the cache.
    if (!ArchiveMember.empty() && !ScenarioPath.empty() && CanonicalPath(ScenarioPath) == ArchiveCachedPath) return true;
    std::optional<TArchiveMember> member;
    const bool wholeArchive = IsArchiveFileName(ScenarioPath) && IsFile(ScenarioPath);
    if (!wholeArchive) {
        if (FileExists(ScenarioPath) || !(member = SplitArchiveMember(ScenarioPath))) {
            ArchiveMember.clear();
            ArchiveSaveFile.clear();
            ArchiveCachedPath.clear();
            return true;
        }
    }
    const std::string archive = CanonicalPath(wholeArchive ? ScenarioPath : member->Archive);
    const std::string cache = ArchiveCacheFolder.empty() ? DefaultArchiveCache() : ArchiveCacheFolder;
    TUnpacked unpacked;
    try {
        unpacked = UnpackArchive(archive, cache);
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    std::string chosen;
    if (wholeArchive) {
        const std::vector<std::string>& found = unpacked.Scenarios;
        if (found.empty()) {
            ShowError(DisplayName(ExtractFileName(archive)).toStdString() +
                      ": この書庫にはシナリオファイル（.snr、.txt）がありません");
            return false;
        }
        int i = 0;
        if (found.size() > 1) {
            i = stage_.ChooseFromList(DisplayName(ExtractFileName(archive)).toStdString() +
                                          " にはシナリオが複数あります。読むものを選んでください。",
                                      found);
            if (i < 0 || static_cast<size_t>(i) >= found.size()) return false;
        }
        chosen = found[static_cast<size_t>(i)];
    } else {
        chosen = member->Member;
    }
    const TArchiveMember named{archive, chosen};
    std::string save;
    try {
        save = ArchiveSavePath(named, ArchiveDataFolder.empty() ? DefaultArchiveData() : ArchiveDataFolder, SaveExt);
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
    // A name that is not in the archive goes on as a missing file would.
    ScenarioPath = unpacked.Folder + chosen;
    ArchiveMember = JoinArchiveMember(named);
    ArchiveSaveFile = save;
    ArchiveCachedPath = CanonicalPath(ScenarioPath);
    return true;
}
