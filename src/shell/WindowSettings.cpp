// The window as the reader left it, in the user's configuration folder
// (~/.config/qorix/qorix.conf): the program folder's files keep their
// formats, and this is not the story's business. Writes go through
// ChangeSettings (SettingsFile.h).
#include <QSettings>
#include <algorithm>

#include "shell/MainForm.h"
#include "shell/SettingsFile.h"

namespace {

const QString kName = QStringLiteral("qorix");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kSkipUnread = QStringLiteral("reading/skipUnread");
const QString kAskSkipUnread = QStringLiteral("reading/askBeforeSkippingUnread");
const QString kAutoDelay = QStringLiteral("reading/autoDelay");
const QString kMusicVolume = QStringLiteral("volume/music");
const QString kSoundVolume = QStringLiteral("volume/sound");
// 0 none, 1 the light band, 2 the dark one.
const QString kBackdrop = QStringLiteral("text/backdrop");
const QString kOutline = QStringLiteral("text/outline");
// Each new text to the clipboard, and read aloud.
const QString kCopyNew = QStringLiteral("text/copyNew");
const QString kSpeak = QStringLiteral("text/speak");
// A save or load told by a notice on the stage instead of a box.
const QString kNotice = QStringLiteral("reading/noticeInsteadOfBox");
// How long the story has waited before the click-wait mark shows, in ms;
// set by hand only.
const QString kMarkDelay = QStringLiteral("reading/markDelay");

} // namespace

bool TMainForm::RestoreWindow()
{
    RememberWindow = true;
    const QByteArray geometry = QSettings(QSettings::NativeFormat, QSettings::UserScope, kName, kName).value(kGeometry).toByteArray();
    // Full screen comes back with the geometry; it is the scaled one, as a
    // switched display mode is never saved.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) return false;
    if (windowState() & Qt::WindowFullScreen) {
        // Leaving it goes to the window the reader had before it.
        const QRect normal = normalGeometry();
        if (normal.isValid()) windowPlace_ = normal;
        SetScreenMode(TScreenMode::Fit);
    }
    return true;
}

void TMainForm::SaveWindow()
{
    // In a switched display mode the window's size is the mode's: the one
    // before it stays.
    if (fullScreenPanel_) return;
    const QByteArray geometry = saveGeometry();
    ChangeSettings([&](QSettings& s) { s.setValue(kGeometry, geometry); });
}

void TMainForm::LoadPreferences()
{
    RememberPreferences = true;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kName, kName);
    TReadingState& r = Player.Reading;
    r.SkipUnread = s.value(kSkipUnread, false).toBool();
    r.AskBeforeSkippingUnread = s.value(kAskSkipUnread, true).toBool();
    // A hand-edited value outside the menu's choices is taken as the nearest one.
    r.AutoDelay = std::clamp(s.value(kAutoDelay, r.AutoDelay).toInt(), kAutoDelays[0], kAutoDelays[2]);
    r.MusicVolume = std::clamp(s.value(kMusicVolume, 5).toInt(), 0, 5);
    r.SoundVolume = std::clamp(s.value(kSoundVolume, 5).toInt(), 0, 5);
    r.Backdrop = static_cast<TBackdrop>(std::clamp(s.value(kBackdrop, 0).toInt(), 0, 2));
    r.Outline = s.value(kOutline, false).toBool();
    r.CopyNewText = s.value(kCopyNew, false).toBool();
    r.SpeakNewText = s.value(kSpeak, false).toBool();
    r.NoticeInsteadOfBox = s.value(kNotice, false).toBool();
    MarkDelayMs = std::clamp(s.value(kMarkDelay, MarkDelayMs).toInt(), 0, 3600000);
    ShowPreferences();
    ApplyVolumes();
    ShowTextLook();
}

void TMainForm::SavePreferences()
{
    ShowPreferences();
    if (!RememberPreferences) return;
    const TReadingState& r = Player.Reading;
    ChangeSettings([&r](QSettings& s) {
        s.setValue(kSkipUnread, r.SkipUnread);
        s.setValue(kAskSkipUnread, r.AskBeforeSkippingUnread);
        s.setValue(kAutoDelay, r.AutoDelay);
        s.setValue(kMusicVolume, r.MusicVolume);
        s.setValue(kSoundVolume, r.SoundVolume);
        s.setValue(kBackdrop, static_cast<int>(r.Backdrop));
        s.setValue(kOutline, r.Outline);
        s.setValue(kCopyNew, r.CopyNewText);
        s.setValue(kSpeak, r.SpeakNewText);
        s.setValue(kNotice, r.NoticeInsteadOfBox);
    });
}

void TMainForm::ApplyVolumes()
{
    Player.BGMPlayer().SetVolume(Player.Reading.MusicVolume);
    Player.SoundPlayer().SetVolume(Player.Reading.SoundVolume);
}
