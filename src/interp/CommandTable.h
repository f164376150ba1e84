// The command set as one table, read by the interpreter (what a line does and
// whether the run stops after it), the checker (what it checks in a line) and
// the flow graph (where the run can go from a line). The rows are in
// src/interp/Commands.cpp, under the functions they run.
#pragma once
#include <span>
#include <string>
#include <string_view>

class TStory;

// How a command reads the argument after its head.
enum class TArgument {
    None,            // nothing; what follows the head is ignored
    Milliseconds,    // a number: how long to pause
    Level,           // a level 1 to 5; any other number gives the row's fallback
    ColourWord,      // "black" or "white"; any other word is ignored
    TransitionWord,  // "normal" or "fade"; any other word is ignored
    Picture,         // a picture file of the row's kind, or "nothing"
    Person,          // slot (1 to 4), position (l, c, r), blank, picture file
    Music,           // a music file, or "nothing"
    Sound,           // a sound file
    Label,           // the name of a label
    Choice,          // up to three captions; the next three lines name the labels
    FlagSet,         // a flag name, blank, "on" or "off"
    FlagTest,        // a flag name; the next two lines name the labels
};

// The picture a picture command changes, which decides the sizes that suit it.
enum class TPictureKind {
    None,        // the command changes no picture
    Background,  // ".b": any size
    Tall,        // ".u": taller than the screen, panned from its bottom to its top
    Wide,        // ".l": wider than the screen, panned from its right end to its left
    Sub,         // ".s": shown in a 100 x 100 frame
};

// Where the run goes from the command's line.
enum class TFlow {
    Unset,         // the row does not say: the table test fails on it
    FallsThrough,  // on to the next line
    Jumps,         // to the label the argument names
    OffersChoice,  // waits for an answer; the next three lines name the answers' labels
    TestsFlag,     // to one of the labels the next two lines name, or on below them
    Ends,          // the story ends; the next click starts it again
    Waits,         // waits for the reader, then on to the next line
};

// What the checker checks in the command's line.
enum class TCheck {
    Unset,     // the row does not say: the table test fails on it
    Nothing,   // nothing: any line with this head is right
    Argument,  // the argument, as its kind reads it
};

struct TCommand {
    std::string_view Head;  // the dot and the letter
    void (*Run)(TStory&, const std::string& argument) = nullptr;
    TArgument Argument = TArgument::None;
    int Fallback = 0;  // TArgument::Level: the level any number outside 1 to 5 gives
    TPictureKind Picture = TPictureKind::None;  // TArgument::Picture: which picture
    bool Stops = false;  // the run stops after the line, until the next click
    TFlow Flow = TFlow::Unset;
    TCheck Check = TCheck::Unset;
    // A picture change that holds back the composition of the line before it:
    // a scene set up over several such lines appears at once.
    bool JoinsBatch = false;
};

// Every command, in no particular order.
std::span<const TCommand> CommandTable();

// The row of a head (the first two bytes of a line); null when the head names
// no command.
const TCommand* FindCommand(std::string_view head);
