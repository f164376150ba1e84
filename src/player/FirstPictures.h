// The pictures a story shows before it first stops, decoded on a thread of
// their own while the window is made and shows the title, so that the first
// page finds them in the picture cache instead of waiting for the decoder.
#pragma once
#include <string>
#include <thread>
#include <vector>

#include "present/PictureLoad.h"

// The picture files (folder + name) that the picture and person commands of
// the head of a scenario name before its first line that stops the run or
// leaves the order of lines (a wait, a choice, a jump, a flag test, the end).
// Only a guess for decoding ahead: names that are not plain ASCII are left
// to the player.
std::vector<std::string> FirstPictureFiles(const std::string& head, const std::string& folder);

class TFirstPictures {
public:
    TFirstPictures() = default;
    ~TFirstPictures();
    TFirstPictures(const TFirstPictures&) = delete;
    TFirstPictures& operator=(const TFirstPictures&) = delete;

    // Reads the head of the scenario file and decodes the JPEG files its
    // first lines show, on a thread of its own. Once only.
    void Start(const std::string& scenarioPath);
    // The scenario Start was given, as it was given; empty before.
    const std::string& ScenarioPath() const { return scenarioPath_; }
    // Waits for the thread and stores what it decoded in the cache, which
    // still checks every file against its stamp when it is asked for it.
    void HandOver(TPictureCache& cache);
    // After HandOver: a blank view made on the thread when it found pictures
    // to decode (the first page is composed on one), else a null one.
    QImage TakeBlankView() { return std::move(blankView_); }

private:
    std::thread thread_;
    std::string scenarioPath_;
    std::vector<TDecodedPicture> decoded_;
    QImage blankView_;
};
