// The run loop, the text pages and the input gate.

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "interp/RunWatch.h"
#include "scenario/Loading.h"
#include "interp/Arguments.h"
#include "interp/Story.h"

void TStory::RunScenario()
{
    // One run at a time: a run that waits hands the thread to the event loop,
    // and nothing reached from there may start a second run over the first.
    if (running_) return;
    running_ = true;
    struct Done {
        bool& flag;
        bool& ending;
        ~Done() { flag = ending = false; }
    } done{running_, endRun_};
    HideAnswers();
    if (PrevShown) PrevPageCovered = true;
    FailedLine = -1;
    try {
        RunLines();
        host_.StoryStopped();
    } catch (Exception& e) {
        // The box names the author's file and line, and nothing else of ours.
        // A script line read past the end names the list's index of it: the
        // author's line below says where.
        if (dynamic_cast<EListError*>(&e)) e.Reword(kListIndexText);
        if (const int line = AuthorLine(Script->Origins, LineCursor))
            e.AddLine(DisplayName(ExtractFileName(ScenarioPath)).toStdString() + " " + std::to_string(line) + "行目");
        PassFailedLine();
        throw;
    } catch (...) {
        PassFailedLine();
        throw;
    }
}

void TStory::PassFailedLine()
{
    // The cursor names the failing line; the next click reads on after it,
    // so one bad line (a missing picture, music that is no audio) never
    // holds the story. A cursor already outside the script stays there
    // (a script read from a file ends in ".e", and a bookmark that leads
    // outside is not put in force).
    FailedLine = LineCursor;
    if (LineCursor >= 0 && LineCursor + 1 < Script->Lines.Count()) ++LineCursor;
}

void TStory::RunLines()
{
    TRunWatch watch(*this);
    for (;;) {
        // The reader asked to leave: the run stops here, the next click
        // reads on from this line.
        if (endRun_) {
            HoldPage();
            return;
        }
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
            if (TextLineIndex == 0) PageStartCursor = LineCursor;
            Page[static_cast<size_t>(TextLineIndex)] = std::string(line);
            ++TextLineIndex;
            host_.LineShown(LineCursor);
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

void TStory::ClearPage()
{
    for (std::string& l : Page) l.clear();
    TextLineIndex = 0;
    host_.PageCleared();
}

void TStory::HoldPage()
{
    PageSpeaker = Speaker;
    for (int i = 0; i < 10; ++i) PageText[i] = Page[i];
}

void TStory::TurnPage()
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

void TStory::ShowPrevPage()
{
    // The page as it stands is held, and the previous page shows in its place
    // (silver, without answers or bookmarks) until the reader comes back.
    HoldPage();
    PrevShown = true;
    PrevPageCovered = false;
    stage_.Changed();
}

void TStory::RestorePage()
{
    PrevShown = false;
    PrevPageKept = true;
    if (!CanAdvance) ShowAnswers();
    BookmarksOn = true;
    stage_.Changed();
}

// Every pan step locks again; the stage hears only of a change.
void TStory::LockInput()
{
    if (InputLocked) return;
    InputLocked = true;
    stage_.Changed();
}

void TStory::UnlockInput()
{
    if (!InputLocked) return;
    InputLocked = false;
    stage_.Changed();
}
