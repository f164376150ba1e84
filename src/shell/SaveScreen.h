// The save screen: a page drawn by the window over the stage (never into
// Gamen, so no bookmark or copy of the screen picture holds it). Its tiles
// are the player's save places (TPlayer::SaveTiles): the save file's three
// bookmarks, the quick save and the further slots, each with a thumbnail of
// the stage, when it was saved and the newest words. It is laid out on the
// 640 x 480 stage and drawn scaled over wherever the window shows the stage.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "player/Player.h"

class TSaveScreen : public QWidget {
public:
    explicit TSaveScreen(QWidget* parent);

    enum class TMode { Save, Load };
    TMode Mode() const { return mode_; }
    int Selected() const { return selected_; }

    // Opens in a mode over the stage area (window coordinates), or shows new tiles.
    void Open(TMode mode, const QRect& stageArea, std::vector<TPlayer::TSaveTile> tiles);
    void SetTiles(std::vector<TPlayer::TSaveTile> tiles);
    void Close();
    void SetMode(TMode mode);
    void Select(int index);

    // What the reader asked of a tile; the window runs it as a command.
    std::function<void(TMode mode, int index)> OnChoose;
    std::function<void(int index)> OnDelete;
    std::function<void()> OnClosed;

    // A tile's rectangle on the 640 x 480 stage, and the tile at a stage
    // point (-1 for none); the two tabs likewise.
    static QRect TileRect(int index);
    static QRect TabRect(TMode mode);
    int TileAt(const QPointF& stagePoint) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool event(QEvent* e) override;

private:
    QPointF ToStage(const QPointF& point) const;
    std::vector<TPlayer::TSaveTile> tiles_;
    TMode mode_ = TMode::Save;
    int selected_ = 0;
};
