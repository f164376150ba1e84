// A text label that draws its caption up to three times: a shadow copy, a
// highlight copy and the text itself, each in its own colour and offset.
#pragma once
#include <QColor>
#include <QFont>
#include <QSize>
#include <QWidget>
#include <functional>
#include <string>

// Shadow or highlight settings of a label.
class TShadow {
public:
    bool Visible() const { return visible_; }
    QColor Color() const { return color_; }
    int OffsetLeft() const { return offsetLeft_; }
    int OffsetTop() const { return offsetTop_; }
    // Each setter stores a new value and then notifies; an equal value does nothing.
    void SetVisible(bool value);
    void SetColor(const QColor& value);
    void SetOffsetLeft(int value);
    void SetOffsetTop(int value);

    std::function<void(TShadow*)> OnChange;

private:
    void Changed();
    bool visible_ = true;
    QColor color_ = QColor(192, 192, 192);
    int offsetLeft_ = 1;
    int offsetTop_ = 1;
};

// The window's text lines and answer buttons: the main form makes them at
// these sizes in this font size (bold), the checker measures against them.
constexpr int kTextLineWidth = 581, kTextLineHeight = 31;
constexpr int kAnswerWidth = 165, kAnswerHeight = 28;
constexpr int kTextPixelSize = 24;

// The Gothic face of the window's labels at a pixel size: the Windows face
// where it is installed, otherwise its substitute on this system (the
// substitution for the Windows name is installed at the first call): the
// window and the checker measure with the same font.
QFont GothicFont(int pixelSize, bool bold);
void InstallGothicSubstitution();

// The text a caption of Shift-JIS bytes is drawn as (a blank for an empty one).
QString LabelText(const std::string& caption, bool showAccelChar);
// The flags a label's text is drawn with.
int LabelDrawFlags(Qt::Alignment alignment, bool wordWrap, bool showAccelChar);
// Whether a label of the given size, font and draw flags shows all the ink of
// the text (the text itself, not its shadow): the window's own measure, the
// text drawn as PaintTo draws it. Metrics decide where they leave no doubt;
// near the edge the text is drawn and its pixels looked at.
bool LabelShowsWhole(const QFont& font, int drawFlags, QSize size, const QString& text);

class TShadowLabel : public QWidget {
public:
    explicit TShadowLabel(QWidget* parent = nullptr);

    // The caption as Shift-JIS bytes, exactly as the scenario gave it.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& bytes);

    TShadow* Highlight() { return &highlight_; }
    TShadow* Shadow() { return &shadow_; }

    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& c);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool on);
    // The shadow drawn all around the text (an outline) instead of at its
    // offset; the reader's choice, the offsets and colours stay as set.
    bool Outline() const { return outline_; }
    void SetOutline(bool on);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);
    // The label's own enabled setting (a disabled parent does not change it).
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

    std::function<void()> OnClick;
    std::function<void()> OnMouseMove;

    // The text as it is drawn (the caption decoded, a blank for an empty one).
    QString DisplayText() const;
    // The whole text is seen: no ink of it falls outside the label.
    bool ShowsWholeText() const;
    // Paints onto any device, as the label would on screen; with glyphs, its
    // text is drawn from that cache where it can be.
    void PaintTo(QPainter& painter, class TGlyphCache* glyphs = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    std::string caption_;
    TShadow highlight_;
    TShadow shadow_;
    QColor fontColor_ = Qt::black;
    QColor color_ = Qt::white;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    bool transparent_ = false;
    bool outline_ = false;
    bool pressed_ = false;
};
