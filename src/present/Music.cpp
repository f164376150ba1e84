// Background music and sound effects.
#include "present/Music.h"

void ChangeMusic(IMusicPlayer& player, const std::string& path, bool noTrack)
{
    // A track already named is left as it is, so asking again for the music playing does not
    // restart it.
    if (player.FileName() == path) return;
    // The mode is read again after Stop, so a player that Stop leaves open is then closed.
    if (player.Mode() == TMPModes::mpPlaying) player.Stop();
    if (player.Mode() == TMPModes::mpOpen) player.Close();
    if (noTrack) {
        player.SetFileName("nothing");
        return;
    }
    player.SetFileName(path);
    player.Open();
    player.Play();
}

void StopMusic(IMusicPlayer& player)
{
    if (player.Mode() == TMPModes::mpPlaying) player.Stop();
    if (player.Mode() == TMPModes::mpOpen) player.Close();
    player.SetFileName("nothing");
}

void RestartEndedMusic(IMusicPlayer& player)
{
    // The name "nothing" marks no track: only a named track found stopped is played again.
    if (player.FileName() != "nothing" && player.Mode() == TMPModes::mpStopped) player.Play();
}
