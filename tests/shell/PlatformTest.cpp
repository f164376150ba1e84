// The desktop's own message boxes and the version box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "base/Sjis.h"
#include "shell/AboutBox.h"
#include "shell/RealPlatform.h"
#include "shell/ShellTestSupport.h"

namespace {

// Collects what AnswerNextBox saw; the button list is only appended to, never cleared, so a reused
// SeenBox has its buttons checked only after its first box.
struct SeenBox {
    QString title, text;
    QStringList buttons;
};

// Answers the next modal message box with the given button, noting what it showed.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton answer)
{
    // A zero-delay timer fires only once the event loop runs, here inside the modal loop of the
    // box opened right after, so this must be called before the box is shown; seen is captured by
    // reference and must outlive that box.
    QTimer::singleShot(0, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box modal when the timer fires, nothing is recorded and no box is
        // answered.
        if (!box) return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        // The click ends the modal loop, so the call that opened the box returns with this answer.
        box->button(answer)->click();
    });
}

TEST(MessageBoxes, CloseQuestionHasJapaneseYesAndNo)
{
    auto dialogs = CreateRealDialogs(nullptr);
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::No);
    // Answering No makes AskYesNo return false.
    EXPECT_FALSE(dialogs->AskYesNo(QString::fromUtf8(kCloseQuestion)));
    EXPECT_EQ(seen.title, QStringLiteral("Qorix"));
    EXPECT_EQ(seen.text, QString::fromUtf8(kCloseQuestion));
    // Sorting makes the check independent of the platform's button order; "いいえ" sorts before "はい"
    // because い (U+3044) comes before は (U+306F).
    seen.buttons.sort();
    // The buttons carry their access keys, as Japanese systems write them.
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));

    // The same SeenBox is reused: title and text are overwritten, and the Yes answer must make
    // AskYesNo return true.
    AnswerNextBox(seen, QMessageBox::Yes);
    EXPECT_TRUE(dialogs->AskYesNo(QString::fromUtf8(kCloseQuestion)));
}

TEST(MessageBoxes, SimpleBoxCarriesTheApplicationTitle)
{
    // A main form exists here, so the box title can follow the form's title.
    TestWindow w;
    TMainForm& f = w.Create();
    auto dialogs = CreateRealDialogs(nullptr);
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    dialogs->ShowMessage(QStringLiteral("メッセージ"));
    EXPECT_EQ(seen.title, QStringLiteral("Qorix"));
    // Only the first box's buttons are compared, since a later answer appends to the same list.
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});

    // An open scenario gives the application its title line.
    f.SetTitle(S("物語"));
    AnswerNextBox(seen, QMessageBox::Ok);
    dialogs->ShowMessage(QStringLiteral("メッセージ"));
    // The box takes the form's current title each time it opens, not the title from when the
    // dialogs were created.
    EXPECT_EQ(seen.title, QStringLiteral("物語"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("物語"));
    // Puts the form's title back to the player's product name.
    f.SetTitle(f.Player.ProductName);
}

TEST(AboutBox, ContentAndLayout)
{
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    // A fixed client size of 298 by 213 pixels.
    EXPECT_EQ(box.size(), QSize(298, 213));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "a dialog frame: not resizable";
    EXPECT_TRUE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(box.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(box.font().pixelSize(), 12);

    EXPECT_EQ(box.Panel->geometry(), QRect(8, 8, 281, 161));
    EXPECT_EQ(box.Panel->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(box.ProgramIcon->geometry(), QRect(24, 24, 41, 41));
    EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());

    struct Text {
        QLabel* label;
        const char* text;
        QPoint at;
    };
    // Positions are relative to Panel, their parent; for example, ProductName at (88, 16) lies to
    // the right of the icon, which ends at x = 24 + 41 = 65.
    for (const Text& t : {Text{box.ProductName, "Qorix", {88, 16}}, Text{box.Version, "Version 3.01", {88, 40}},
                          Text{box.Comments, "Comments: 気軽に遊んでね☆", {40, 112}}}) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(t.label->parentWidget(), box.Panel);
        EXPECT_EQ(t.label->text(), QString::fromUtf8(t.text));
        EXPECT_EQ(t.label->pos(), t.at);
    }
    // With word wrap, a 209-pixel width starting at x = 40 ends at 249, inside the 281-pixel
    // panel.
    EXPECT_EQ(box.Comments->width(), 209);
    EXPECT_TRUE(box.Comments->wordWrap());

    EXPECT_EQ(box.OKButton->parentWidget(), &box);
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("OK"));
    // The centre of the button is 111 + 75 / 2 = 148.5, about the middle of the 298-pixel box.
    EXPECT_EQ(box.OKButton->geometry(), QRect(111, 180, 75, 25));
    EXPECT_TRUE(box.OKButton->isDefault());

    // The click is queued on the box so that it runs inside exec's modal loop; OK must accept the
    // dialog.
    QTimer::singleShot(0, &box, [&box] { box.OKButton->click(); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

} // namespace
