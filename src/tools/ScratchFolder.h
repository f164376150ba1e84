// A temporary program folder for the tools that run the player without a
// window (the headless player and the explorer): the recent list and the
// working copy of their readings go there, so the reader's own player is
// left as it was.
#pragma once
#include <QTemporaryDir>
#include <memory>
#include <string>

class TScratchFolder {
public:
    // Makes "qorix-<pid>-XXXXXX" in the temporary folder, first removing
    // the folders of that form whose process is gone: a tool killed before
    // it could clean up leaves one, and they would otherwise pile up.
    TScratchFolder();
    bool IsValid() const { return dir_->isValid(); }
    // The folder's path with a trailing "/".
    std::string Path() const { return dir_->path().toStdString() + "/"; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};
