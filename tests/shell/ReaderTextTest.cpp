// Text for every reader: the page as plain text, Ctrl+C and 新しい文をコピー
// on the clipboard, and what a screen reader finds on the stage.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <set>

#include "base/Sjis.h"
#include "player/PageText.h"
#include "shell/AccessibleStage.h"
#include "shell/SelfVoice.h"
#include "shell/ShellTestSupport.h"

namespace {

// Reads the system clipboard, not the X11 selection.
QString Clipboard()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// A page in two steps, a new page, then a choice.
const std::vector<std::string> kStory = {"T", "first line", ".w", "second line", ".w", ".d", "new page", ".w",
                                         "pick one", ".? Left,Right", ".. a", ".. a", ".. nothing", "**a", "end",
                                         ".w", ".e"};

} // namespace

TEST(ReaderText, ThePageAsPlainText)
{
    // The name is padded with a full-width space in front and two ASCII spaces after, then
    // converted to Shift-JIS, which PlainText expects.
    const std::string name = Utf8ToSjis("　あかり  ");
    const std::string kanji = Utf8ToSjis("漢字とかな");
    struct Case {
        const char* what;
        std::string speaker;
        std::vector<std::string> lines;
        QString want;
    } cases[] = {
        {"lines joined by line breaks", "", {"one", "two"}, QStringLiteral("one\ntwo")},
        {"Shift-JIS becomes Unicode", "", {kanji}, QStringLiteral("漢字とかな")},
        {"the speaker first, its padding gone", name, {"hello"}, QStringLiteral("あかり\nhello")},
        {"a speaker of spaces is none", "      ", {"hello"}, QStringLiteral("hello")},
        {"empty lines at the end are dropped, between kept", "", {"a", "", "b", "", ""}, QStringLiteral("a\n\nb")},
        {"no text: not even the name", name, {"", ""}, QString()},
        {"no lines at all", "", {}, QString()},
    };
    // Each case reports its description when it fails.
    for (const Case& c : cases) EXPECT_EQ(PlainText(c.speaker, c.lines), c.want) << c.what;
}

TEST(ReaderText, CtrlCCopiesWhatTheReaderSeesTheHistoryPageToo)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // Nothing is on screen yet, so copying must leave the clipboard as it was.
    f.CopyItem->trigger();  // nothing on screen yet: the clipboard keeps its text
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched"));
    // A speaker's name is put back by a bookmark; the history keeps it.
    f.Player.Speaker = Utf8ToSjis("あかり");
    f.Player.Screen.SpeakerShown = true;
    // The first click shows "first line"; the second, after ".w", adds "second line" to the same
    // page.
    f.Mbtn->OnClick();
    f.Mbtn->OnClick();
    f.CopyItem->trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("あかり\nfirst line\nsecond line"));
    // ".d" clears the page, so the third click shows "new page" alone.
    f.Mbtn->OnClick();
    ASSERT_EQ(f.ShadowLabels[0]->Caption(), "new page");
    // The history shows the previous page, and copying takes that page, speaker included, rather
    // than the current one.
    f.HistoryItem->trigger();  // the page before, in the history
    ASSERT_TRUE(f.Player.HistoryOpen());
    f.CopyItem->trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("あかり\nfirst line\nsecond line"));
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "first line") << "copying changes nothing on screen";
}

TEST(ReaderText, CopyingNewTextPutsOnlyTheTextSinceTheLastStop)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // With CopyNewText off, this click shows "first line" without touching the clipboard.
    f.Mbtn->OnClick();
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched")) << "off by default";
    f.CopyNewItem->trigger();
    EXPECT_TRUE(f.Player.Reading.CopyNewText);
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched")) << "turning it on copies nothing already shown";
    const struct {
        const char* what;
        QString want;
    } steps[] = {
        {"a line added to the page: that line alone", QStringLiteral("second line")},
        {"a new page", QStringLiteral("new page")},
        {"the line before a choice", QStringLiteral("pick one")},
    };
    // Each click copies only what it added: a line appended after ".w", the first line after ".d",
    // and the line shown before ".?".
    for (const auto& step : steps) {
        f.Mbtn->OnClick();
        EXPECT_EQ(Clipboard(), step.want) << step.what;
    }
    // The clipboard is reset so that the answer's copy is checked on its own.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // Abtn is the first answer, "Left", which jumps to "**a" and shows "end".
    f.Abtn->OnClick();
    EXPECT_EQ(Clipboard(), QStringLiteral("end")) << "after an answer";
    f.CopyNewItem->trigger();
    EXPECT_FALSE(f.Player.Reading.CopyNewText);
}

