// Background music and one-shot sounds on SDL2_mixer.
#include "present/MusicPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <type_traits>

#include "base/Errors.h"
#include "base/LineList.h"
#include "base/Paths.h"
#include "base/Sjis.h"

namespace {

// The audio stack (SDL2_mixer, SDL2 and the decoders they bring, some forty
// libraries) is loaded on the first music or sound command, not at start-up:
// a story without sound never pays for it, and the window shows sooner.
// Without the library the players keep their modes silently, as without any
// audio device.
struct AudioApi {
    int (*SDL_InitSubSystem)(Uint32);
    void (*SDL_QuitSubSystem)(Uint32);
    SDL_bool (*SDL_SetHint)(const char*, const char*);
    SDL_bool (*SDL_SetHintWithPriority)(const char*, const char*, SDL_HintPriority);
    SDL_bool (*SDL_ResetHint)(const char*);
    const char* (*SDL_GetCurrentAudioDriver)();
    char* (*SDL_getenv)(const char*);
    const char* (*SDL_GetError)();
    int (*SDL_SetError)(const char*, ...);
    SDL_RWops* (*SDL_RWFromFile)(const char*, const char*);
    int (*Mix_Init)(int);
    void (*Mix_Quit)();
    int (*Mix_OpenAudioDevice)(int, Uint16, int, int, const char*, int);
    void (*Mix_CloseAudio)();
    int (*Mix_AllocateChannels)(int);
    void (*Mix_HookMusicFinished)(void (*)());
    Mix_Music* (*Mix_LoadMUS)(const char*);
    void (*Mix_FreeMusic)(Mix_Music*);
    int (*Mix_PlayMusic)(Mix_Music*, int);
    void (*Mix_PauseMusic)();
    void (*Mix_ResumeMusic)();
    Mix_Chunk* (*Mix_LoadWAV_RW)(SDL_RWops*, int);
    int (*Mix_PlayChannelTimed)(int, Mix_Chunk*, int, int);
    int (*Mix_HaltChannel)(int);
    void (*Mix_FreeChunk)(Mix_Chunk*);
    int (*Mix_Volume)(int, int);
    int (*Mix_VolumeMusic)(int);
};

// The library's name as its package installs it; QORIX_AUDIO_LIBRARY in
// the environment names another.
const char* const kMixerLibrary = "libSDL2_mixer-2.0.so.0";

// ALSA prints every failed try of SDL's ALSA driver on standard error
// ("ALSA lib pcm.c: ... Unknown PCM default" eight times on a machine
// without a sound card) before SDL goes on to its next driver, which then
// plays or stays silent as the player wants. SDL loads ALSA's library by
// its name, so setting ALSA's error handler in it beforehand quiets them;
// only the messages change, never which device plays.
void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa()
{
    static const bool done = [] {
        void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!lib) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(lib, "snd_lib_error_set_handler"));
        if (set) set(QuietAlsaMessage);
        return set != nullptr;
    }();
    (void)done;
}

std::atomic<bool> g_audioAsked{false};

// Loads the audio stack once; null when it is not there.
const AudioApi* Audio()
{
    g_audioAsked = true;
    static const AudioApi* const api = []() -> const AudioApi* {
        const char* name = std::getenv("QORIX_AUDIO_LIBRARY");
        void* lib = ::dlopen(name && *name ? name : kMixerLibrary, RTLD_NOW | RTLD_GLOBAL);
        if (!lib) return nullptr;
        static AudioApi a;
        bool ok = true;
        const auto get = [&](auto& fn, const char* symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, symbol));
            ok = ok && fn != nullptr;
        };
