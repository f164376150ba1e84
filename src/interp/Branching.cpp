// Choices, jumps, flags and the answer buttons.
#include "interp/Branching.h"

#include "base/Convert.h"
#include "interp/Arguments.h"
#include "interp/FlagName.h"
#include "scenario/LabelSearch.h"
#include "interp/Story.h"

void TStory::JumpToLabel(const std::string& name)
{
    const int found = Script->FindLabel(name, LineCursor);
    if (found >= 0) LineCursor = found;
    TurnPage();
    ClearPage();
}

std::array<std::string, 3> AnswerCaptions(const std::string& argument)
{
    // Full-width A, B and C unless the argument names the answers.
    std::array<std::string, 3> captions = {"\x82\x60", "\x82\x61", "\x82\x62"};
    if (argument.empty()) return captions;
    std::string rest = argument + ",";
    for (std::string& caption : captions) {
        const size_t comma = rest.find(',');
        if (comma == std::string::npos) {
            caption.clear();
            continue;
        }
        caption = rest.substr(0, comma);
        rest.erase(0, comma + 1);
    }
    return captions;
}

void OfferChoice(TStory& f, const std::string& argument)
{
    // All three target lines are read before anything changes, so a choice
    // cut off by the end of the list fails with the cursor still on it.
    const std::string labelA = LineArgument(f.Script->Lines.Get(f.LineCursor + 1));
    const std::string labelB = LineArgument(f.Script->Lines.Get(f.LineCursor + 2));
    const std::string labelC = LineArgument(f.Script->Lines.Get(f.LineCursor + 3));

    const std::array<std::string, 3> captions = AnswerCaptions(argument);
    for (size_t i = 0; i < 3; ++i) f.AnswerCaptions[i] = captions[i];

    f.AnswerLabelA = labelA;
    f.AnswerLabelB = labelB;
    f.AnswerLabelC = labelC;
    f.LineCursor += 3;
    f.ShowAnswers();
}

// The flag a ".f" or ".!" argument names; null when the letter names no set
// or the number lies outside it.
static unsigned char* NamedFlag(TStory& f, const std::string& argument)
{
    static_assert(std::tuple_size_v<decltype(TStory::StoryFlags)> == kStoryFlagCount);
    static_assert(std::tuple_size_v<decltype(TStory::GlobalFlags)> == kGlobalFlagCount);
    const TFlagName name = ParseFlagName(argument);
    // Digits that make no number fail the line, whatever the letter: StrToInt
    // raises the error the run reports.
    if (!name.Number) StrToInt(name.Digits);
    if (!name.Valid()) return nullptr;
    const auto number = static_cast<size_t>(*name.Number);
    return name.Set == TFlagSet::Story ? &f.StoryFlags[number] : &f.GlobalFlags[number];
}

void SetFlag(TStory& f, const std::string& argument)
{
    unsigned char* flag = NamedFlag(f, argument);
    if (!flag) return;
    const std::string word = ArgBytes(argument, 5, 3);
    if (word == "on") *flag = 1;
    else if (word == "off") *flag = 0;
}

void TestFlag(TStory& f, const std::string& argument)
{
    const unsigned char* flag = NamedFlag(f, argument);
    if (!flag) return;
    // The first target line is for a flag that is on, the second for one that is off.
    const int targetLine = f.LineCursor + (*flag == 1 ? 1 : 2);
    const std::string target = LineArgument(f.Script->Lines.Get(targetLine));
    f.LineCursor = targetLine;
    if (target != "nothing") f.JumpToLabel(target);
    else if (*flag == 1) ++f.LineCursor;  // step over the second target line too
}

void TStory::ShowAnswers()
{
    AnswersOffered = true;
    CanAdvance = false;
    stage_.Changed();
}

void TStory::HideAnswers()
{
    AnswersOffered = false;
    CanAdvance = true;
    stage_.Changed();
}

void TStory::TakeAnswer(const std::string& label)
{
    HideAnswers();
    JumpToLabel(label);
    // A hand-edited bookmark can leave the cursor anywhere, up to the largest
    // number; past the last line there is nothing to step over, and the run
    // reports the cursor as it stands.
    if (LineCursor < Script->Lines.Count()) ++LineCursor;
    RunScenario();
}

