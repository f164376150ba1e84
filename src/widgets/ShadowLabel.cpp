#include "widgets/ShadowLabel.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/Sjis.h"
#include "widgets/GlyphCache.h"

void TShadow::Changed()
{
    if (OnChange) OnChange(this);
}

void TShadow::SetVisible(bool value)
{
    if (value == visible_) return;
    visible_ = value;
    Changed();
}

void TShadow::SetColor(const QColor& value)
{
    if (value == color_) return;
    color_ = value;
    Changed();
}

void TShadow::SetOffsetLeft(int value)
{
    if (value == offsetLeft_) return;
    offsetLeft_ = value;
    Changed();
}

void TShadow::SetOffsetTop(int value)
{
    if (value == offsetTop_) return;
    offsetTop_ = value;
    Changed();
}

TShadowLabel::TShadowLabel(QWidget* parent) : QWidget(parent)
{
    highlight_.SetColor(QColor(255, 255, 255));
    highlight_.SetOffsetLeft(-1);
    highlight_.SetOffsetTop(-1);
    auto invalidate = [this](TShadow*) { update(); };
    highlight_.OnChange = invalidate;
    shadow_.OnChange = invalidate;
    setMouseTracking(true);
}

void TShadowLabel::SetCaption(const std::string& bytes)
{
    if (bytes == caption_) return;
    caption_ = bytes;
    update();
    // A screen reader hears the label's new text (nothing while none listens).
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void TShadowLabel::SetFontColor(const QColor& c)
{
    if (c == fontColor_) return;
    fontColor_ = c;
    update();
}

void TShadowLabel::SetAlignment(Qt::Alignment a)
{
    alignment_ = a;
    update();
}

void TShadowLabel::SetWordWrap(bool on)
{
    wordWrap_ = on;
    update();
}

void TShadowLabel::SetShowAccelChar(bool on)
{
    showAccelChar_ = on;
    update();
}

void TShadowLabel::SetTransparent(bool on)
{
    transparent_ = on;
    setAttribute(Qt::WA_TranslucentBackground, on);
    update();
}

void TShadowLabel::SetOutline(bool on)
{
    if (on == outline_) return;
    outline_ = on;
    update();
}

void TShadowLabel::SetColor(const QColor& c)
{
    color_ = c;
    update();
}

void InstallGothicSubstitution()
{
    static const bool installed = [] {
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
        return true;
    }();
    (void)installed;
}

QFont GothicFont(int pixelSize, bool bold)
{
    InstallGothicSubstitution();
    // Where the Windows face is not installed its substitute is asked for by
    // its own name. Asked for by the Windows name, Qt takes the substitute
    // only after looking up fallback faces for every script of the text,
    // which cost some 3 ms before the first page; the glyphs are the same.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("ＭＳ Ｐゴシック"))
                                      ? QStringLiteral("ＭＳ Ｐゴシック")
                                      : QStringLiteral("IPAPGothic");
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QString LabelText(const std::string& caption, bool showAccelChar)
{
    QString text = SjisToQString(caption);
    if (text.isEmpty() || (showAccelChar && text == QLatin1String("&"))) text += QLatin1Char(' ');
    return text;
}

int LabelDrawFlags(Qt::Alignment alignment, bool wordWrap, bool showAccelChar)
{
    int flags = Qt::TextExpandTabs | Qt::AlignTop;
    if (alignment & Qt::AlignRight) flags |= Qt::AlignRight;
    else if (alignment & Qt::AlignHCenter) flags |= Qt::AlignHCenter;
    else flags |= Qt::AlignLeft;
    if (wordWrap) flags |= Qt::TextWordWrap;
    if (showAccelChar) flags |= Qt::TextShowMnemonic;
    return flags;
}

bool LabelShowsWhole(const QFont& font, int drawFlags, QSize size, const QString& text)
{
    const int w = size.width(), h = size.height();
    if (w <= 0 || h <= 0) return text.trimmed().isEmpty();
    // Left-aligned text that starts left of the label is cut in a label of
    // any width: only the other edges count for it.
    const bool left = !(drawFlags & (Qt::AlignHCenter | Qt::AlignRight));
    const int minimum = left ? -w : 0;
    // Where the layout puts the text (by its advance), and its ink around
    // that; a mnemonic or a tab changes the layout, so such text is drawn.
    if (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char('\t'))) {
        const QFontMetrics metrics(font);
        const int advance = metrics.horizontalAdvance(text);
        const int x = left ? 0 : (drawFlags & Qt::AlignRight) ? w - advance : (w - advance) / 2;
        const QRect ink = metrics.boundingRect(text);
        const int inkLeft = x + ink.left(), inkRight = x + ink.right();
        const int margin = 4;
        if (inkLeft >= minimum + margin && inkRight < w - margin) return true;
        if (inkLeft < minimum - margin || inkRight >= w + margin) return false;
    }
    // Near an edge: draw it with room on both sides and look for ink outside.
    QImage image(3 * w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(w, 0, w, h), drawFlags | Qt::TextDontClip, text);
    }
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < 3 * w; ++x)
            if (((x < w && !left) || x >= 2 * w) && qAlpha(row[x]) != 0) return false;
    }
    return true;
}