#define QORIX_AUDIO_SYMBOL(name) get(a.name, #name)
        QORIX_AUDIO_SYMBOL(SDL_InitSubSystem);
        QORIX_AUDIO_SYMBOL(SDL_QuitSubSystem);
        QORIX_AUDIO_SYMBOL(SDL_SetHint);
        QORIX_AUDIO_SYMBOL(SDL_SetHintWithPriority);
        QORIX_AUDIO_SYMBOL(SDL_ResetHint);
        QORIX_AUDIO_SYMBOL(SDL_GetCurrentAudioDriver);
        QORIX_AUDIO_SYMBOL(SDL_getenv);
        QORIX_AUDIO_SYMBOL(SDL_GetError);
        QORIX_AUDIO_SYMBOL(SDL_SetError);
        QORIX_AUDIO_SYMBOL(SDL_RWFromFile);
        QORIX_AUDIO_SYMBOL(Mix_Init);
        QORIX_AUDIO_SYMBOL(Mix_Quit);
        QORIX_AUDIO_SYMBOL(Mix_OpenAudioDevice);
        QORIX_AUDIO_SYMBOL(Mix_CloseAudio);
        QORIX_AUDIO_SYMBOL(Mix_AllocateChannels);
        QORIX_AUDIO_SYMBOL(Mix_HookMusicFinished);
        QORIX_AUDIO_SYMBOL(Mix_LoadMUS);
        QORIX_AUDIO_SYMBOL(Mix_FreeMusic);
        QORIX_AUDIO_SYMBOL(Mix_PlayMusic);
        QORIX_AUDIO_SYMBOL(Mix_PauseMusic);
        QORIX_AUDIO_SYMBOL(Mix_ResumeMusic);
        QORIX_AUDIO_SYMBOL(Mix_LoadWAV_RW);
        QORIX_AUDIO_SYMBOL(Mix_PlayChannelTimed);
        QORIX_AUDIO_SYMBOL(Mix_HaltChannel);
        QORIX_AUDIO_SYMBOL(Mix_FreeChunk);
        QORIX_AUDIO_SYMBOL(Mix_Volume);
        QORIX_AUDIO_SYMBOL(Mix_VolumeMusic);
#undef QORIX_AUDIO_SYMBOL
        return ok ? &a : nullptr;
    }();
    return api;
}

// What a media player says when asked to play or stop with no file open.
const char* const kNoDevice = "MCI ﾃﾞﾊﾞｲｽがありません";

// 1024 frames at 44.1 kHz: about 23 ms per buffer, short enough that the end
// of a track is seen and a restart heard within a buffer, long enough for
// software MIDI not to stutter.
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = 1024;
// Sound effects always use this mixing channel, so a new one cuts off the last.
constexpr int kSoundChannel = 0;

// Counts the ends of music reported by the mixer. The mixer calls the hook on
// its own thread when a track has played to its end (or is halted), so a
// player compares this count with the one it saw when it started playing.
std::atomic<unsigned> g_musicEnds{0};

void OnMusicFinished()
{
    g_musicEnds.fetch_add(1);
}

// The one audio device of the process, shared by music and sounds.
class AudioDevice {
public:
    static void Acquire() { ++users_; }

