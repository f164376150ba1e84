// An image component: shows its picture unscaled from the top-left corner.
#pragma once
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QImage Picture;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        // Only what an opaque picture leaves uncovered is filled black.
        QRegion uncovered(e->rect());
        if (!Picture.isNull() && !Picture.hasAlphaChannel()) uncovered -= QRect(QPoint(0, 0), Picture.size());
        for (const QRect& r : uncovered) p.fillRect(r, Qt::black);
        if (!Picture.isNull()) p.drawImage(0, 0, Picture);
    }
};
