/*
 * Splits a flag argument into its letter, up to two digits and their number, then takes the set
 * and its size from the letter; any other letter leaves set None and count 0.
 */
#include "interp/FlagName.h"

#include "base/Convert.h"
#include "interp/Arguments.h"

TFlagName ParseFlagName(const std::string& argument)
{
    TFlagName name;
    name.Letter = ArgBytes(argument, 1, 1);
    name.Digits = ArgBytes(argument, 2, 2);
    // "f7" reads Digits "7"; "g" alone reads empty Digits.
    name.Number = TryStrToInt(name.Digits);
    if (name.Letter == "f") {
        name.Set = TFlagSet::Story;
        name.Count = kStoryFlagCount;
    } else if (name.Letter == "g") {
        name.Set = TFlagSet::Global;
        name.Count = kGlobalFlagCount;
    }
    return name;
}
