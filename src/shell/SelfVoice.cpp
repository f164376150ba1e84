/*
 * Reads text aloud through Qt's text-to-speech. Start makes the engine once and returns an empty
 * string when speech can be used, or else a message for the reader. Say picks a Japanese or system
 * locale for each text, and each call cuts off what is being spoken.
 */
#include "shell/SelfVoice.h"

#include <QTextToSpeech>
#include <algorithm>

#include "shell/EventLog.h"

QLocale SpokenLocale(const QString& text)
{
    // The first kana, ideograph or half-width katakana found makes the text Japanese: "あ" is
    // Japanese, while "Hello" gets the system locale.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Kana, the CJK ideographs and the half-width forms; surrogates are
        // the rarer ideographs.
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFF66 && u <= 0xFF9F) || c.isHighSurrogate())
            return QLocale(QLocale::Japanese, QLocale::Japan);
    }
    return QLocale::system();
}

namespace {

bool HasLanguage(const QTextToSpeech& engine, QLocale::Language language)
{
    const QList<QLocale> locales = engine.availableLocales();
    return std::any_of(locales.begin(), locales.end(), [language](const QLocale& l) { return l.language() == language; });
}

} // namespace

QString TSelfVoice::Start()
{
    // The engine is made once and owned by owner_; later calls only check it again.
    if (!engine_) {
        // speech-dispatcher where it is; else whatever Qt has.
        const bool speechd = QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"));
        engine_ = speechd ? new QTextToSpeech(QStringLiteral("speechd"), owner_) : new QTextToSpeech(owner_);
        if (EventLogOn())
            QObject::connect(engine_, &QTextToSpeech::stateChanged, owner_, [](QTextToSpeech::State state) {
                LogEvent(state == QTextToSpeech::Speaking ? QStringLiteral("speech speaking")
                                                          : QStringLiteral("speech idle"));
            });
    }
    // The error text names the engine's own error.
    if (engine_->state() == QTextToSpeech::Error || QTextToSpeech::availableEngines().isEmpty())
        return QStringLiteral("音声合成が使えません（%1）。\nspeech-dispatcher と日本語の声"
                              "（speech-dispatcher-espeak-ng など）を入れると読み上げます。")
            .arg(engine_->errorString());
    if (!HasLanguage(*engine_, QLocale::Japanese))
        return QStringLiteral("日本語の声が入っていません。\nspeech-dispatcher に日本語の声"
                              "（speech-dispatcher-espeak-ng など）を入れると読み上げます。");
    return QString();
}

bool TSelfVoice::CanSay(const QString& text) const
{
    return engine_ && engine_->state() != QTextToSpeech::Error &&
           HasLanguage(*engine_, SpokenLocale(text).language());
}

void TSelfVoice::Say(const QString& text)
{
    if (!engine_ || text.isEmpty()) return;
    // Nothing is spoken when no voice is installed for the text's language.
    if (!CanSay(text)) return;
    if (EventLogOn()) LogEvent(QStringLiteral("say ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    const QLocale locale = SpokenLocale(text);
    // The locale is set only when the language changes.
    if (engine_->locale().language() != locale.language()) engine_->setLocale(locale);
    // Stopping first makes new text replace, rather than queue behind, what is being spoken.
    engine_->stop();
    engine_->say(text);
}

void TSelfVoice::Stop()
{
    if (engine_) engine_->stop();
}
