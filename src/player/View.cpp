// What the window shows, computed from the story, the screen and the reading
// comforts: the page in force (the story's own, the previous page read again,
// or a history page), the answers on offer and the bookmark commands.
#include "player/Player.h"

#include "base/Sjis.h"
#include "player/PageText.h"

TView TPlayer::View() const
{
    TView v;
    const bool history = HistoryOpen();
    // The previous page and the history put a page of the past on screen:
    // it takes no answer and no bookmark.
    const bool past = history || PrevShown;
    const bool band = Reading.Backdrop != TBackdrop::None;
    QRgb colour = kPageColor;
    if (history) {
        const THistoryPage& page = Reading.History[static_cast<size_t>(Reading.HistoryShown)];
        for (size_t i = 0; i < 10; ++i) v.Lines[i].Caption = page.Lines[i];
        v.Speaker.Caption = page.Speaker;
        colour = band ? kHistoryColorOnBand : kHistoryColor;
        v.HistoryPlace.Caption = Utf8ToSjis("履歴　" + std::to_string(Reading.HistoryShown + 1) + "／" +
                                            std::to_string(Reading.History.size()));
        if (!page.Answer.empty()) v.HistoryAnswer.Caption = Utf8ToSjis("選んだ答え　") + page.Answer;
    } else if (PrevShown) {
        for (size_t i = 0; i < 10; ++i) v.Lines[i].Caption = PrevPageCovered ? Page[i] : PrevPageText[i];
        v.Speaker.Caption = PrevPageSpeaker;
        colour = band ? kPreviousPageColorOnBand : kPreviousPageColor;
    } else {
        for (size_t i = 0; i < 10; ++i) v.Lines[i].Caption = Page[i];
        v.Speaker.Caption = Speaker;
    }
    for (TLabelState& line : v.Lines) {
        line.Color = colour;
        line.Visible = Screen.TextShown;
    }
    v.Speaker.Color = colour;
    for (TLabelState* l : {&v.HistoryPlace, &v.HistoryAnswer}) {
        l->Color = kHistoryColor;
        l->Visible = history && !l->Caption.empty();
    }
    v.Speaker.Visible = Screen.SpeakerShown;
    const bool answers = AnswersOffered && !past;
    for (size_t i = 0; i < 3; ++i) {
        TLabelState& a = v.Answers[i];
        a.Caption = AnswerCaptions[i];
        a.Color = band ? kAnswerColorOnBand : kAnswerColor;
        a.Visible = a.Enabled = answers && (i < 2 || AnswerLabelC != "nothing");
    }
    v.SaveEnabled = v.LoadEnabled = BookmarksOn && !past;
    v.MaeDocEnabled = PrevPageKept && !past;
    return v;
}

QString TPlayer::NewText() const
{
    return PlainText(Reading.NewSpeaker, Reading.NewLines);
}
