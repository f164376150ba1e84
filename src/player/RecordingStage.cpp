/*
 * Turns the player's state into plain transcript lines for a stage with no window. Frames are
 * written by their layers and tint, or by a transition step's own text. Text visibility and pages
 * are written only when they differ from the ones last written. Each box, question, list, wait,
 * music start and stop, and sound becomes its own line. Questions and waits go on to the given
 * dialogs and sleeper, and the answer is recorded once it comes back. Until Attach is called,
 * frames, text and pages are skipped.
 */
#include "player/RecordingStage.h"

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "player/Player.h"
#include "present/MusicPlayer.h"

namespace {

// The screen's fade level and then its colour, as the tint entry that closes every layers line.
std::string Level(const TPlayer& s)
{
    return "tint " + std::to_string(s.Screen.FadeLevel) + " " + s.Screen.FadeColor;
}

} // namespace

std::string TRecordingStage::Short(const std::string& name) const
{
    const std::string& folder = state_ ? state_->ScenarioFolder : std::string();
    // The scenario folder is cut from the front, so a transcript does not depend on where the
    // scenario lies. A name outside the folder is only converted from Shift-JIS to UTF-8.
    if (!folder.empty() && name.compare(0, folder.size(), folder) == 0) return SjisToUtf8(name.substr(folder.size()));
    return SjisToUtf8(name);
}

std::string TRecordingStage::Layers() const
{
    const TPlayer& s = *state_;
    std::string out = "back " + Short(s.Screen.BackPicName);
    // Only slots 1 to 4 are read. Each slot's position text follows its number with no space.
    for (size_t slot = 1; slot <= 4; ++slot)
        if (s.Screen.PersonPicName[slot] != "nothing")
            out += ", person " + std::to_string(slot) + s.Screen.PersonPos[slot] + " " + Short(s.Screen.PersonPicName[slot]);
    if (s.Screen.SubPicName != "nothing") out += ", sub " + Short(s.Screen.SubPicName);
    return out + ", " + Level(s);
}

void TRecordingStage::PaintFrame(const std::string& step)
{
    if (!state_) return;
    // A frame drawn again unchanged (a pan step's second repaint, the
    // repaints around a pause) is nothing new to the reader; a composition
    // is, even of the picture shown before.
    const qint64 key = state_->Screen.Gamen.cacheKey();
    // The composition counter makes a recomposition onto a picture with the same cache key count
    // as a new frame.
    const long long composition = state_->Screen.Compositions;
    if (key == lastFrame_ && step == lastStep_ && composition == lastComposition_) return;
    lastFrame_ = key;
    lastStep_ = step;
    lastComposition_ = composition;
    // An empty step means a plain repaint, described by its layers.
    Transcript.push_back("frame " + (step.empty() ? Layers() : step));
}

void TRecordingStage::PaintText()
{
    if (!state_) return;
    const bool shown = state_->Screen.TextShown && !state_->Reading.TextHidden;
    // Only a change is written. textShown_ starts true, so the first line written is ever "text
    // hidden".
    if (shown == textShown_) return;
    textShown_ = shown;
    Transcript.push_back(shown ? "text shown" : "text hidden");
}

void TRecordingStage::RecordPage()
{
    if (!state_) return;
    const TPlayer& s = *state_;
    std::vector<std::string> page;
    const TView v = s.View();
    for (const TLabelState& line : v.Lines)
        if (!line.Caption.empty()) page.push_back("| " + SjisToUtf8(line.Caption));
    // A speaker caption made only of spaces is left out.
    if (v.Speaker.Visible && !v.Speaker.Caption.empty() && v.Speaker.Caption.find_first_not_of(' ') != std::string::npos)
        page.push_back("speaker " + SjisToUtf8(v.Speaker.Caption));
    // Answer A's visibility stands for the whole set. A and B are always written together, and C
    // only when it is visible.
    if (v.Answers[0].Visible) {
        std::string answers =
            "answers A " + SjisToUtf8(v.Answers[0].Caption) + " / B " + SjisToUtf8(v.Answers[1].Caption);
        if (v.Answers[2].Visible) answers += " / C " + SjisToUtf8(v.Answers[2].Caption);
        page.push_back(answers);
    }
    if (s.PrevShown) page.push_back("(the previous page)");
    if (s.Reading.HistoryShown >= 0)
        page.push_back("(history page " + std::to_string(s.Reading.HistoryShown + 1) + " of " +
                       std::to_string(s.Reading.History.size()) + ")");
    if (v.HistoryAnswer.Visible) page.push_back("(" + SjisToUtf8(v.HistoryAnswer.Caption) + ")");
    // Hidden text replaces everything gathered above with this one line.
    if (s.Reading.TextHidden) page = {"(the picture alone)"};
    // A page the reader already saw as it is is not written again.
    if (page == lastPage_) return;
    if (page.empty()) page.push_back("(empty page)");
    lastPage_ = page;
    Transcript.insert(Transcript.end(), page.begin(), page.end());
}

