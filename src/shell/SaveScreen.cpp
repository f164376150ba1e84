/*
 * A save and load page laid over the stage, drawn at a fixed 640 x 480 layout and scaled to
 * whatever size the window gives it. Open sets its place, mode and tiles and takes the keyboard
 * focus. Paint scales the painter, and ToStage scales mouse positions back, so drawing and hit
 * tests share the stage coordinates of TileRect and TabRect. Clicks and keys only change the mode
 * or the selection here; choosing, deleting and closing go out through OnChoose, OnDelete and
 * OnClosed for the window to act on.
 */
#include "shell/SaveScreen.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "widgets/ShadowLabel.h"

namespace {

// Four columns of 150 x 134 tiles with 8 between them, starting at (8, 40) below the tabs; each
// thumbnail is 120 x 90.
constexpr int kColumns = 4;
constexpr int kTileWidth = 150, kTileHeight = 134;
constexpr int kLeft = 8, kTop = 40, kGap = 8;
constexpr int kThumbWidth = 120, kThumbHeight = 90;

const QColor kTileColour(16, 20, 36, 220);
const QColor kSelectedColour(255, 232, 150);
const QColor kTextColour(Qt::white);
const QColor kQuietColour(176, 208, 255);

} // namespace

TSaveScreen::TSaveScreen(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

QRect TSaveScreen::TileRect(int index)
{
    // Row-major grid: index 5 gives column 1 and row 1, so the tile's corner is at (8 + 158, 40 +
    // 142) = (166, 182).
    const int column = index % kColumns, row = index / kColumns;
    return QRect(kLeft + column * (kTileWidth + kGap), kTop + row * (kTileHeight + kGap), kTileWidth, kTileHeight);
}

QRect TSaveScreen::TabRect(TMode mode)
{
    // The two tabs share the top row, Save at x 8 and Load at x 126, each 110 wide.
    return mode == TMode::Save ? QRect(8, 6, 110, 28) : QRect(126, 6, 110, 28);
}

void TSaveScreen::Open(TMode mode, const QRect& stageArea, std::vector<TPlayer::TSaveTile> tiles)
{
    setGeometry(stageArea);
    mode_ = mode;
    tiles_ = std::move(tiles);
    // The earlier selection survives a reopening but is pulled into the new range: selected 7 with
    // 5 tiles becomes 4, and with no tiles it becomes 0.
    selected_ = std::clamp(selected_, 0, std::max(0, static_cast<int>(tiles_.size()) - 1));
    show();
    // Raised over its siblings and given the focus, so clicks and keys reach this page rather than
    // the story beneath it.
    raise();
    setFocus(Qt::OtherFocusReason);
    update();
}

void TSaveScreen::SetTiles(std::vector<TPlayer::TSaveTile> tiles)
{
    // Replaces the tiles only; the mode and the selection stay as they were.
    tiles_ = std::move(tiles);
    update();
}

void TSaveScreen::Close()
{
    // OnClosed runs only when a visible screen is hidden, so closing twice, or closing a screen
    // never opened, calls it no more than once.
    if (isHidden()) return;
    hide();
    if (OnClosed) OnClosed();
}

void TSaveScreen::SetMode(TMode mode)
{
    mode_ = mode;
    update();
}

void TSaveScreen::Select(int index)
{
    // An index outside the tiles is ignored, so the selection only ever moves onto a tile that
    // exists.
    if (index < 0 || index >= static_cast<int>(tiles_.size())) return;
    selected_ = index;
    update();
}

QPointF TSaveScreen::ToStage(const QPointF& point) const
{
    // Window pixels to stage pixels: at 1280 x 960, the point (300, 200) becomes (150, 100). The
    // max(1, ...) keeps a zero-sized widget from dividing by zero.
    return QPointF(point.x() * 640.0 / std::max(1, width()), point.y() * 480.0 / std::max(1, height()));
}

int TSaveScreen::TileAt(const QPointF& at) const
{
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i)
        if (QRectF(TileRect(i)).contains(at)) return i;
    return -1;
}

void TSaveScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on everything is drawn in 640 x 480 stage units, the same units ToStage gives the
    // mouse handlers.
    p.scale(width() / 640.0, height() / 480.0);
    // The stage shows faintly through, so the reader sees where he is.
    p.fillRect(QRect(0, 0, 640, 480), QColor(0, 0, 0, 170));

    for (TMode m : {TMode::Save, TMode::Load}) {
        const QRect r = TabRect(m);
        const bool on = m == mode_;
        p.fillRect(r, on ? QColor(60, 80, 140, 230) : QColor(30, 34, 50, 200));
        p.setPen(on ? kSelectedColour : kQuietColour);
        p.setFont(GothicFont(18, true));
        p.drawText(r, Qt::AlignCenter, m == TMode::Save ? QStringLiteral("セーブ") : QStringLiteral("ロード"));
    }
    p.setFont(GothicFont(12, false));
    p.setPen(kQuietColour);
    p.drawText(QRect(250, 6, 382, 28), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Tab 切り替え　Enter 決定　Delete 消す　Esc 閉じる"));

    const QFont caption = GothicFont(12, true), small = GothicFont(11, false);
    for (int i = 0; i < static_cast<int>(tiles_.size()); ++i) {
        const TPlayer::TSaveTile& t = tiles_[static_cast<size_t>(i)];
        const QRect r = TileRect(i);
        p.fillRect(r, kTileColour);
        // Centred across the tile: (150 - 120) / 2 = 15 pixels in from each side.
        const QRect thumb(r.left() + (kTileWidth - kThumbWidth) / 2, r.top() + 5, kThumbWidth, kThumbHeight);
        if (!t.Thumbnail.isNull()) {
            p.drawImage(thumb, t.Thumbnail);
        } else {
            p.fillRect(thumb, QColor(40, 44, 60));
            p.setPen(kQuietColour);
            p.setFont(small);
            // With no thumbnail, a placeholder says whether the slot is used but has no picture,
            // or is empty.
            p.drawText(thumb, Qt::AlignCenter, t.Used ? QStringLiteral("（絵なし）") : QStringLiteral("空き"));
        }
        const QString note = QString::fromStdString(t.Note);
        // The note is "yyyy/MM/dd HH:mm　words": the date beside the caption,
        // the words under them.
        const qsizetype gap = note.indexOf(QChar(0x3000));
        const QString when = gap >= 0 ? note.left(gap) : note;
        const QString words = gap >= 0 ? note.mid(gap + 1) : QString();
        p.setFont(caption);
        p.setPen(kTextColour);
        p.drawText(QRect(r.left() + 5, r.top() + 98, kTileWidth - 10, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(t.Caption));
        p.setFont(small);
        p.setPen(kQuietColour);
        p.drawText(QRect(r.left() + 5, r.top() + 98, kTileWidth - 10, 16), Qt::AlignRight | Qt::AlignVCenter,
                   when.mid(5));  // "MM/dd HH:mm"
        p.setPen(kTextColour);
        p.drawText(QRect(r.left() + 5, r.top() + 115, kTileWidth - 10, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(small).elidedText(words, Qt::ElideRight, kTileWidth - 10));
        if (i == selected_) {
            p.setPen(QPen(kSelectedColour, 2));
            p.setBrush(Qt::NoBrush);
            // The frame is inset by one pixel so the 2-pixel pen stays inside the tile.
            p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        }
    }
}

void TSaveScreen::mouseReleaseEvent(QMouseEvent* e)
{
    const QPointF at = ToStage(e->position());
    // The right button closes the screen wherever it is released.
    if (e->button() == Qt::RightButton) {
        Close();
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // The tabs are tested before the tiles; a click on a tab only switches the mode and chooses
    // nothing.
    for (TMode m : {TMode::Save, TMode::Load})
        if (QRectF(TabRect(m)).contains(at)) {
            SetMode(m);
            return;
        }
    const int tile = TileAt(at);
    if (tile < 0) return;
    Select(tile);
    // A single click both selects the tile and chooses it in the current mode.
    if (OnChoose) OnChoose(mode_, tile);
}

void TSaveScreen::mouseMoveEvent(QMouseEvent* e)
{
    const int tile = TileAt(ToStage(e->position()));
    // Hovering moves the same selection the arrow keys move.
    if (tile >= 0 && tile != selected_) Select(tile);
}

void TSaveScreen::keyPressEvent(QKeyEvent* e)
{
    // Arrow keys wrap with a modulo, and max(1, count) avoids dividing by zero. With 5 tiles, Left
    // from 0 gives (0 + 4) % 5 = 4, and Down from 3 gives 7 % 5 = 2.
    const int count = static_cast<int>(tiles_.size());
    switch (e->key()) {
    case Qt::Key_Escape:
        Close();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        SetMode(mode_ == TMode::Save ? TMode::Load : TMode::Save);
        return;
    case Qt::Key_Left:
        Select((selected_ + count - 1) % std::max(1, count));
        return;
    case Qt::Key_Right:
        Select((selected_ + 1) % std::max(1, count));
        return;
    case Qt::Key_Up:
        Select((selected_ + count - kColumns) % std::max(1, count));
        return;
    case Qt::Key_Down:
        Select((selected_ + kColumns) % std::max(1, count));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter, Return and Space choose the selected tile in the current mode, as a click would.
        if (OnChoose) OnChoose(mode_, selected_);
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (OnDelete) OnDelete(selected_);
        return;
    default:
        e->accept();  // nothing reaches the story while the screen is open
        return;
    }
}

void TSaveScreen::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();  // the right button closes the screen (mouseReleaseEvent)
}

void TSaveScreen::wheelEvent(QWheelEvent* e)
{
    e->accept();  // the history stays closed under the screen
}

bool TSaveScreen::event(QEvent* e)
{
    // Its keys are its own while it is open: Delete is no 終了, Tab no skip,
    // F5 no reload. The keys that open the screens and the quick saves
    // still reach the window's shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        // Accepting ShortcutOverride delivers the key to keyPressEvent instead of the window's
        // shortcut. F6 to F9 are left alone because Saves.cpp binds them to the two screens and
        // the quick save and load.
        if (!(key >= Qt::Key_F6 && key <= Qt::Key_F9)) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}