QString TShadowLabel::DisplayText() const
{
    return LabelText(caption_, showAccelChar_);
}

bool TShadowLabel::ShowsWholeText() const
{
    return LabelShowsWhole(font(), LabelDrawFlags(alignment_, wordWrap_, showAccelChar_), size(), DisplayText());
}

void TShadowLabel::PaintTo(QPainter& p, TGlyphCache* glyphs)
{
    const QString text = DisplayText();
    const int flags = LabelDrawFlags(alignment_, wordWrap_, showAccelChar_);

    const QRect r(0, 0, width(), height());
    p.setClipRect(r);
    if (!transparent_) p.fillRect(r, color_);
    // A caption of blanks shows no ink: nothing is laid out for it (the
    // empty lines of a page, the click surface over the whole window),
    // which spares a font of its own for the ones that are never written.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) return;
    p.setFont(font());
    p.setBrush(Qt::NoBrush);
    const QRect rh = r.translated(highlight_.OffsetLeft(), highlight_.OffsetTop());
    const QRect rs = r.translated(shadow_.OffsetLeft(), shadow_.OffsetTop());
    QColor shadowColor, highlightColor, textColor;
    if (Enabled()) {
        shadowColor = shadow_.Color();
        highlightColor = highlight_.Color();
        textColor = fontColor_;
    } else {
        // The button colours of the classic desktop scheme.
        shadowColor = QColor(128, 128, 128);
        highlightColor = QColor(255, 255, 255);
        textColor = QColor(128, 128, 128);
    }
    const auto draw = [&](const QRectF& at, const QColor& colour) {
        if (glyphs && glyphs->DrawText(p, at, flags, text, colour)) return;
        p.setPen(colour);
        p.drawText(at, flags, text);
    };
    if (shadow_.Visible() && outline_) {
        // Sixteen copies on a circle two pixels wide close the gaps that
        // eight would leave at the corners of a bold stroke.
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * 3.14159265358979 / 8;
            draw(QRectF(r).translated(2 * std::cos(a), 2 * std::sin(a)), shadowColor);
        }
    } else if (shadow_.Visible()) {
        draw(rs, shadowColor);
    }
    if (highlight_.Visible()) draw(rh, highlightColor);
    draw(r, textColor);
}

void TShadowLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintTo(p);
}

void TShadowLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) pressed_ = true;
    else e->ignore();
}

void TShadowLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    bool inside = rect().contains(e->position().toPoint());
    bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && inside && OnClick) OnClick();
}

void TShadowLabel::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove) OnMouseMove();
    e->accept();
}
