// What the window shows of the reading comforts beside the page: a small mark
// while skip or auto mode runs, and, while the history is open, where it is
// and the answer taken at the page's choice. All are labels of the panel,
// drawn over the picture by the window (and by the scaled view as the text
// is), never into Gamen.
#include <QFontMetrics>
#include <algorithm>

#include "base/Sjis.h"
#include "shell/MainForm.h"

namespace {

constexpr int kStopMarkWidth = 130;

TShadowLabel* MarkLabel(QWidget* panel, const QRect& at, int pixelSize, Qt::Alignment align)
{
    auto* l = new TShadowLabel(panel);
    l->setGeometry(at);
    l->setFont(GothicFont(pixelSize, true));
    l->SetFontColor(Qt::white);
    l->SetTransparent(true);
    l->SetAlignment(align);
    l->Highlight()->SetVisible(false);
    l->Shadow()->SetColor(Qt::black);
    l->Shadow()->SetOffsetLeft(2);
    l->Shadow()->SetOffsetTop(2);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setVisible(false);
    return l;
}

void Show(TShadowLabel* label, const std::string& caption, QRgb colour, bool visible)
{
    if (label->Caption() != caption) label->SetCaption(caption);
    if (label->FontColor() != QColor::fromRgb(colour)) label->SetFontColor(QColor::fromRgb(colour));
    if (label->isHidden() == visible) label->setVisible(visible);
}

} // namespace

void TMainForm::CreateReadingMarks()
{
    // In the top right corner, above the first text line.
    ModeMark = MarkLabel(MainPanel, QRect(470, 12, 160, 24), 18, Qt::AlignRight);
    HistoryPlaceLabel = MarkLabel(MainPanel, QRect(10, 12, 300, 24), 18, Qt::AlignLeft);
    // Where the answers stand while a choice waits.
    HistoryAnswerLabel = MarkLabel(MainPanel, QRect(40, 411, 560, 28), 20, Qt::AlignHCenter);
    // Placed after the line at each showing; it takes the click (CreateComponents
    // raises it over the click surface).
    HistoryStopMark = MarkLabel(MainPanel, QRect(0, 0, kStopMarkWidth, 28), 18, Qt::AlignLeft);
    HistoryStopMark->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    HistoryStopMark->SetCaption(Utf8ToSjis("← ここから読む"));
    HistoryStopMark->OnClick = [this] {
        Dispatch(EventKind::Command, [this] { Call([this] { Player.ReadOnFromHistory(); }); });
    };
}

void TMainForm::ShowReadingMarks(const TView& view)
{
    const bool hidden = Player.Reading.TextHidden;
    std::string mode;
    if (Player.Skipping()) mode = Utf8ToSjis("スキップ ≫");
    else if (Player.Reading.AutoOn) mode = Utf8ToSjis("オート →");
    Show(ModeMark, mode, qRgb(255, 255, 255), !mode.empty() && !hidden);
    Show(HistoryPlaceLabel, view.HistoryPlace.Caption, view.HistoryPlace.Color, view.HistoryPlace.Visible && !hidden);
    Show(HistoryAnswerLabel, view.HistoryAnswer.Caption, view.HistoryAnswer.Color,
         view.HistoryAnswer.Visible && !hidden);
    // After the text of the line the selected stop ended at, within the stage.
    const int line = Player.HistoryStopLine();
    if (line >= 0) {
        const int width = QFontMetrics(ShadowLabels[0]->font())
                              .horizontalAdvance(SjisToQString(view.Lines[static_cast<size_t>(line)].Caption));
        const QRect at(std::min(60 + width + 8, 640 - kStopMarkWidth), 50 + 35 * line + 2, kStopMarkWidth, 28);
        if (HistoryStopMark->geometry() != at) HistoryStopMark->setGeometry(at);
    }
    Show(HistoryStopMark, HistoryStopMark->Caption(), qRgb(255, 232, 150), line >= 0 && !hidden);
}
