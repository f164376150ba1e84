/*
 * Gives the player window an accessible shape for screen readers through a Qt factory: the click
 * surface becomes the page, whose text is the shown page and whose description is the player's
 * state, and the answer buttons, speaker, wait mark and lines become labels. TStageAnnouncer is
 * called with the form, compares page text and state with what it last told, and sends Qt's
 * insert, update, value and description events for the changes only. FocusPage sends focus, or
 * keeps it pending until a client listens.
 */
#include "shell/AccessibleStage.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "base/Sjis.h"
#include "player/PageText.h"
#include "shell/MainForm.h"

namespace {

enum class TKind { Line, Speaker, Answer, WaitMark, Mark };

TMainForm* FormOf(QWidget* w)
{
    // Null for a widget whose top window is not a TMainForm, and every caller then gives empty
    // text or no interface.
    return w ? dynamic_cast<TMainForm*>(w->window()) : nullptr;
}

// A label of the stage: a line, the speaker, a mark, or an answer button.
class TAccessibleLabel : public QAccessibleWidget {
public:
    // Answers are exposed as buttons, every other kind as static text.
    TAccessibleLabel(TShadowLabel* label, TKind kind, int slot)
        : QAccessibleWidget(label, kind == TKind::Answer ? QAccessible::Button : QAccessible::StaticText),
          kind_(kind), slot_(slot)
    {
    }
    TShadowLabel* Label() const { return static_cast<TShadowLabel*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // Captions are Shift-JIS and turned into Unicode each time, with surrounding spaces
        // trimmed, so the name follows the label as it now reads.
        const QString caption = SjisToQString(Label()->Caption()).trimmed();
        switch (t) {
        case QAccessible::Name:
            switch (kind_) {
            case TKind::Answer: {
                // The window writes the number key before the caption.
                const QString key = QString::number(slot_) + QLatin1Char(' ');
                // Slot 2 shown as "2 はい" is named "はい"; a caption without that prefix stays whole.
                return caption.startsWith(key) ? caption.mid(key.size()) : caption;
            }
            case TKind::WaitMark:
                return QStringLiteral("クリック待ち");
            default:
                return caption;
            }
        case QAccessible::Description:
            if (kind_ == TKind::Answer) return QStringLiteral("%1 キーで選ぶ").arg(slot_);
            if (kind_ == TKind::Speaker) return QStringLiteral("話し手");
            return QString();
        case QAccessible::Accelerator:
            return kind_ == TKind::Answer ? QString::number(slot_) : QString();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override
    {
        return kind_ == TKind::Answer ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override
    {
        // A hidden answer, or one with no handler, ignores the press, so a client cannot pick a
        // choice not on screen.
        if (kind_ == TKind::Answer && name == pressAction() && Label()->OnClick && Label()->isVisible())
            Label()->OnClick();
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (kind_ == TKind::Answer && name == pressAction()) return {QString::number(slot_)};
        return {};
    }

private:
    TKind kind_;
    int slot_;
};

// The click surface over the stage, as the page: its text is the page the
// reader sees, its action the click that reads on.
class TAccessiblePage : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TAccessiblePage(TShadowLabel* surface) : QAccessibleWidget(surface, QAccessible::Paragraph) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Without this a client sees the page only as a widget and cannot read its text by range.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Locked during a pause or a fade, it is still the page.
        s.disabled = false;
        s.focusable = true;
        const TMainForm* f = FormOf(widget());
        s.focused = f && f->isActiveWindow();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        const TMainForm* f = FormOf(widget());
        if (!f) return QString();
        switch (t) {
        case QAccessible::Name:
            return QStringLiteral("本文");
        case QAccessible::Value:
            return Text();
        case QAccessible::Description:
            return AccessiblePageState(*f);
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        auto* surface = static_cast<TShadowLabel*>(widget());
        // The press is the surface's own click handler, the same one a mouse click reaches.
        if (name == pressAction() && surface->OnClick) surface->OnClick();
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        // Space is the key the page's press is announced as.
        return name == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList();
    }

    // The text: nothing to select or edit; the caret stays at the start.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString all = Text();
        // Offsets are clamped into the text and a negative end means the end: with 10 characters,
        // start 12 and end -1 become 10 and 10, an empty string.
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = end < 0 ? static_cast<int>(all.size()) : std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // No attributes: the run is empty, starting and ending at offset.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    QString Text() const
    {
        const TMainForm* f = FormOf(widget());
        // Rebuilt from the player's view on each call, so it never lags the page.
        return f ? AccessiblePageText(*f) : QString();
    }
};

QAccessibleInterface* StageFactory(const QString& className, QObject* object)
{
    // Any other class name gets null, leaving it to Qt's own interfaces.
    if (className != QLatin1String("QWidget")) return nullptr;
    // The window itself, as the frame it is (a plain widget would be a filler).
    if (auto* form = dynamic_cast<TMainForm*>(object)) return new QAccessibleWidget(form, QAccessible::Window);
    auto* label = dynamic_cast<TShadowLabel*>(object);
    TMainForm* f = label ? FormOf(label) : nullptr;
    if (!f) return nullptr;
    // Matched by identity against the form's own labels in this order; a shadow label that matches
    // none of them is a mark.
    if (label == f->Mbtn) return new TAccessiblePage(label);
    const TShadowLabel* const answers[] = {f->Abtn, f->Bbtn, f->Cbtn};
    for (int slot = 1; slot <= 3; ++slot)
        if (label == answers[slot - 1]) return new TAccessibleLabel(label, TKind::Answer, slot);
    if (label == f->HitoNamaeLabel) return new TAccessibleLabel(label, TKind::Speaker, 0);
    if (label == f->WaitMark) return new TAccessibleLabel(label, TKind::WaitMark, 0);
    for (TShadowLabel* line : f->ShadowLabels)
        if (label == line) return new TAccessibleLabel(label, TKind::Line, 0);
    return new TAccessibleLabel(label, TKind::Mark, 0);
}

} // namespace

void InstallAccessibleStage()
{
    // From here on Qt asks StageFactory before its own interfaces.
    QAccessible::installFactory(StageFactory);
}

QString AccessiblePageText(const TMainForm& form)
{
    return ViewText(form.Player.View());
}

QString AccessiblePageState(const TMainForm& form)
{
    const TPlayer& p = form.Player;
    // The first state that holds is told, so with the history open and text hidden, only the
    // history is named.
    if (!p.ScenarioOpen()) return QString();
    if (p.HistoryOpen()) return QStringLiteral("履歴");
    if (p.PrevShown) return QStringLiteral("前の文章");
    if (p.Reading.TextHidden) return QStringLiteral("文字を隠しています");
    if (p.WaitingForClick()) return QStringLiteral("クリック待ち");
    const TView view = p.View();
    // Only the first answer is looked at as the sign that a choice is on screen.
    if (view.Answers[0].Visible) return QStringLiteral("選択肢");
    return QString();
}

void TStageAnnouncer::Update(TMainForm& form)
{
    // With no client, nothing is compared or stored, so the first update after a client arrives
    // still tells the whole difference.
    if (!QAccessible::isActive()) return;
    // The window took the keyboard before a client listened.
    if (focusPending_) FocusPage(form);
    const QString text = AccessiblePageText(form);
    const QString state = AccessiblePageState(form);
    if (text != text_) {
        // Lines added to the page are told as added, so a screen reader says
        // only them; a new page replaces the old.
        if (!text_.isEmpty() && text.startsWith(text_)) {
            QAccessibleTextInsertEvent e(form.Mbtn, static_cast<int>(text_.size()), text.mid(text_.size()));
            QAccessible::updateAccessibility(&e);
        } else {
            QAccessibleTextUpdateEvent e(form.Mbtn, 0, text_, text);
            QAccessible::updateAccessibility(&e);
        }
        // The value event goes out on every text change, inserted or replaced.
        QAccessibleValueChangeEvent value(form.Mbtn, text);
        QAccessible::updateAccessibility(&value);
        text_ = text;
    }
    if (state != state_) {
        // Clients re-read the description from AccessiblePageState; the event carries no text.
        QAccessibleEvent e(form.Mbtn, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&e);
        state_ = state;
    }
}

void TStageAnnouncer::FocusPage(TMainForm& form)
{
    // Pending only while no client listens; with a client present but the window inactive, the
    // focus is dropped rather than kept pending.
    focusPending_ = !QAccessible::isActive();
    if (focusPending_ || !form.isActiveWindow()) return;
    QAccessibleEvent e(form.Mbtn, QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
}
