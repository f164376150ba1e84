/*
 * Maps a tool argument to the files to read. A regular file that is not an archive, or a name that
 * splits into no archive member, passes through unchanged. An archive is unpacked into the default
 * cache and yields its scenarios, and a member name yields that member inside the unpacked folder.
 * Unpacking errors come back as one entry that holds the message.
 */
#include "tools/ArchiveFiles.h"

#include <sys/stat.h>

#include <optional>

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "persist/Archive.h"

std::vector<TToolFile> ToolFiles(const std::string& argument, bool every)
{
    struct stat st;
    const bool file = stat(argument.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    std::optional<TArchiveMember> member;
    // A regular file is judged by its name alone; anything else is parsed as an archive and
    // member, and that parse also fills member.
    if (file ? !IsArchiveFileName(argument) : !(member = SplitArchiveMember(argument))) return {{argument, argument, ""}};
    try {
        const TUnpacked u = UnpackArchive(file ? argument : member->Archive, DefaultArchiveCache());
        if (member) {
            MemberParts(member->Member);  // only names inside the archive's folder
            return {{argument, u.Folder + member->Member, ""}};
        }
        if (u.Scenarios.empty())
            return {{argument, "", DisplayName(ExtractFileName(argument)).toStdString() +
                                       ": この書庫にはシナリオファイル（.snr、.txt）がありません"}};
        std::vector<TToolFile> files;
        for (const std::string& s : u.Scenarios) {
            files.push_back({argument + "/" + s, u.Folder + s, ""});
            if (!every) break;
        }
        return files;
    } catch (const Exception& e) {
        return {{argument, "", e.Message()}};
    }
}
