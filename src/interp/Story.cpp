// The story's own state: construction, where it is, and its music and sound.
#include "interp/Story.h"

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
void TStory::PlaySoundEffect(const std::string& argument) { sound_.PlayOnce(ScenarioFolder + argument); }
