// Background music and sound effects, as the story's commands ask for them.
#pragma once
#include <string>

#include "base/Services.h"

// ".m": the track at path plays, repeated, unless it already does; "nothing"
// (given as noTrack) stops the music.
void ChangeMusic(IMusicPlayer& player, const std::string& path, bool noTrack);
// Stops the music and forgets the track.
void StopMusic(IMusicPlayer& player);
// The loop timer's tick: a track that has played to its end starts again.
void RestartEndedMusic(IMusicPlayer& player);
