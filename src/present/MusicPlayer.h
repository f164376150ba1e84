// The music player and the sound call on the desktop's audio (SDL2_mixer).
//
// The audio library itself is loaded at the first use of either (see
// AudioLibraryLoaded). Both share one audio device, opened at first use and closed when the last
// player is destroyed, so SDL reads its environment (the audio driver) anew
// each time a player is created after all earlier ones are gone. A machine
// without a usable sound device (none, or busy) gets SDL's silent driver: the
// music then runs its course in real time without being heard, so the modes,
// the end of a track and its repeat behave as they would with sound.
#pragma once
#include <memory>
#include <string>

#include "base/Services.h"

std::unique_ptr<IMusicPlayer> CreateMusicPlayer();
// Raises the player's message (EMCIDeviceError naming the file) unless file
// is a plain file that may be read; the music player's first check.
void CheckMusicFile(const std::string& file);
std::unique_ptr<ISoundPlayer> CreateSoundPlayer();

// Decodes a file with the mixer, as the music player (music) or the sound
// call (a sound) would, without playing it: empty when it decodes, else why
// not (the player's message for a file it cannot open, or the mixer's text). The device is the one
// the players share (the silent driver when none is usable).
std::string AudioFileProblem(const std::string& file, bool music);

// The audio driver in use once a player has opened the device ("pulseaudio",
// "alsa", "disk", "dummy" ...); empty while the device is closed or when no
// driver at all could be opened.
std::string CurrentAudioDriver();
// The audio library has been loaded into the process: a music or sound
// command has run.
bool AudioLibraryLoaded();
