// What the reader sees of the text and what the menu offers, computed from
// the story, the screen and the reading comforts at any moment. The window
// and the recording stage show it; nothing stores it.
#pragma once
#include <QColor>
#include <array>
#include <string>

// A text label as the reader sees it.
struct TLabelState {
    std::string Caption;
    QRgb Color = qRgb(255, 255, 255);
    bool Visible = true;
    bool Enabled = true;  // takes clicks (the answer buttons)
};

struct TView {
    std::array<TLabelState, 10> Lines;  // ShadowLabel1 ... ShadowLabel10, top to bottom
    TLabelState Speaker;
    std::array<TLabelState, 3> Answers;  // A, B and C: a shown button is also enabled
    bool SaveEnabled = false;
    bool LoadEnabled = false;
    bool MaeDocEnabled = false;  // the previous page may be shown
    // While the history is open: where it is ("履歴　3／5") and the answer
    // taken at the page's choice, if any ("選んだ答え　…"). Shift-JIS.
    TLabelState HistoryPlace;
    TLabelState HistoryAnswer;
};

// The colours of the three kinds of page: the story's own, the previous page
// read again, and a page of the history.
constexpr QRgb kPageColor = qRgb(255, 255, 255);
constexpr QRgb kPreviousPageColor = qRgb(192, 192, 192);
constexpr QRgb kHistoryColor = qRgb(176, 208, 255);
constexpr QRgb kAnswerColor = qRgb(128, 128, 128);
// The same on the reader's band behind the text (widgets/TextBackdrop.h):
// each keeps at least 4.5:1 (WCAG) against the lightest the band can be, the
// lighter band over pure white; the page's white keeps 6.4:1 there. An answer
// not under the pointer takes the answers' colour; the one under it stays white.
constexpr QRgb kPreviousPageColorOnBand = qRgb(224, 224, 224);
constexpr QRgb kHistoryColorOnBand = qRgb(200, 224, 255);
constexpr QRgb kAnswerColorOnBand = qRgb(224, 224, 224);
