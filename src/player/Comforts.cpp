// The reading comforts on the player: the history of pages, the hidden text,
// skipping read lines and auto mode. They add to the story's own input and
// never change the state a bookmark or the save file records.
#include <algorithm>

#include "player/Player.h"

namespace {

bool EmptyPage(const THistoryPage& p)
{
    return std::all_of(p.Lines.begin(), p.Lines.end(), [](const std::string& l) { return l.empty(); });
}

} // namespace

void TPlayer::RecordHistory(bool newPage)
{
    THistoryPage page;
    page.Lines = Page;
    page.Speaker = Speaker;
    TReadingState& r = Reading;
    if (newPage) r.PageTurnedSinceRecord = true;
    if (EmptyPage(page)) return;
    if (!r.History.empty() && (r.History.back() == page || !r.PageTurnedSinceRecord)) {
        r.History.back() = std::move(page);
    } else {
        r.History.push_back(std::move(page));
        while (r.History.size() > TReadingState::kMostHistoryPages) r.History.pop_front();
    }
    r.PageTurnedSinceRecord = false;
}

void TPlayer::HistoryBack()
{
    TReadingState& r = Reading;
    if (Running() || PrevShown || r.TextHidden) return;
    const int last = static_cast<int>(r.History.size()) - 1;
    if (!HistoryOpen()) {
        // The page before the one on screen; the last record is the present page.
        if (last < 1) return;
        // The history's pages show in place of the story's, which takes no
        // answer or bookmark meanwhile (see View).
        r.HistoryShown = last;
        StopSelfAdvance();
    }
    if (r.HistoryShown > 0) ShowHistoryPage(r.HistoryShown - 1);
}

void TPlayer::HistoryForward()
{
    TReadingState& r = Reading;
    if (!HistoryOpen()) return;
    // The last record is the present page: reaching it closes the history.
    if (r.HistoryShown + 1 >= static_cast<int>(r.History.size()) - 1) CloseHistory();
    else ShowHistoryPage(r.HistoryShown + 1);
}

void TPlayer::ShowHistoryPage(int index)
{
    Reading.HistoryShown = index;
    stage_.Changed();
    stage_.PaintText();
}

void TPlayer::CloseHistory()
{
    TReadingState& r = Reading;
    if (!HistoryOpen()) return;
    r.HistoryShown = -1;
    stage_.Changed();
    stage_.PaintText();
}

void TPlayer::ToggleText()
{
    TReadingState& r = Reading;
    if (r.TextHidden) {
        ShowHiddenText();
        return;
    }
    // Only while the story waits for the reader, with a page of its own on screen.
    if (Running() || HistoryOpen() || !ScenarioOpen()) return;
    StopSelfAdvance();
    r.TextHidden = true;
    stage_.Changed();
    stage_.PaintText();
}

void TPlayer::ShowHiddenText()
{
    if (!Reading.TextHidden) return;
    Reading.TextHidden = false;
    stage_.Changed();
    stage_.PaintText();
}

void TPlayer::SetSkip(bool on)
{
    if (on && !ScenarioOpen()) on = false;
    if (Reading.SkipOn == on) return;
    Reading.SkipOn = on;
    if (on) Reading.AutoOn = false;
    stage_.Changed();
}

void TPlayer::SetSkipHeld(bool on)
{
    if (Reading.SkipHeld == on) return;
    Reading.SkipHeld = on;
    stage_.Changed();
}

void TPlayer::SetAuto(bool on)
{
    if (on && !ScenarioOpen()) on = false;
    if (Reading.AutoOn == on) return;
    Reading.AutoOn = on;
    if (on) Reading.SkipOn = Reading.SkipHeld = false;
    stage_.Changed();
}

void TPlayer::StopSelfAdvance()
{
    if (!Reading.SkipOn && !Reading.SkipHeld && !Reading.AutoOn) return;
    Reading.SkipOn = Reading.SkipHeld = Reading.AutoOn = false;
    stage_.Changed();
}

bool TPlayer::WaitingForClick() const
{
    return CanAdvance && !Running() && !PrevShown && !HistoryOpen() && !Reading.TextHidden && ScenarioOpen();
}

bool TPlayer::SelfAdvance()
{
    if (!Skipping() && !Reading.AutoOn) return false;
    if (!WaitingForClick()) {
        // A choice, the re-read, the history: the mode ends there.
        if (!Running()) StopSelfAdvance();
        return false;
    }
    RunScenario();
    // The story's end starts it again from its first line: a mode that went
    // on would read the story once more.
    if (!CanAdvance || LineCursor == 1) StopSelfAdvance();
    return true;
}

int TPlayer::AutoDelayForPage() const
{
    // A reader takes in some ten full-width characters a second.
    size_t bytes = 0;
    for (const std::string& l : Page) bytes += l.size();
    return Reading.AutoDelay + static_cast<int>(std::min<size_t>(bytes, 2000)) * 50;
}

void TPlayer::MarkLineRead(int line)
{
    TReadingState& r = Reading;
    if (line < 0) return;
    if (r.ReadLines.size() < static_cast<size_t>(Script->Lines.Count()))
        r.ReadLines.resize(static_cast<size_t>(Script->Lines.Count()), 0);
    if (static_cast<size_t>(line) >= r.ReadLines.size()) return;
    unsigned char& mark = r.ReadLines[static_cast<size_t>(line)];
    if (mark) return;
    mark = 1;
    r.ReadLinesChanged = true;
    if (Skipping() && !r.SkipUnread) StopSelfAdvance();
}
