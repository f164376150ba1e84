// The reading comforts on the player: the history of pages, the hidden text,
// skipping read lines and auto mode. They add to the story's own input and
// never change the state a bookmark or the save file records.
#include <algorithm>

#include "player/Player.h"

#include "base/Sjis.h"

namespace {

bool EmptyPage(const THistoryPage& p)
{
    return std::all_of(p.Lines.begin(), p.Lines.end(), [](const std::string& l) { return l.empty(); });
}

// The page recorded again as it was, with no answer taken on it.
bool SamePage(const THistoryPage& kept, const THistoryPage& now)
{
    return kept.Lines == now.Lines && kept.Speaker == now.Speaker && kept.Answer == now.Answer;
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
    if (!r.History.empty() && (SamePage(r.History.back(), page) || !r.PageTurnedSinceRecord)) {
        // A page that grew keeps the answer given on it and where it stopped.
        page.Answer = r.History.back().Answer;
        page.Stops = std::move(r.History.back().Stops);
        r.History.back() = std::move(page);
    } else {
        r.History.push_back(std::move(page));
        while (r.History.size() > TReadingState::kMostHistoryPages) {
            r.StopsKept -= r.History.front().Stops.size();
            r.History.pop_front();
        }
    }
    KeepStop(Position());
    r.PageTurnedSinceRecord = false;
}

bool TPlayer::HistoryEndsWithPresent() const
{
    // Every stop records the page on screen, unless it is empty (after ".e",
    // after a page turn that has shown nothing yet): then every record is a
    // page of the past.
    const std::deque<THistoryPage>& h = Reading.History;
    return !h.empty() && h.back().Lines == Page && h.back().Speaker == Speaker;
}

int TPlayer::HistoryPastPages() const
{
    const int count = static_cast<int>(Reading.History.size());
    return HistoryEndsWithPresent() ? count - 1 : count;
}

void TPlayer::HistoryBack()
{
    TReadingState& r = Reading;
    if (Running() || PrevShown || r.TextHidden) return;
    if (!HistoryOpen()) {
        // The newest page of the past first.
        const int past = HistoryPastPages();
        if (past < 1) return;
        // The history's pages show in place of the story's, which takes no
        // answer or bookmark meanwhile (see View).
        StopSelfAdvance();
        ShowHistoryPage(past - 1);
        return;
    }
    if (r.HistoryShown > 0) ShowHistoryPage(r.HistoryShown - 1);
}

void TPlayer::HistoryForward()
{
    TReadingState& r = Reading;
    if (!HistoryOpen()) return;
    // Past the newest page of the past lies the present: the history closes.
    if (r.HistoryShown + 1 >= HistoryPastPages()) CloseHistory();
    else ShowHistoryPage(r.HistoryShown + 1);
}

void TPlayer::NoteAnswer(int slot)
{
    // The page with the choice is the last record while the choice waits.
    if (slot < 1 || slot > 3 || !HistoryEndsWithPresent()) return;
    Reading.History.back().Answer = AnswerCaptions[static_cast<size_t>(slot - 1)];
}

void TPlayer::ShowHistoryPage(int index)
{
    Reading.HistoryShown = index;
    Reading.HistoryStop = DefaultStop(Reading.History[static_cast<size_t>(index)]);
    stage_.Changed();
    stage_.PaintText();
}

void TPlayer::CloseHistory()
{
    TReadingState& r = Reading;
    if (!HistoryOpen()) return;
    r.HistoryShown = -1;
    r.HistoryStop = -1;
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
    if (on) AskAboutUnreadSkip();
    Reading.SkipOn = on;
    if (on) Reading.AutoOn = false;
    stage_.Changed();
}

bool TPlayer::SkipsUnread() const
{
    const TReadingState& r = Reading;
    return r.SkipUnread && (r.UnreadSkip == TReadingState::TUnreadSkip::Yes ||
                            (!r.AskBeforeSkippingUnread && r.UnreadSkip == TReadingState::TUnreadSkip::NotAsked));
}

void TPlayer::AskAboutUnreadSkip()
{
    // Skipping text never read passes a whole story at one key: the reader
    // says so once per reading, or never again.
    TReadingState& r = Reading;
    if (!r.SkipUnread || !r.AskBeforeSkippingUnread || r.UnreadSkip != TReadingState::TUnreadSkip::NotAsked) return;
    const int answer = stage_.AskChoice("まだ読んでいない文章もスキップしますか？",
                                        {"未読もスキップする", "既読だけスキップする", "未読もスキップする（次からは聞かない）"});
    r.UnreadSkip = answer == 0 || answer == 2 ? TReadingState::TUnreadSkip::Yes : TReadingState::TUnreadSkip::No;
    if (answer == 2) {
        r.AskBeforeSkippingUnread = false;
        r.PreferencesChanged = true;
    }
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

int TPlayer::AutoTimePerCharacter(int autoDelay)
{
    // Some ten full-width characters a second at the normal speed (a floor
    // of 1500 ms), about twice as fast and half as fast at the others.
    return std::clamp(autoDelay / 15, 30, 250);
}

int TPlayer::AutoDelayForPage() const
{
    // Only the text shown since the last stop is still to be read: the
    // lines above it were read while auto mode waited before.
    const long long reading =
        static_cast<long long>(std::min(Reading.CharactersAtStop, 4000)) * AutoTimePerCharacter(Reading.AutoDelay);
    return static_cast<int>(std::max<long long>(Reading.AutoDelay, reading));
}

void TPlayer::LineShown(int line)
{
    Reading.CharactersShown += SjisCharacterCount(Script->Lines.Get(line));
    // A run that loops over text without stopping keeps only its last lines.
    std::vector<std::string>& since = Reading.LinesSinceStop;
    if (since.size() >= TReadingState::kMostNewLines) since.erase(since.begin());
    since.emplace_back(Script->Lines.Get(line));
    MarkLineRead(line);
}

void TPlayer::StoryStopped()
{
    TReadingState& r = Reading;
    r.CharactersAtStop = r.CharactersShown;
    r.CharactersShown = 0;
    r.NewLines = std::move(r.LinesSinceStop);
    r.LinesSinceStop.clear();
    r.NewSpeaker = Screen.SpeakerShown ? Speaker : std::string();
    ++r.Stops;
    RecordHistory();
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
    if (Skipping() && !SkipsUnread()) StopSelfAdvance();
}