    static void Release()
    {
        if (--users_ > 0) return;
        users_ = 0;
        if (state_ == State::Open) {
            Audio()->Mix_HookMusicFinished(nullptr);
            Audio()->Mix_CloseAudio();
            Audio()->Mix_Quit();
            Audio()->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        state_ = State::Closed;
        driver_.clear();
    }

    // Opens the device on first use. False only when not even the silent
    // driver could be opened; the players then keep their state without audio.
    static bool Ready()
    {
        if (state_ == State::Closed) state_ = Open() ? State::Open : State::Failed;
        return state_ == State::Open;
    }

    // Open already, without opening it: a setting kept for later must not
    // load the audio library.
    static bool IsOpen() { return state_ == State::Open; }

    static const std::string& Driver() { return driver_; }

private:
    enum class State { Closed, Open, Failed };

    static bool Open()
    {
        if (!Audio()) return false;
        // FluidSynth reports the end of a MIDI track seconds after it has
        // fallen silent, which would hold up every repeat; the built-in
        // TiMidity with the freepats patches reports it at once and needs no
        // setting. Without patches FluidSynth is still better than silence.
        // The environment can override this hint.
        if (TimidityHasPatches()) Audio()->SDL_SetHint("SDL_MIXER_DISABLE_FLUIDSYNTH", "1");
        // SDL would take SIGINT and SIGTERM for a quit event that no one here
        // reads, and the program could then no longer be stopped from outside.
        Audio()->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (TryOpen()) return true;
        // No usable device (none, or busy): play silently in real time, so
        // the story runs as it would with sound.
        Audio()->SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const bool ok = TryOpen();
        Audio()->SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return ok;
    }

    // The configurations the mixer's TiMidity looks for, in its order.
    static bool TimidityHasPatches()
    {
        if (const char* cfg = Audio()->SDL_getenv("TIMIDITY_CFG")) return FileExists(cfg);
        return FileExists("/etc/timidity.cfg") || FileExists("/etc/timidity/freepats.cfg");
    }

    static bool TryOpen()
    {
        QuietAlsa();
        if (Audio()->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        Audio()->Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_MID);
        if (Audio()->Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, kChunkFrames, nullptr, 0) != 0) {
            Audio()->Mix_Quit();
            Audio()->SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Audio()->Mix_AllocateChannels(1);
        Audio()->Mix_HookMusicFinished(OnMusicFinished);
        const char* driver = Audio()->SDL_GetCurrentAudioDriver();
        driver_ = driver ? driver : "";
        return true;
    }

    static inline int users_ = 0;
    static inline State state_ = State::Closed;
    static inline std::string driver_;
};

// The mixer's error text: the file name in it is shown as the reader knows
// it, whatever its encoding on disk.
std::string LibraryText(const std::string& file)
{
    std::string text = Audio()->SDL_GetError();
    if (!file.empty()) {
        const std::string shown = DisplayName(file).toStdString();
        for (size_t at = text.find(file); at != std::string::npos; at = text.find(file, at + shown.size()))
            text.replace(at, file.size(), shown);
    }
    return IsValidUtf8(text) ? text : SjisToUtf8(text);
}

const char* const kMusicFile = "音楽ファイル ";
const char* const kSoundFile = "効果音ファイル ";

// What the reader is told when a track or a sound cannot be played: what is
// wrong in our words, naming the file, then the mixer's own text on a line
// of its own for whoever knows what it means.
[[noreturn]] void RaiseAudioError(const char* kind, const std::string& file, const std::string& problem,
                                  bool withLibraryText)
{
    std::string text = kind + DisplayName(file).toStdString() + " " + problem;
    if (withLibraryText) {
        const std::string library = LibraryText(file);
        if (!library.empty()) text += "\n" + library;
    }
    throw EMCIDeviceError(text);
}

[[noreturn]] void RaiseMusicError(const std::string& file, const std::string& problem, bool withLibraryText)
{
    RaiseAudioError(kMusicFile, file, problem, withLibraryText);
}

// The file must exist and be a plain file we may read: the mixer would wait
// forever on a named pipe, read a device link without end, and call an
// unreadable file damaged.
void CheckAudioFile(const char* kind, const std::string& file)
{
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        RaiseAudioError(kind, file, errno == ENOENT || errno == ENOTDIR ? "が見つかりません" : "を開けません", false);
    if (!S_ISREG(st.st_mode)) RaiseAudioError(kind, file, "を開けません (ファイルではありません)", false);
    if (::access(file.c_str(), R_OK) != 0) RaiseAudioError(kind, file, "を開けません (読む権限がありません)", false);
}


// Files that are there but could not be decoded: damaged, cut short, or of
// a kind the mixer does not know.
const char* const kCannotPlay = "は再生できません (壊れているか、対応していない形式です)";

// The background music: one file open at a time, played once per Play; the
// caller's timer repeats it. Stop pauses, so Play goes on from where it stood,
// and a track that has played to its end starts again from the beginning.
class SdlMusicPlayer : public IMusicPlayer {
public:
    SdlMusicPlayer() { AudioDevice::Acquire(); }
    ~SdlMusicPlayer() override
    {
        Close();
        AudioDevice::Release();
    }

    const std::string& FileName() const override { return name_; }
    void SetFileName(const std::string& name) override { name_ = name; }

    void Open() override
    {
        Close();
        const std::string file = ResolveScenarioFile(name_);
        CheckMusicFile(file);
        if (!AudioDevice::Ready()) {
            // No audio at all: the player keeps its modes without sound.
            open_ = true;
            return;
        }
        music_ = Audio()->Mix_LoadMUS(file.c_str());
        if (!music_) RaiseMusicError(file, kCannotPlay, true);
        open_ = true;
    }

    void Close() override
    {
        if (music_) Audio()->Mix_FreeMusic(music_);
        music_ = nullptr;
        open_ = started_ = paused_ = false;
    }

    void Play() override
    {
        if (!open_) throw EMCIDeviceError(kNoDevice);
        if (started_ && !Ended()) {
            if (paused_ && music_) Audio()->Mix_ResumeMusic();
            paused_ = false;
            return;
        }
        started_ = true;
        paused_ = false;
        if (!music_) return;
        endsAtStart_ = g_musicEnds.load();
        if (Audio()->Mix_PlayMusic(music_, 1) != 0) {
            // Closed, so the repeat timer does not try again every tick.
            const std::string file = ResolveScenarioFile(name_);
            const std::string library = Audio()->SDL_GetError();
            Close();
            Audio()->SDL_SetError("%s", library.c_str());
            RaiseMusicError(file, kCannotPlay, true);
        }
        Audio()->Mix_VolumeMusic(volume_);
        // A pause left from the last track would otherwise hold this one.
        Audio()->Mix_ResumeMusic();
    }

    void Stop() override
    {
        if (!open_) throw EMCIDeviceError(kNoDevice);
        if (started_ && !paused_ && music_ && !Ended()) Audio()->Mix_PauseMusic();
        if (started_) paused_ = true;
    }

