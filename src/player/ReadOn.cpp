// Going back: every stop for the reader is kept with its history page as a
// TStoryPosition, and the reader may read on from any of them, answering a
// choice anew. Only the story's own state goes back; the global flags belong
// to the save file and stay as they are.
#include <algorithm>

#include "persist/Bookmark.h"
#include "player/Player.h"

namespace {

// The oldest places go first past the bound; their pages stay in the
// history to be read.
void DropOldestStops(TReadingState& r)
{
    for (THistoryPage& page : r.History) {
        if (r.StopsKept <= TReadingState::kMostStops) break;
        const size_t drop = std::min(page.Stops.size(), r.StopsKept - TReadingState::kMostStops);
        page.Stops.erase(page.Stops.begin(), page.Stops.begin() + static_cast<std::ptrdiff_t>(drop));
        // A page whose places are all gone holds no room for them either.
        if (page.Stops.empty()) std::vector<TStoryPosition>().swap(page.Stops);
        r.StopsKept -= drop;
    }
}

} // namespace

void TPlayer::KeepStop(const TStoryPosition& place)
{
    TReadingState& r = Reading;
    if (r.History.empty()) return;
    std::vector<TStoryPosition>& stops = r.History.back().Stops;
    // A load records the place it put in force; a second record of it adds nothing.
    if (!stops.empty() && stops.back() == place) return;
    stops.push_back(place);
    ++r.StopsKept;
    DropOldestStops(r);
}

int TPlayer::DefaultStop(const THistoryPage& page)
{
    // The reader comes back for a choice more often than for a line.
    for (int i = static_cast<int>(page.Stops.size()) - 1; i >= 0; --i)
        if (!page.Stops[static_cast<size_t>(i)].CanAdvance) return i;
    return static_cast<int>(page.Stops.size()) - 1;
}

void TPlayer::SelectHistoryStop(int step)
{
    TReadingState& r = Reading;
    if (!HistoryOpen()) return;
    const int count = static_cast<int>(r.History[static_cast<size_t>(r.HistoryShown)].Stops.size());
    if (count == 0) return;
    r.HistoryStop = std::clamp(r.HistoryStop + step, 0, count - 1);
    stage_.Changed();
}

int TPlayer::HistoryStopLine() const
{
    const TReadingState& r = Reading;
    if (!HistoryOpen()) return -1;
    const THistoryPage& page = r.History[static_cast<size_t>(r.HistoryShown)];
    if (r.HistoryStop < 0 || r.HistoryStop >= static_cast<int>(page.Stops.size())) return -1;
    // The line written last before the stop (a full page stops at its tenth).
    return std::clamp(page.Stops[static_cast<size_t>(r.HistoryStop)].TextLineIndex - 1, 0, 9);
}

bool TPlayer::ReadOnFromHistory(int stop)
{
    TReadingState& r = Reading;
    if (!HistoryOpen() || Running()) return false;
    const size_t index = static_cast<size_t>(r.HistoryShown);
    THistoryPage& page = r.History[index];
    if (stop < 0) stop = r.HistoryStop;
    if (stop < 0 || stop >= static_cast<int>(page.Stops.size())) return false;
    const TStoryPosition place = page.Stops[static_cast<size_t>(stop)];
    // A place kept from an earlier reading of a story since shortened.
    if (place.LineCursor < 0 || place.LineCursor >= Script->Lines.Count()) return false;

    // What lay ahead of the place leaves the history: the later pages, and
    // the later stops of its own page with the answer taken after it.
    const auto choiceFrom = [&page](size_t from) {
        return std::any_of(page.Stops.begin() + static_cast<std::ptrdiff_t>(from), page.Stops.end(),
                           [](const TStoryPosition& p) { return !p.CanAdvance; });
    };
    if (choiceFrom(static_cast<size_t>(stop))) page.Answer.clear();
    page.Stops.resize(static_cast<size_t>(stop) + 1);
    page.Lines = place.TextCaptions;
    page.Speaker = place.SpeakerCaption;
    r.History.erase(r.History.begin() + static_cast<std::ptrdiff_t>(index) + 1, r.History.end());
    r.StopsKept = 0;
    for (const THistoryPage& p : r.History) r.StopsKept += p.Stops.size();

    r.HistoryShown = -1;
    r.HistoryStop = -1;
    ShowHiddenText();
    StopSelfAdvance();
    r.CharactersShown = r.CharactersAtStop = 0;
    PutInForce(place);
    // The next stop on this page grows its record, as it would have.
    r.PageTurnedSinceRecord = false;
    stage_.Changed();
    stage_.PaintText();
    return true;
}

namespace {

// A page: "page", its ten lines, the speaker, the answer, the number of its
// places, then each place as a bookmark record.
constexpr int kPageHeadLines = 1 + 10 + 1 + 1 + 1;

} // namespace

void TPlayer::KeepHistory()
{
    if (!Store.Kept()) return;
    TStringList lines;
    lines.Add("history");
    for (const THistoryPage& page : Reading.History) {
        lines.Add("page");
        for (const std::string& l : page.Lines) lines.Add(l);
        lines.Add(page.Speaker);
        lines.Add(page.Answer);
        lines.Add(std::to_string(page.Stops.size()));
        for (const TStoryPosition& stop : page.Stops)
            for (std::string& l : EncodeBookmark(stop)) lines.Add(std::move(l));
    }
    Store.WriteHistory(lines);
}

void TPlayer::TakeKeptHistory()
{
    const TStringList lines = Store.ReadHistory();
    std::deque<THistoryPage> history;
    size_t stops = 0;
    // Read as far as it reads whole: a page cut short or a record that does
    // not decode ends it there.
    int at = 1;
    while (at + kPageHeadLines <= lines.Count() && lines.Get(at) == "page") {
        THistoryPage page;
        for (size_t i = 0; i < 10; ++i) page.Lines[i] = lines.Get(at + 1 + static_cast<int>(i));
        page.Speaker = lines.Get(at + 11);
        page.Answer = lines.Get(at + 12);
        const std::string& countLine = lines.Get(at + 13);
        if (countLine.empty() || countLine.size() > 4 || countLine.find_first_not_of("0123456789") != std::string::npos) break;
        const int count = std::stoi(countLine);
        at += kPageHeadLines;
        bool whole = true;
        for (int n = 0; n < count && whole; ++n) {
            // DecodeBookmark reads the record after the line it is given.
            const DecodedBookmark d = DecodeBookmark(lines, at - 1);
            whole = d.LinesRead == kRecordLines && !d.Failure;
            if (whole) {
                page.Stops.push_back(d.Record);
                // The record keeps the flags' line as written.
                ReadFlagLine(d.StoryFlagLine, page.Stops.back().StoryFlags.data(), 50);
            }
            at += kRecordLines;
        }
        if (!whole) break;
        stops += page.Stops.size();
        history.push_back(std::move(page));
    }
    while (history.size() > TReadingState::kMostHistoryPages) {
        stops -= history.front().Stops.size();
        history.pop_front();
    }
    Reading.History = std::move(history);
    Reading.StopsKept = stops;
    Reading.HistoryShown = Reading.HistoryStop = -1;
    DropOldestStops(Reading);  // a file written by hand holds any number
}
