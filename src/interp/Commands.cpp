// The command set: one operation per head, each reading its argument by byte
// positions.
#include <algorithm>

#include "base/Convert.h"
#include "interp/Arguments.h"
#include "interp/Branching.h"
#include "interp/CommandTable.h"
#include "interp/Story.h"

namespace {

// Composes unless the next line's command joins the batch (its row says so),
// so that a scene set up over several lines appears at once.
void ComposeBatched(TStory& f)
{
    const int next = f.LineCursor + 1;
    // Past the last line nothing can join the batch.
    if (next >= 0 && next < f.Script->Lines.Count()) {
        const TCommand* command = FindCommand(LineHead(f.Script->Lines.Get(next)));
        if (command && command->JoinsBatch) return;
    }
    f.Screen.Compose();
}

std::string PictureName(const TStory& f, const std::string& argument)
{
    return argument == "nothing" ? std::string("nothing") : f.ScenarioFolder + argument;
}

// ".b", ".u", ".l": a new background takes the persons away; their positions stay.
void SetBackground(TStory& f, const std::string& argument)
{
    f.Screen.BackPicName = PictureName(f, argument);
    for (int slot = 1; slot <= 4; ++slot) f.Screen.PersonPicName[slot] = "nothing";
    f.Screen.BackChanged = true;
}

void SetPerson(TStory& f, const std::string& argument)
{
    const std::string slotByte = ArgBytes(argument, 1, 1);
    const std::string position = ArgBytes(argument, 2, 1);
    const std::string file = ArgBytes(argument, 4, std::string::npos);
    if (slotByte.size() == 1 && slotByte[0] >= '1' && slotByte[0] <= '4') {
        const int slot = slotByte[0] - '0';
        if (!file.empty()) f.Screen.PersonPicName[slot] = f.ScenarioFolder + file;
        if (file == "nothing") f.Screen.PersonPicName[slot] = "nothing";
        f.Screen.PersonPos[slot] = position == "c" || position == "r" || position == "l" ? position : "c";
    }
    ComposeBatched(f);
}

constexpr int kLongestPause = 60000;

void Pause(TStory& f, const std::string& argument)
{
    f.LockInput();
    f.GetStage().PaintFrame("pause");
    f.RepaintText();
    const int ms = StrToInt(argument);
    // The sleep service takes no negative count; a negative pause is none.
    // Clicks are dropped for as long as a pause lasts, so a slip of the
    // author's finger (".t 2000000" for two seconds) must not hold the
    // reader for half an hour: a pause lasts at most a minute.
    f.Screen.Wait(std::clamp(ms, 0, kLongestPause));
    f.GetStage().PaintFrame("pause");
    f.RepaintText();
}

// What each head does.
void End(TStory& f, const std::string&)
{
    // The player keeps the flags and the read lines, and starts afresh.
    f.Host().StoryEnded();
    f.LineCursor = 0;
}

void Wait(TStory& f, const std::string&)
{
    f.HoldPage();
}

void NewPage(TStory& f, const std::string&)
{
    f.TurnPage();
    f.ClearPage();
}

void Music(TStory& f, const std::string& argument)
{
    f.ChangeMusic(argument);
}

void Sound(TStory& f, const std::string& argument)
{
    f.PlaySoundEffect(argument);
}

void Background(TStory& f, const std::string& argument)
{
    SetBackground(f, argument);
    ComposeBatched(f);
}

void TallBackground(TStory& f, const std::string& argument)
{
    SetBackground(f, argument);
    f.Screen.PanVertical();
}

void WideBackground(TStory& f, const std::string& argument)
{
    SetBackground(f, argument);
    f.Screen.PanHorizontal();
}

void SubPicture(TStory& f, const std::string& argument)
{
    f.Screen.SubPicName = PictureName(f, argument);
    f.Screen.Compose();
}

void Person(TStory& f, const std::string& argument)
{
    SetPerson(f, argument);
}

// A level 1 to 5; any other number gives the command's own default.
int LevelOr(const std::string& argument, int fallback)
{
    const int level = StrToInt(argument);
    return level >= 1 && level <= 5 ? level : fallback;
}

constexpr int kTintFallback = 1, kShadeFallback = 3;

void Tint(TStory& f, const std::string& argument)
{
    f.Screen.FadeLevel = LevelOr(argument, kTintFallback);
    ComposeBatched(f);
}

void Shade(TStory& f, const std::string& argument)
{
    f.ShadeLevel = LevelOr(argument, kShadeFallback);
    ComposeBatched(f);
}

void TintColour(TStory& f, const std::string& argument)
{
    if (argument == "black" || argument == "white") f.Screen.FadeColor = argument;
}

void Transition(TStory& f, const std::string& argument)
{
    if (argument == "normal" || argument == "fade") f.Screen.TransitionMode = argument;
}

void Jump(TStory& f, const std::string& argument)
{
    f.JumpToLabel(argument);
}

void Choice(TStory& f, const std::string& argument)
{
    OfferChoice(f, argument);
}

void Flag(TStory& f, const std::string& argument)
{
    SetFlag(f, argument);
}

void FlagTest(TStory& f, const std::string& argument)
{
    TestFlag(f, argument);
}

void Nothing(TStory&, const std::string&) {}

// The command set: the head, what it does, how it reads its argument, whether
// the run stops after its line, where the run goes from it and what the
// checker checks. A new command is one row here and one function above.
constexpr TArgument kNone = TArgument::None;
constexpr TFlow kFallsThrough = TFlow::FallsThrough;
constexpr TCheck kArgument = TCheck::Argument, kNothing = TCheck::Nothing;
constexpr bool Stop = true;
constexpr TCommand kCommands[] = {
    {.Head = ".e", .Run = End, .Argument = kNone, .Stops = Stop, .Flow = TFlow::Ends, .Check = kNothing},
    {.Head = ".w", .Run = Wait, .Argument = kNone, .Stops = Stop, .Flow = TFlow::Waits, .Check = kNothing},
    {.Head = ".d", .Run = NewPage, .Argument = kNone, .Flow = kFallsThrough, .Check = kNothing},
    {.Head = ".t", .Run = Pause, .Argument = TArgument::Milliseconds, .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".m", .Run = Music, .Argument = TArgument::Music, .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".a", .Run = Sound, .Argument = TArgument::Sound, .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".b", .Run = Background, .Argument = TArgument::Picture, .Picture = TPictureKind::Background,
     .Flow = kFallsThrough, .Check = kArgument, .JoinsBatch = true},
    {.Head = ".u", .Run = TallBackground, .Argument = TArgument::Picture, .Picture = TPictureKind::Tall,
     .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".l", .Run = WideBackground, .Argument = TArgument::Picture, .Picture = TPictureKind::Wide,
     .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".s", .Run = SubPicture, .Argument = TArgument::Picture, .Picture = TPictureKind::Sub,
     .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".p", .Run = Person, .Argument = TArgument::Person, .Flow = kFallsThrough, .Check = kArgument,
     .JoinsBatch = true},
    {.Head = ".n", .Run = Tint, .Argument = TArgument::Level, .Fallback = kTintFallback, .Flow = kFallsThrough,
     .Check = kArgument, .JoinsBatch = true},
    {.Head = ".k", .Run = Shade, .Argument = TArgument::Level, .Fallback = kShadeFallback, .Flow = kFallsThrough,
     .Check = kArgument, .JoinsBatch = true},
    {.Head = ".c", .Run = TintColour, .Argument = TArgument::ColourWord, .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".x", .Run = Transition, .Argument = TArgument::TransitionWord, .Flow = kFallsThrough,
     .Check = kArgument},
    {.Head = ".j", .Run = Jump, .Argument = TArgument::Label, .Flow = TFlow::Jumps, .Check = kArgument},
    {.Head = ".?", .Run = Choice, .Argument = TArgument::Choice, .Stops = Stop, .Flow = TFlow::OffersChoice,
     .Check = kArgument},
    {.Head = ".f", .Run = Flag, .Argument = TArgument::FlagSet, .Flow = kFallsThrough, .Check = kArgument},
    {.Head = ".!", .Run = FlagTest, .Argument = TArgument::FlagTest, .Flow = TFlow::TestsFlag, .Check = kArgument},
    // A target line of ".?" or ".!"; on its own it does nothing.
    {.Head = "..", .Run = Nothing, .Argument = kNone, .Flow = kFallsThrough, .Check = kNothing},
};

} // namespace

std::span<const TCommand> CommandTable()
{
    return kCommands;
}

const TCommand* FindCommand(std::string_view head)
{
    for (const TCommand& row : kCommands)
        if (row.Head == head) return &row;
    return nullptr;
}

bool TStory::ExecuteCommand(const std::string& head, const std::string& argument)
{
    // Heads that name no command do nothing.
    const TCommand* command = FindCommand(head);
    if (!command || !command->Run) return false;
    command->Run(*this, argument);
    return command->Stops;
}
