// The stage as a screen reader meets it, through Qt's accessibility (AT-SPI
// on Linux): the page as one text whose new lines are told when the story
// stops, the speaker, the answers as buttons with their captions and number
// keys, where the story waits, the history's place. The window paints its
// own text, so without these a screen reader finds nothing on it.
//
// The interfaces are made only when an accessibility client asks for them
// (Qt's factory), and nothing is told while none listens: a reader without
// one pays nothing.
#pragma once
#include <QString>

class TMainForm;

// Once, with the application: the window's labels get the interfaces below.
void InstallAccessibleStage();

// What the page object says: the page's text (the story's own, the previous
// page or a history page; the speaker first) and where the story waits.
QString AccessiblePageText(const TMainForm& form);
QString AccessiblePageState(const TMainForm& form);

// After each of the window's jobs: while a client listens, tells it what
// changed on the page since the last time (the text, the waiting state).
class TStageAnnouncer {
public:
    void Update(TMainForm& form);
    // The window was activated and takes the keys: the page is what a screen
    // reader follows (told at the next Update when no client listened yet).
    void FocusPage(TMainForm& form);

private:
    QString text_;
    QString state_;
    bool focusPending_ = false;
};
