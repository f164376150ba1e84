// The player's own operations: construction, start and close, the reset, the
// error display, the key map and the recent entries.
#include "player/Player.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/Sjis.h"
#include "present/Music.h"

namespace {

// Lines 7 to 10 of the first page, before any scenario.
const char* const kStartCaptions[4] = {
    "　　サウンドノベルシナリオプレーヤーです。",
    "　　右クリックでポップアップメニューが開きます。",
    "　　まず、シナリオファイルを読み込んでください。",
    "　　テキストリーダーとしても使えます。",
};

// Before any scenario and after a failed open no answer is on offer, although
// CanAdvance is false; an answer key then has no label to go to and would run
// the empty line list, so it is ignored. A pending choice shows button A,
// unless the previous page hides it for the moment.
bool AnswerOnOffer(const TPlayer& f)
{
    return f.View().Answers[0].Visible || f.PrevShown;
}

} // namespace

TPlayer::TPlayer(Stage& stage, IMusicPlayer& music, ISoundPlayer& sound)
    : TStory(stage, screen_, music, sound, *this), SaveFile(stage), screen_(stage, *this)
{
    for (int n = 7; n <= 10; ++n) Page[static_cast<size_t>(n - 1)] = Utf8ToSjis(kStartCaptions[n - 7]);
}

void TPlayer::Guarded(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::bad_alloc&) {
        ShowError("メモリが足りません");
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TPlayer::ShowError(const std::string& utf8Text)
{
    ++ErrorsShown;
    ShowMessage(utf8Text);
}

void TPlayer::ShowMessage(const std::string& utf8Text)
{
    stage_.ShowMessage(utf8Text);
}

void TPlayer::Start(const std::string& programFolder)
{
    ProductName = "Qorix";
    BaseName = "mepla";
    SaveExt = ".ssv";
    TextLineCount = 10;
    Screen.CenterDivisor = 2;
    ProgramFolder = programFolder;
    SetTitle(ProductName);
    GlobalFlags.fill(0);
    CanAdvance = false;
    Script = TScript::FromLines({"", "", ""});
    SaveFile.Lines.Clear();
    Recent.Lines.Clear();
    // A step that fails is reported and start-up goes on.
    Guarded([this] { LoadRecentFile(); });
}

void TPlayer::Close()
{
    Script = TScript::FromLines(std::vector<std::string>());
    SaveFile.Lines.Clear();
    Guarded([this] { SaveRecentFile(); });
    Recent.Lines.Clear();
}

void TPlayer::ResetPlayer()
{
    StopMusic();
    PrevPageSpeaker.clear();
    PageSpeaker.clear();
    for (int i = 0; i < 10; ++i) {
        PrevPageText[static_cast<size_t>(i)].clear();
        PageText[static_cast<size_t>(i)].clear();
    }
    PrevPageKept = false;
    PrevShown = false;
    LineCursor = 1;
    TextLineIndex = 0;
    PageStartCursor = -1;
    ShadeLevel = 3;
    Screen.ResetLayers();
    Screen.Compose();
    for (std::string& l : Page) l.clear();
    Speaker.clear();
    StoryFlags.fill(0);
    HideAnswers();
}

void TPlayer::PressKey(int ch)
{
    // Any key brings hidden text back, and ends skip and auto mode, and does
    // nothing more; the history takes only the keys that close it.
    if (Reading.TextHidden) {
        ShowHiddenText();
        return;
    }
    if (Skipping() || Reading.AutoOn) {
        StopSelfAdvance();
        if (ch == ' ' || ch == 13) return;
    }
    // "g" in the history: the story goes on from the page shown.
    if (HistoryOpen() && (ch == 'g' || ch == 'G')) {
        ReadOnFromHistory();
        return;
    }
    if (HistoryOpen() && ch != ' ' && ch != 13) return;
    switch (ch) {
    case 'h': case 'H':
        ToggleText();
        return;
    case 'o': case 'O':
        SetAuto(!Reading.AutoOn);
        return;
    case ' ':
    case 13:
        Advance();
        return;
    case '1': case 'a': case 'A':
        if (!CanAdvance && AnswerOnOffer(*this)) Answer(1);
        return;
    case '2': case 'b': case 'B':
        if (!CanAdvance && AnswerOnOffer(*this)) Answer(2);
        return;
    case '3': case 'c': case 'C':
        if (!CanAdvance && AnswerOnOffer(*this)) Answer(3);
        return;
    case 'f': case 'F':
        if (SLoadEnabled) ChooseScenario();
        return;
    case 'v': case 'V':
        if (AboutVerEnabled) ShowAbout();
        return;
    case 'd': case 'D':
        if (ExitEnabled) AskToQuit();
        return;
    case 'r': case 'R':
        if (View().MaeDocEnabled) ShowPrevPage();
        return;
    case 's': case 'S':
        if (View().SaveEnabled) SaveBookmark(3);
        return;
    case 'l': case 'L':
        if (View().LoadEnabled) LoadBookmark(3);
        return;
    default:
        return;
    }
}

std::string TPlayer::RecentFilePath() const { return ProgramFolder + BaseName + ".rdf"; }

void TPlayer::LoadRecentFile()
{
    Recent.Load(RecentFilePath());
    stage_.Changed();
}

void TPlayer::SaveRecentFile() { Recent.Save(RecentFilePath()); }

bool IsScenarioFileName(const std::string& path)
{
    const std::string ext = ExtractFileExt(path);
    return ext == ".txt" || ext == ".TXT" || ext == ".snr" || ext == ".SNR";
}

void TPlayer::RestartEndedMusic() { ::RestartEndedMusic(music_); }

void TPlayer::Advance()
{
    // The reading comforts take the click first: it brings the hidden text
    // back, closes the history, or ends skip and auto mode, and goes no further.
    if (Reading.TextHidden) {
        ShowHiddenText();
        return;
    }
    if (HistoryOpen()) {
        CloseHistory();
        return;
    }
    if (Skipping() || Reading.AutoOn) {
        StopSelfAdvance();
        return;
    }
    if (InputLocked) return;
    if (PrevShown) RestorePage();
    else if (CanAdvance) RunScenario();
}

void TPlayer::Answer(int slot)
{
    if (InputLocked || HistoryOpen() || Reading.TextHidden) return;
    // Before any scenario and after a failed open no click can advance and no
    // answer is offered (nor hidden by the re-read view): there is nothing to
    // answer, and the stale labels must not start a run.
    if (!CanAdvance && !View().Answers[0].Visible && !PrevShown) return;
    if (!CanAdvance && slot >= 1 && slot <= 3) NoteAnswer(slot);
    if (slot == 1) TakeAnswer(AnswerLabelA);
    else if (slot == 2) TakeAnswer(AnswerLabelB);
    else if (slot == 3) TakeAnswer(AnswerLabelC);
}

void TPlayer::StoryEnded()
{
    // The end still resets and stops when the flags cannot be written; that
    // failure is shown on its own.
    Guarded([this] { WriteGlobalFlags(); });
    Guarded([this] { SaveReadLines(); });
    ResetPlayer();
}
