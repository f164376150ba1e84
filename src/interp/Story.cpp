// The story's own state: construction, where it is, and its music and sound.
#include "interp/Story.h"

#include "base/Errors.h"
#include "present/Music.h"

TStory::TStory(Stage& stage, TScreen& screen, IMusicPlayer& music, ISoundPlayer& sound, IStoryHost& host)
    : Screen(screen), stage_(stage), music_(music), sound_(sound), host_(host)
{
}

TStoryPosition TStory::Position() const
{
    TStoryPosition r;
    r.StoryFlags = StoryFlags;
    r.TextCaptions = Page;
    r.ShadeLevel = ShadeLevel;
    r.FadeLevel = Screen.FadeLevel;
    r.FadeColor = Screen.FadeColor;
    r.BackPicName = Screen.BackPicName;
    r.SubPicName = Screen.SubPicName;
    for (int s = 1; s <= 4; ++s) {
        r.PersonPicName[static_cast<size_t>(s - 1)] = Screen.PersonPicName[static_cast<size_t>(s)];
        r.PersonPos[static_cast<size_t>(s - 1)] = Screen.PersonPos[static_cast<size_t>(s)];
    }
    r.TransitionMode = Screen.TransitionMode;
    r.MusicName = music_.FileName();
    r.LineCursor = LineCursor;
    r.TextLineIndex = TextLineIndex;
    r.CanAdvance = CanAdvance;
    r.AnswerLabelA = AnswerLabelA;
    r.AnswerLabelB = AnswerLabelB;
    r.AnswerLabelC = AnswerLabelC;
    r.AbtnCaption = AnswerCaptions[0];
    r.BbtnCaption = AnswerCaptions[1];
    r.CbtnCaption = AnswerCaptions[2];
    r.SpeakerCaption = Speaker;
    return r;
}
void TStory::ChangeMusic(const std::string& argument)
{
    ::ChangeMusic(music_, ScenarioFolder + argument, argument == "nothing");
}

void TStory::StopMusic() { ::StopMusic(music_); }
void TStory::PlaySoundEffect(const std::string& argument)
{
    const std::string path = ScenarioFolder + argument;
    try {
        sound_.PlayOnce(path);
    } catch (const Exception& e) {
        // A sound is never worth stopping the story for: it stays silent and
        // the run goes on. The reader is told once per file and script (a
        // sound in a loop would box every round); "nothing" is the author's
        // way to cut off the last sound and is no mistake.
        if (argument == "nothing") return;
        if (soundsReportedIn_.lock() != Script) {
            soundsReported_.clear();
            soundsReportedIn_ = Script;
        }
        if (soundsReported_.insert(path).second) host_.ShowError(e.Message());
    }
}
