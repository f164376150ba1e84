// The reading comforts on the player: the history of pages, the hidden text,
// skipping read lines and auto mode. They add to the story's own input and
// never change the state a bookmark or the save file records.
#include <algorithm>

#include "player/Player.h"

namespace {

// The history draws its pages in this colour, so they are not taken for the
// present page (the re-read's previous page is silver).
const QRgb kHistoryColor = qRgb(176, 208, 255);

bool EmptyPage(const THistoryPage& p)
{
    return std::all_of(p.Lines.begin(), p.Lines.end(), [](const std::string& l) { return l.empty(); });
}

} // namespace

void TPlayer::RecordHistory(bool newPage)
{
    THistoryPage page;
    for (size_t i = 0; i < 10; ++i) page.Lines[i] = TextLines[i].Caption;
    page.Speaker = HitoNamaeLabel.Caption;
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
    if (running_ || PrevShown || r.TextHidden) return;
    const int last = static_cast<int>(r.History.size()) - 1;
    if (!HistoryOpen()) {
        // The page before the one on screen; the last record is the present page.
        if (last < 1) return;
        r.HeldLines = TextLines;
        r.HeldSpeaker = HitoNamaeLabel;
        r.HeldAnswers = {Abtn, Bbtn, Cbtn};
        r.HeldSave = SaveEnabled;
        r.HeldLoad = LoadEnabled;
        r.HeldMaeDoc = MaeDocEnabled;
        r.HistoryShown = last;
        StopSelfAdvance();
        // A bookmark saved now would hold the history's page.
        SaveEnabled = LoadEnabled = MaeDocEnabled = false;
        for (TLabelState* b : {&Abtn, &Bbtn, &Cbtn}) b->Visible = b->Enabled = false;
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
    const THistoryPage& page = Reading.History[static_cast<size_t>(index)];
    for (size_t i = 0; i < 10; ++i) {
        TextLines[i].Caption = page.Lines[i];
        TextLines[i].Color = kHistoryColor;
    }
    HitoNamaeLabel.Caption = page.Speaker;
    HitoNamaeLabel.Color = kHistoryColor;
    stage_.Changed();
    stage_.PaintText();
}

void TPlayer::CloseHistory()
{
    TReadingState& r = Reading;
    if (!HistoryOpen()) return;
    r.HistoryShown = -1;
    TextLines = r.HeldLines;
    HitoNamaeLabel = r.HeldSpeaker;
    Abtn = r.HeldAnswers[0];
    Bbtn = r.HeldAnswers[1];
    Cbtn = r.HeldAnswers[2];
    SaveEnabled = r.HeldSave;
    LoadEnabled = r.HeldLoad;
    MaeDocEnabled = r.HeldMaeDoc;
    stage_.Changed();
    stage_.PaintText();
}

void TPlayer::HideTextClick()
{
    TReadingState& r = Reading;
    if (r.TextHidden) {
        ShowHiddenText();
        return;
    }
    // Only while the story waits for the reader, with a page of its own on screen.
    if (running_ || HistoryOpen() || !ScenarioOpen()) return;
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
    return CanAdvance && !running_ && !PrevShown && !HistoryOpen() && !Reading.TextHidden && ScenarioOpen();
}

bool TPlayer::SelfAdvance()
{
    if (!Skipping() && !Reading.AutoOn) return false;
    if (!WaitingForClick()) {
        // A choice, the re-read, the history: the mode ends there.
        if (!running_) StopSelfAdvance();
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
    for (const TLabelState& l : TextLines) bytes += l.Caption.size();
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
