// The run loop, the text pages and the input gate.

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "interp/RunWatch.h"
#include "scenario/Loading.h"
#include "interp/Arguments.h"
#include "player/Player.h"

void TPlayer::RunScenario()
{
    // One run at a time: a run that waits hands the thread to the event loop,
    // and nothing reached from there may start a second run over the first.
    if (running_) return;
    running_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    HideAnswers();
    if (PrevShown) PrevPageCovered = true;
    try {
        RunLines();
        RecordHistory();
    } catch (Exception& e) {
        // The cursor still names the failing line.
        if (const int line = AuthorLine(Script->Origins, LineCursor))
            e.AddLine(DisplayName(ExtractFileName(ScenarioPath)).toStdString() + " " + std::to_string(line) + "行目");
        throw;
    }
}

void TPlayer::RunLines()
{
    TRunWatch watch(*this);
    for (;;) {
        if (OnLine) OnLine(LineCursor);
        watch.Step();
        const std::string_view line = Script->Lines.Get(LineCursor);
        bool stop = false;
        if (!line.empty() && line[0] == '.') {
            stop = ExecuteCommand(LineHead(line), LineArgument(line));
        } else if (LineHead(line) == "**") {
            // A label: only a jump target.
        } else {
            if (TextLineIndex >= TextLineCount || TextLineIndex < 0) {
                TurnPage();
                ClearPage();
            }
            Page[static_cast<size_t>(TextLineIndex)] = std::string(line);
            ++TextLineIndex;
            MarkLineRead(LineCursor);
            if (TextLineIndex == TextLineCount && LineCursor + 1 < Script->Lines.Count() &&
                Script->Lines.Get(LineCursor + 1) != ".w") {
                HoldPage();
                stop = true;
            }
        }
        ++LineCursor;
        if (stop) return;
    }
}

void TPlayer::ClearPage()
{
    for (std::string& l : Page) l.clear();
    TextLineIndex = 0;
    Reading.PageTurnedSinceRecord = true;
}

void TPlayer::Advance()
{
    // The reading comforts take the click first: it brings the hidden text
    // back, closes the history, or ends skip and auto mode, and goes no further.
    if (Reading.TextHidden) {
        ShowHiddenText();
        return;
    }
    if (HistoryOpen()) {
        CloseHistory();
        return;
    }
    if (Skipping() || Reading.AutoOn) {
        StopSelfAdvance();
        return;
    }
    if (InputLocked) return;
    if (PrevShown) RestorePage();
    else if (CanAdvance) RunScenario();
}

void TPlayer::HoldPage()
{
    PageSpeaker = Speaker;
    for (int i = 0; i < 10; ++i) PageText[i] = Page[i];
}

void TPlayer::TurnPage()
{
    // Told only when it changes: a jump turns the page too, and a scenario
    // may jump a hundred thousand times before the reader sees anything.
    if (!PrevPageKept) {
        PrevPageKept = true;
        stage_.Changed();
    }
    PrevPageSpeaker = PageSpeaker;
    for (int i = 0; i < 10; ++i) PrevPageText[i] = PageText[i];
    HoldPage();
}

void TPlayer::ShowPrevPage()
{
    // The page as it stands is held, and the previous page shows in its place
    // (silver, without answers or bookmarks) until the reader comes back.
    HoldPage();
    PrevShown = true;
    PrevPageCovered = false;
    stage_.Changed();
}

void TPlayer::RestorePage()
{
    PrevShown = false;
    PrevPageKept = true;
    if (!CanAdvance) ShowAnswers();
    BookmarksOn = true;
    stage_.Changed();
}

// Every pan step locks again; the stage hears only of a change.
void TPlayer::LockInput()
{
    if (InputLocked) return;
    InputLocked = true;
    stage_.Changed();
}

void TPlayer::UnlockInput()
{
    if (!InputLocked) return;
    InputLocked = false;
    stage_.Changed();
}
