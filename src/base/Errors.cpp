/*
 * Turns failed file operations into exceptions for the reader: the first line names the file, and
 * for writes a second line explains the system's error number.
 */
#include "base/Errors.h"

#include <cerrno>
#include <cstring>

#include "base/Sjis.h"

void RaiseFileOpenError(const std::string& path)
{
    throw EFOpenError("ﾌｧｲﾙ " + DisplayName(path).toStdString() + " は開けません");
}

std::string WriteFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "ディスクに空きがありません。空きを作ってから、もう一度試してください。";
    case EROFS: return "書き込みのできない（読み取り専用の）場所にあります。";
    case EACCES:
    case EPERM: return "書き込む許可がありません。ファイルかフォルダの書き込み許可を確かめてください。";
    case ENAMETOOLONG: return "ファイルの名前が長すぎます。";
    case EISDIR: return "同じ名前のフォルダがあります。";
    case ENOENT:
    case ENOTDIR: return "ファイルを置くフォルダが見つかりません。";
    case EFBIG: return "ファイルが大きすぎます。";
    case EIO: return "ディスクの読み書きに失敗しました。";
    case EMLINK:
    case ELOOP: return "リンクが多すぎます。";
    // Error 0 gives an empty reason, so RaiseFileCreateError adds no second line; any unlisted
    // number falls back to the system's own text.
    case 0: return "";
    default: return std::string("理由: ") + std::strerror(error);
    }
}

void RaiseFileCreateError(const std::string& path)
{
    // Reads errno here, so it must run before anything else can change it.
    RaiseFileCreateError(path, errno);
}

void RaiseFileCreateError(const std::string& path, int error)
{
    EFCreateError e("ﾌｧｲﾙ " + DisplayName(path).toStdString() + " を作成できません");
    const std::string reason = WriteFailureReason(error);
    if (!reason.empty()) e.AddLine(reason);
    throw e;
}
