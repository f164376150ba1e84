// What the window shows of the reading comforts beside the page: a small mark
// while skip or auto mode runs, and, while the history is open, where it is
// and the answer taken at the page's choice. All are labels of the panel,
// drawn over the picture by the window (and by the scaled view as the text
// is), never into Gamen.
#include "base/Sjis.h"
#include "shell/MainForm.h"

namespace {

QFont MarkFont(int pixelSize)
{
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

TShadowLabel* MarkLabel(QWidget* panel, const QRect& at, int pixelSize, Qt::Alignment align)
{
    auto* l = new TShadowLabel(panel);
    l->setGeometry(at);
    l->setFont(MarkFont(pixelSize));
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
}