    void SetVolume(int level) override
    {
        volume_ = std::clamp(level, 0, 5) * MIX_MAX_VOLUME / 5;
        if (AudioDevice::IsOpen()) Audio()->Mix_VolumeMusic(volume_);
    }

    TMPModes Mode() const override
    {
        if (!open_) return TMPModes::mpNotReady;
        if (!started_ || paused_ || Ended()) return TMPModes::mpStopped;
        return TMPModes::mpPlaying;
    }

private:
    // The track has played to its end since it was last started. Without any
    // audio a track never ends, so it is not restarted over and over.
    bool Ended() const { return music_ && started_ && g_musicEnds.load() != endsAtStart_; }

    std::string name_;
    Mix_Music* music_ = nullptr;
    bool open_ = false;     // a file is open (music_ is null only without audio)
    bool started_ = false;  // played since it was opened
    bool paused_ = false;   // stopped by Stop
    unsigned endsAtStart_ = 0;
    int volume_ = MIX_MAX_VOLUME;  // the reader's
};

// The sound call: the whole file is decoded and played once on its own
// channel over the music. A sound that cannot be played is silent and
// raises the player's message naming it; the last sound is cut off all the
// same.
class SdlSoundPlayer : public ISoundPlayer {
public:
    SdlSoundPlayer() { AudioDevice::Acquire(); }
    ~SdlSoundPlayer() override
    {
        FreeSound();
        AudioDevice::Release();
    }

    void PlayOnce(const std::string& path) override
    {
        const bool ready = AudioDevice::Ready();
        if (ready) FreeSound();
        const std::string file = ResolveScenarioFile(path);
        CheckAudioFile(kSoundFile, file);
        // Without audio nothing can be decoded: the sound is silent as all are.
        if (!ready) return;
        sound_ = Audio()->Mix_LoadWAV_RW(Audio()->SDL_RWFromFile(file.c_str(), "rb"), 1);
        if (!sound_) RaiseAudioError(kSoundFile, file, kCannotPlay, true);
        Audio()->Mix_Volume(kSoundChannel, volume_);
        if (Audio()->Mix_PlayChannelTimed(kSoundChannel, sound_, 0, -1) < 0) {
            const std::string library = Audio()->SDL_GetError();
            FreeSound();
            Audio()->SDL_SetError("%s", library.c_str());
            RaiseAudioError(kSoundFile, file, kCannotPlay, true);
        }
    }

    void SetVolume(int level) override { volume_ = std::clamp(level, 0, 5) * MIX_MAX_VOLUME / 5; }

private:
    void FreeSound()
    {
        if (!sound_) return;
        Audio()->Mix_HaltChannel(kSoundChannel);
        Audio()->Mix_FreeChunk(sound_);
        sound_ = nullptr;
    }

    Mix_Chunk* sound_ = nullptr;
    int volume_ = MIX_MAX_VOLUME;  // the reader's
};

} // namespace

std::unique_ptr<IMusicPlayer> CreateMusicPlayer() { return std::make_unique<SdlMusicPlayer>(); }
std::unique_ptr<ISoundPlayer> CreateSoundPlayer() { return std::make_unique<SdlSoundPlayer>(); }

std::string CurrentAudioDriver() { return AudioDevice::Driver(); }

std::string AudioFileProblem(const std::string& file, bool music)
{
    try {
        CheckAudioFile(music ? kMusicFile : kSoundFile, file);
    } catch (const Exception& e) {
        return e.Message();
    }
    struct Use {
        Use() { AudioDevice::Acquire(); }
        ~Use() { AudioDevice::Release(); }
    } use;
    if (!AudioDevice::Ready()) return "the audio library (SDL2_mixer) cannot be used, so it cannot be tried";
    if (music) {
        Mix_Music* decoded = Audio()->Mix_LoadMUS(file.c_str());
        if (decoded) {
            Audio()->Mix_FreeMusic(decoded);
            return {};
        }
    } else {
        Mix_Chunk* decoded = Audio()->Mix_LoadWAV_RW(Audio()->SDL_RWFromFile(file.c_str(), "rb"), 1);
        if (decoded) {
            Audio()->Mix_FreeChunk(decoded);
            return {};
        }
    }
    const std::string library = LibraryText(file);
    return library.empty() ? std::string("the mixer cannot decode it") : library;
}

bool AudioLibraryLoaded() { return g_audioAsked.load() && Audio() != nullptr; }

// The file must exist, as it would have to for a device to open it.
void CheckMusicFile(const std::string& file)
{
    CheckAudioFile(kMusicFile, file);
}
