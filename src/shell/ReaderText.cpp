// Text for every reader: the text on screen to the clipboard for a reader
// who looks words up, each new text to the clipboard and to the voice as it
// appears, and a screen reader told what changed (AccessibleStage.h). None
// of it changes what the window shows.
#include <QEvent>
#include <QMenu>

#include "base/Sjis.h"
#include "player/PageText.h"
#include "shell/ClipboardFeed.h"
#include "shell/MainForm.h"
#include "shell/SelfVoice.h"

namespace {

const char* const kSpeakCaption = "読み上げ（Y）";

// The setting's caption: with what is missing when no voice can speak.
QString SpeakCaption(bool voiceMissing)
{
    return QString::fromUtf8(kSpeakCaption) + (voiceMissing ? QStringLiteral("　― 日本語の声がありません") : QString());
}

// The answers on offer, as the reader hears them after the page.
QString AnswersSaid(const TView& view)
{
    QStringList said;
    for (size_t i = 0; i < view.Answers.size(); ++i)
        if (view.Answers[i].Visible)
            said << QStringLiteral("%1、%2").arg(i + 1).arg(SjisToQString(view.Answers[i].Caption));
    return said.join(QStringLiteral("。"));
}

} // namespace

void TMainForm::CreateTextItems(QMenu* settings)
{
    // Before 設定, with the other reading commands; a copy reads the view
    // only, so it runs at once, during a run too.
    CopyItem = new QAction(QStringLiteral("文章をコピー"), this);
    CopyItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    CopyItem->setShortcutContext(Qt::WindowShortcut);
    addAction(CopyItem);
    PopupMenu->insertAction(Settings, CopyItem);
    connect(CopyItem, &QAction::triggered, this, [this] {
        CtrlHoldTimer->stop();  // Ctrl+C is no held Ctrl for skipping
        CopyPage();
    });

    settings->addSeparator();
    CopyNewItem = settings->addAction(QStringLiteral("新しい文をコピー"));
    CopyNewItem->setCheckable(true);
    connect(CopyNewItem, &QAction::triggered, this, [this](bool on) { SetCopyingNewText(on); });
    SpeakItem = settings->addAction(QString::fromUtf8(kSpeakCaption));
    SpeakItem->setCheckable(true);
    connect(SpeakItem, &QAction::triggered, this, [this](bool on) {
        Dispatch(EventKind::Command, [this, on] { SetSpeaking(on); });
    });
}

void TMainForm::CopyPage()
{
    PutOnClipboard(ViewText(Player.View()));
}

void TMainForm::SetCopyingNewText(bool on)
{
    Player.Reading.CopyNewText = on;
    // What is on screen now counts as already passed on.
    stopsPassedOn_ = Player.Reading.Stops;
    SavePreferences();
}

void TMainForm::SetSpeaking(bool on)
{
    Player.Reading.SpeakNewText = on;
    stopsPassedOn_ = Player.Reading.Stops;
    SavePreferences();
    if (!on) {
        if (Voice) Voice->Stop();
        return;
    }
    if (!Voice) Voice = std::make_unique<TSelfVoice>(this);
    const QString problem = Voice->Start();
    // The setting says what is missing, and so does a box: turned on, a
    // voice that cannot speak must not just stay silent.
    SpeakItem->setText(SpeakCaption(!problem.isEmpty()));
    if (!problem.isEmpty()) {
        ShowMessage(problem.toStdString());
        return;
    }
    const TView view = Player.View();
    QString text = ViewText(view);
    const QString answers = AnswersSaid(view);
    if (!answers.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + answers;
    Voice->Say(text.isEmpty() ? QStringLiteral("読み上げます") : text);
}

void TMainForm::PassOnNewText()
{
    Announcer.Update(*this);
    TReadingState& r = Player.Reading;
    if (r.Stops == stopsPassedOn_) return;
    stopsPassedOn_ = r.Stops;
    // Skipping passes pages the reader does not read: they are neither
    // copied nor said, and what was being said stops.
    if (Player.Skipping()) {
        if (Voice) Voice->Stop();
        return;
    }
    const QString text = Player.NewText();
    if (r.CopyNewText) PutOnClipboard(text);
    if (r.SpeakNewText) {
        // A voice kept on from the last run starts with the first text.
        if (!Voice) {
            Voice = std::make_unique<TSelfVoice>(this);
            SpeakItem->setText(SpeakCaption(!Voice->Start().isEmpty()));
        }
        const QString answers = AnswersSaid(Player.View());
        QString said = text;
        if (!answers.isEmpty()) said += (said.isEmpty() ? QString() : QStringLiteral("\n")) + answers;
        Voice->Say(said);
    }
}

void TMainForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The window itself takes every key, and the page is what the reader
    // follows: a screen reader is sent to it when the window is activated.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) Announcer.FocusPage(*this);
}
