// Reading the new text aloud through the desktop's speech (Qt TextToSpeech,
// speech-dispatcher on Linux) for readers who hear the story rather than
// read it. The engine is made the first time the reader turns the voice on,
// never at start-up otherwise.
#pragma once
#include <QLocale>
#include <QObject>
#include <QString>

class QTextToSpeech;

// The language a text is spoken in: Japanese when it has kana or kanji,
// else the desktop's own.
QLocale SpokenLocale(const QString& text);

class TSelfVoice {
public:
    explicit TSelfVoice(QObject* owner) : owner_(owner) {}
    // Makes the engine the first time. Empty when Japanese text can be
    // spoken; else what is missing, in the reader's words.
    QString Start();
    // Says the text in its language, cutting off what is still being said;
    // nothing when no voice speaks that language. With the event log on,
    // logs "say " and the text given to the engine, on one line.
    void Say(const QString& text);
    void Stop();
    // The engine exists and has a voice for the text's language.
    bool CanSay(const QString& text) const;

private:
    QObject* owner_;
    QTextToSpeech* engine_ = nullptr;
};