void TRecordingStage::SetTitle(const std::string& sjis)
{
    Title = sjis;
}

void TRecordingStage::Sleep(int milliseconds)
{
    Transcript.push_back("wait " + std::to_string(milliseconds));
    sleeper_.Sleep(milliseconds);
}

void TRecordingStage::SleepStep(int step, int milliseconds)
{
    Transcript.push_back("wait " + std::to_string(step));
    sleeper_.SleepStep(step, milliseconds);
}

void TRecordingStage::ShowMessage(const std::string& utf8)
{
    Transcript.push_back("box " + utf8);
    dialogs_.ShowMessage(QString::fromStdString(utf8));
}

bool TRecordingStage::AskYesNo(const std::string& utf8)
{
    const bool yes = dialogs_.AskYesNo(QString::fromStdString(utf8));
    // The answer is written after the dialog returns, so the line holds the question with " yes"
    // or " no".
    Transcript.push_back("ask " + utf8 + (yes ? " yes" : " no"));
    return yes;
}

int TRecordingStage::AskChoice(const std::string& utf8, const std::vector<std::string>& captions)
{
    QStringList list;
    for (const std::string& c : captions) list << QString::fromStdString(c);
    const int chosen = dialogs_.AskChoice(QString::fromStdString(utf8), list);
    const std::string answer =
        chosen >= 0 && static_cast<size_t>(chosen) < captions.size() ? captions[static_cast<size_t>(chosen)] : "-";
    Transcript.push_back("ask " + utf8 + " " + answer);
    return chosen;
}

int TRecordingStage::ChooseFromList(const std::string& utf8, const std::vector<std::string>& items)
{
    QStringList list;
    for (const std::string& c : items) list << QString::fromStdString(c);
    const int chosen = dialogs_.ChooseFromList(QString::fromStdString(utf8), list);
    const std::string answer =
        chosen >= 0 && static_cast<size_t>(chosen) < items.size() ? items[static_cast<size_t>(chosen)] : "-";
    Transcript.push_back("list " + utf8 + " " + answer);
    return chosen;
}

std::optional<std::string> TRecordingStage::ChooseScenarioFile()
{
    return dialogs_.ChooseScenarioFile();
}

void TRecordingStage::ShowAbout()
{
    Transcript.push_back("version box");
    dialogs_.ShowAbout();
}

void TRecordingStage::RequestClose()
{
    // The close is only recorded; nothing is closed here.
    Transcript.push_back("close");
}

void TRecordingMusic::Open()
{
    // Only a file the real player could open opens, with its message.
    mode_ = TMPModes::mpNotReady;
    CheckMusicFile(ResolveScenarioFile(name_));
    if (Decoder) {
        Decoder->SetFileName(name_);
        // The decoder is opened and closed at once, only so that a file it cannot decode fails
        // here.
        Decoder->Open();
        Decoder->Close();
    }
    mode_ = TMPModes::mpStopped;
}

void TRecordingMusic::Play()
{
    if (mode_ == TMPModes::mpNotReady) return;
    // Only the switch into playing writes a line, so repeated Play calls give one music line.
    if (mode_ != TMPModes::mpPlaying) stage_.Note("music " + SjisToUtf8(ExtractFileName(name_)));
    mode_ = TMPModes::mpPlaying;
}

void TRecordingMusic::Stop()
{
    // A Stop while not playing writes nothing.
    if (mode_ == TMPModes::mpPlaying) stage_.Note("music stops");
    mode_ = TMPModes::mpStopped;
}

void TRecordingSound::PlayOnce(const std::string& path)
{
    // Every call writes a line, naming the file without its folder.
    stage_.Note("sound " + SjisToUtf8(ExtractFileName(path)));
}