TEST(ReaderText, SkippedPagesAreNotCopied)
{
    TestWindow w;
    w.UseLines({"T", "one", ".w", ".d", "two", ".w", ".d", "three", ".w", ".e"});
    TMainForm& f = *w.Form;
    f.show();
    // Skipping unread pages without the question lets Tab skip the whole story on its own.
    f.Player.Reading.SkipUnread = true;
    f.Player.Reading.AskBeforeSkippingUnread = false;
    f.CopyNewItem->trigger();
    f.Mbtn->OnClick();
    EXPECT_EQ(Clipboard(), QStringLiteral("one"));
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // The stop count before skipping shows later that pages really were passed.
    const unsigned stops = f.Player.Reading.Stops;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &tab);
    // Skipping goes on by the window's timer, to the story's end.
    for (int i = 0; i < 400 && f.Player.Skipping(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_FALSE(f.Player.Skipping());
    // At least two more stops: the pages "two" and "three".
    EXPECT_GE(f.Player.Reading.Stops, stops + 2) << "the pages were passed";
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched"));
}

TEST(ReaderText, NoShortcutIsTakenTwice)
{
    TestWindow w;
    TMainForm& f = w.Create();
    // A multiset keeps duplicates, so any key bound twice counts as more than one.
    std::multiset<QString> keys;
    for (QAction* a : f.actions())
        for (const QKeySequence& k : a->shortcuts()) keys.insert(k.toString());
    for (const QString& k : keys) EXPECT_EQ(keys.count(k), 1u) << k.toStdString();
    // Ctrl+C must be bound to exactly one action.
    EXPECT_EQ(keys.count(QStringLiteral("Ctrl+C")), 1u);
}

TEST(ReaderText, AScreenReaderFindsThePageTheAnswersAndWhereTheStoryWaits)
{
    TestWindow w;
    w.UseLines(kStory);
    TMainForm& f = *w.Form;
    f.show();
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(f.Mbtn);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->role(), QAccessible::Paragraph);
    EXPECT_EQ(page->text(QAccessible::Name), QStringLiteral("本文"));
    QAccessibleTextInterface* text = page->textInterface();
    ASSERT_TRUE(text);
    // Before any click the page text is empty.
    EXPECT_EQ(text->characterCount(), 0);
    // Pressing the page, as a screen reader does, reads on as a click.
    for (int i = 0; i < 2; ++i) page->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(text->text(0, -1), QStringLiteral("first line\nsecond line"));
    // The description tells where the story waits: here, for a click.
    EXPECT_EQ(page->text(QAccessible::Description), QStringLiteral("クリック待ち"));
    // The first click clears the page for "new page"; the second adds "pick one" and shows the
    // choice.
    for (int i = 0; i < 2; ++i) f.Mbtn->OnClick();
    ASSERT_TRUE(f.Abtn->isVisible());
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("new page\npick one"));
    // In "new page", "p" is at index 4 and the end offset is exclusive, so the range 4 to 8 gives
    // "page".
    EXPECT_EQ(text->text(4, 8), QStringLiteral("page"));
    EXPECT_EQ(text->text(-5, 1000), QStringLiteral("new page\npick one")) << "offsets out of range are clamped";
    EXPECT_EQ(page->text(QAccessible::Description), QStringLiteral("選択肢"));

    const struct {
        TShadowLabel* button;
        QString caption;
        QString key;
    } answers[] = {{f.Abtn, QStringLiteral("Left"), QStringLiteral("1")},
                   {f.Bbtn, QStringLiteral("Right"), QStringLiteral("2")}};
    for (const auto& a : answers) {
        QAccessibleInterface* b = QAccessible::queryAccessibleInterface(a.button);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->role(), QAccessible::Button);
        // The accessible name is the bare caption, though the window shows it with its number.
        EXPECT_EQ(b->text(QAccessible::Name), a.caption) << "the caption, without the number the window adds";
        QAccessibleActionInterface* act = b->actionInterface();
        ASSERT_TRUE(act);
        // Each answer's press action reports its number key: 1 for the first, 2 for the second.
        EXPECT_EQ(act->keyBindingsForAction(QAccessibleActionInterface::pressAction()), QStringList{a.key});
        EXPECT_FALSE(b->state().invisible);
    }
    // With only two options, the third answer button is reported as invisible.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.Cbtn)->state().invisible) << "a choice of two";

    // Pressing the button as a screen reader does takes the answer.
    QAccessible::queryAccessibleInterface(f.Abtn)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The accessible press took the answer "Left", which jumps to "**a" and shows "end".
    EXPECT_EQ(f.ShadowLabels[0]->Caption(), "end");
    EXPECT_EQ(text->text(0, -1), QStringLiteral("end"));
    // The wait mark has its own accessible name, the same words as the page's description while
    // the story waits for a click.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.WaitMark)->text(QAccessible::Name), QStringLiteral("クリック待ち"));
}

TEST(ReaderText, TheVoiceSpeaksJapaneseForKanaOrKanji)
{
    const struct {
        QString text;
        bool japanese;
    } cases[] = {
        {QStringLiteral("ひらがな"), true}, {QStringLiteral("カタカナ"), true}, {QStringLiteral("漢字"), true},
        {QStringLiteral("ｶﾀｶﾅ"), true},     {QStringLiteral("Hello, world"), false}, {QStringLiteral("１２３"), false},
    };
    // Kana (including half-width katakana) and kanji choose the Japanese locale; Latin text and
    // full-width digits fall back to the system locale.
    for (const auto& c : cases)
        EXPECT_EQ(SpokenLocale(c.text), c.japanese ? QLocale(QLocale::Japanese, QLocale::Japan) : QLocale::system())
            << c.text.toStdString();
}
