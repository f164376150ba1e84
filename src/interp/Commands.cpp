// The command set: one operation per head, each reading its argument by byte
// positions.
#include <algorithm>

#include "base/Convert.h"
#include "interp/Arguments.h"
#include "interp/Branching.h"
#include "player/Player.h"

namespace {

// The heads whose lines join a batch of picture changes.
bool JoinsBatch(const std::string& head)
{
    return head == ".b" || head == ".n" || head == ".p" || head == ".k";
}

// Composes unless the next line changes the pictures again, so that a scene
// set up over several lines appears at once.
void ComposeBatched(TPlayer& f)
{
    const int next = f.LineCursor + 1;
    // Past the last line nothing can join the batch.
    if (next >= 0 && next < f.ScenarioLines.Count() && JoinsBatch(LineHead(f.ScenarioLines.Get(next)))) return;
    f.ComposeScreen();
}

std::string PictureName(const TPlayer& f, const std::string& argument)
{
    return argument == "nothing" ? std::string("nothing") : f.ScenarioFolder + argument;
}

// ".b", ".u", ".l": a new background takes the persons away; their positions stay.
void SetBackground(TPlayer& f, const std::string& argument)
{
    f.BackPicName = PictureName(f, argument);
    for (int slot = 1; slot <= 4; ++slot) f.PersonPicName[slot] = "nothing";
    f.BackChanged = true;
}

void SetPerson(TPlayer& f, const std::string& argument)
{
    const std::string slotByte = ArgBytes(argument, 1, 1);
    const std::string position = ArgBytes(argument, 2, 1);
    const std::string file = ArgBytes(argument, 4, std::string::npos);
    if (slotByte.size() == 1 && slotByte[0] >= '1' && slotByte[0] <= '4') {
        const int slot = slotByte[0] - '0';
        if (!file.empty()) f.PersonPicName[slot] = f.ScenarioFolder + file;
        if (file == "nothing") f.PersonPicName[slot] = "nothing";
        f.PersonPos[slot] = position == "c" || position == "r" || position == "l" ? position : "c";
    }
    ComposeBatched(f);
}

constexpr int kLongestPause = 60000;

void Pause(TPlayer& f, const std::string& argument)
{
    f.LockInput();
    f.GetStage().PaintFrame("pause");
    f.RepaintText();
    const int ms = StrToInt(argument);
    // The sleep service takes no negative count; a negative pause is none.
    // Clicks are dropped for as long as a pause lasts, so a slip of the
    // author's finger (".t 2000000" for two seconds) must not hold the
    // reader for half an hour: a pause lasts at most a minute.
    f.Wait(std::clamp(ms, 0, kLongestPause));
    f.GetStage().PaintFrame("pause");
    f.RepaintText();
}

// What each head does. A command returns Stop when the run ends after its line.
enum Outcome : bool { Go = false, Stop = true };

Outcome End(TPlayer& f, const std::string&)
{
    // The end still resets and stops when the flags cannot be written; that
    // failure is shown on its own.
    f.Guarded([&f] { f.WriteGlobalFlags(); });
    f.ResetPlayer();
    f.LineCursor = 0;
    return Stop;
}

Outcome Wait(TPlayer& f, const std::string&)
{
    f.HoldPage();
    return Stop;
}

Outcome NewPage(TPlayer& f, const std::string&)
{
    f.TurnPage();
    f.ClearPage();
    return Go;
}

Outcome TimedPause(TPlayer& f, const std::string& argument)
{
    Pause(f, argument);
    return Go;
}

Outcome Music(TPlayer& f, const std::string& argument)
{
    f.ChangeMusic(argument);
    return Go;
}

Outcome Sound(TPlayer& f, const std::string& argument)
{
    f.PlaySoundEffect(argument);
    return Go;
}

Outcome Background(TPlayer& f, const std::string& argument)
{
    SetBackground(f, argument);
    ComposeBatched(f);
    return Go;
}

Outcome TallBackground(TPlayer& f, const std::string& argument)
{
    SetBackground(f, argument);
    f.PanVertical();
    return Go;
}

Outcome WideBackground(TPlayer& f, const std::string& argument)
{
    SetBackground(f, argument);
    f.PanHorizontal();
    return Go;
}

Outcome SubPicture(TPlayer& f, const std::string& argument)
{
    f.SubPicName = PictureName(f, argument);
    f.ComposeScreen();
    return Go;
}

Outcome Person(TPlayer& f, const std::string& argument)
{
    SetPerson(f, argument);
    return Go;
}

Outcome Tint(TPlayer& f, const std::string& argument)
{
    const int level = StrToInt(argument);
    f.FadeLevel = level >= 1 && level <= 5 ? level : 1;
    ComposeBatched(f);
    return Go;
}

Outcome Shade(TPlayer& f, const std::string& argument)
{
    const int level = StrToInt(argument);
    f.ShadeLevel = level >= 1 && level <= 5 ? level : 3;
    ComposeBatched(f);
    return Go;
}

Outcome TintColour(TPlayer& f, const std::string& argument)
{
    if (argument == "black" || argument == "white") f.FadeColor = argument;
    return Go;
}

Outcome Transition(TPlayer& f, const std::string& argument)
{
    if (argument == "normal" || argument == "fade") f.TransitionMode = argument;
    return Go;
}

Outcome Jump(TPlayer& f, const std::string& argument)
{
    f.JumpToLabel(argument);
    return Go;
}

Outcome Choice(TPlayer& f, const std::string& argument)
{
    OfferChoice(f, argument);
    return Stop;
}

Outcome Flag(TPlayer& f, const std::string& argument)
{
    SetFlag(f, argument);
    return Go;
}

Outcome FlagTest(TPlayer& f, const std::string& argument)
{
    TestFlag(f, argument);
    return Go;
}

// The command set: the letter after the dot, and what it does. A new
// command is one row here and one function above.
struct CommandRow {
    char Letter;
    Outcome (*Run)(TPlayer&, const std::string& argument);
};

constexpr CommandRow kCommands[] = {
    {'e', End},        {'w', Wait},           {'d', NewPage},        {'t', TimedPause}, {'m', Music},
    {'a', Sound},      {'b', Background},     {'u', TallBackground}, {'l', WideBackground},
    {'s', SubPicture}, {'p', Person},         {'n', Tint},           {'k', Shade},      {'c', TintColour},
    {'x', Transition}, {'j', Jump},           {'?', Choice},         {'f', Flag},       {'!', FlagTest},
};

} // namespace

bool TPlayer::ExecuteCommand(const std::string& head, const std::string& argument)
{
    // Heads that name no command do nothing.
    if (head.size() != 2 || head[0] != '.') return false;
    for (const CommandRow& row : kCommands)
        if (row.Letter == head[1]) return row.Run(*this, argument) == Stop;
    return false;
}
