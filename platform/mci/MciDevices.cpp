/*
 * Runs text commands that open, play, stop, close and query music files through SDL2_mixer.
 * Execute splits a command into words and hands them to the method for the verb; that method
 * returns an MCI error number, with 0 for success. The methods share a map from lower-cased names
 * to loaded tracks, which owns the tracks, and a pointer to the track last started. The audio
 * device is opened on the first load, not at startup, and stays open until the single instance is
 * destroyed.
 */
#include "platform/mci/MciDevices.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
// alsa-lib's error handler (alsa/error.h), declared here: SDL loads alsa-lib at run time, and the
// program does not link it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// While it lives, alsa-lib prints nothing. Without a sound card it writes about twenty lines to
// stderr while SDL looks for a device; SDL's own error already says why opening failed.
class QuietAlsa
{
public:
    // If the library or the symbol is not found, setHandler stays null and the object changes
    // nothing.
    QuietAlsa()
    {
        // The same library SDL opens: loading it again only shares it, so the handler applies to SDL's calls.
        library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library)
            setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (setHandler)
            setHandler(IgnoreAlsaError);
    }
    // A null handler gives alsa-lib its default printing back. This must come before dlclose,
    // since setHandler points into the library.
    ~QuietAlsa()
    {
        if (setHandler)
            setHandler(nullptr);
        if (library)
            dlclose(library);
    }
    // A copy would release the same library handle a second time.
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    void* library = nullptr;
    SetAlsaErrorHandler setHandler = nullptr;
};

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Words separated by spaces; a double-quoted word keeps its spaces.
std::vector<std::string> SplitWords(std::string_view command)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < command.size())
    {
        while (i < command.size() && std::isspace(static_cast<unsigned char>(command[i])))
            ++i;
        if (i >= command.size())
            break;
        // A quote counts only at the start of a word. For example, open "a b.mp3" alias m gives
        // four words: open, a b.mp3, alias and m.
        if (command[i] == '"')
        {
            const size_t end = command.find('"', i + 1);
            // Without a closing quote the word runs to the end of the command; i then becomes size
            // + 1, which ends the loop.
            const size_t stop = end == std::string_view::npos ? command.size() : end;
            words.emplace_back(command.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        const size_t start = i;
        while (i < command.size() && !std::isspace(static_cast<unsigned char>(command[i])))
            ++i;
        words.emplace_back(command.substr(start, i - start));
    }
    return words;
}
} // namespace

MciDevices& MciDevices::Get()
{
    static MciDevices instance;
    return instance;
}

// The tracks are freed first, while the mixer they were loaded with is still open; then the mixer
// and SDL's audio are shut down in the reverse order of their start.
MciDevices::~MciDevices()
{
    CloseAll();
    if (audioOpen)
    {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// The answer is cleared first, so it stays empty unless a status query succeeds.
MCIERROR MciDevices::Execute(std::string_view command, std::string& answer)
{
    answer.clear();
    const std::vector<std::string> words = SplitWords(command);
    if (words.empty())
        return MCIERR_UNRECOGNIZED_COMMAND;
    const std::string verb = Lower(words[0]);
    // Open is chosen before the word count is checked because it checks its own; the other verbs
    // can then rely on words[1].
    if (verb == "open")
        return Open(words);
    if (words.size() < 2)
        return verb == "play" || verb == "stop" || verb == "close" || verb == "status"
                   ? MCIERR_MISSING_PARAMETER
                   : MCIERR_UNRECOGNIZED_COMMAND;
    if (verb == "play")
        return Play(words[1]);
    if (verb == "stop")
        return Stop(words[1]);
    if (verb == "close")
        return Close(words[1]);
    if (verb == "status")
        return Status(words, answer);
    return MCIERR_UNRECOGNIZED_COMMAND;
}

MCIERROR MciDevices::Open(const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return MCIERR_MISSING_PARAMETER;
    // The file as written is the device's name unless an alias replaces it; with several aliases
    // the last one counts.
    std::string name = words[1];
    for (size_t i = 2; i < words.size(); ++i)
    {
        const std::string keyword = Lower(words[i]);
        // Both keywords need a value after them. This check is what makes the ++i below stay
        // within the words.
        if ((keyword == "type" || keyword == "alias") && i + 1 >= words.size())
            return MCIERR_MISSING_PARAMETER;
        if (keyword == "type")
            ++i; // every type plays through the one music channel
        else if (keyword == "alias")
            name = words[++i];
        else if (keyword != "wait" && keyword != "shareable")
            return MCIERR_UNRECOGNIZED_COMMAND;
    }
    return OpenFile(words[1], name);
}

// The name is checked before the file, and the file before the audio device, so a missing file is
// reported as such even where no sound can be opened. A file that SDL2_mixer cannot load also
// gives MCIERR_FILE_NOT_FOUND.
MCIERROR MciDevices::OpenFile(const std::string& file, const std::string& name)
{
    const std::string key = Lower(name);
    if (devices.contains(key))
        return MCIERR_DEVICE_OPEN;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return MCIERR_FILE_NOT_FOUND;
    if (!EnsureAudio())
        return MCIERR_HARDWARE;
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (!music)
        return MCIERR_FILE_NOT_FOUND;
    devices.emplace(key, music);
    return 0;
}

MCIERROR MciDevices::Play(const std::string& name)
{
    auto it = devices.find(Lower(name));
    if (it == devices.end())
    {
        // MCI opens a file it is asked to play under the file's own name.
        if (const MCIERROR result = OpenFile(name, name))
            return result;
        // OpenFile has stored the track under this same lower-cased name, so the second search
        // finds it.
        it = devices.find(Lower(name));
    }
    // A loop count of 0 plays the track once. Starting it replaces the music that was playing, so
    // the pointer below moves to this track.
    if (Mix_PlayMusic(it->second, 0) != 0)
        return MCIERR_HARDWARE;
    playing = it->second;
    return 0;
}

MCIERROR MciDevices::Stop(const std::string& name)
{
    const auto it = devices.find(Lower(name));
    if (it == devices.end())
        return MCIERR_INVALID_DEVICE_NAME;
    // Stopping an open device that is not the current one succeeds and leaves the other device's
    // music running.
    if (playing == it->second)
    {
        Mix_HaltMusic();
        playing = nullptr;
    }
    return 0;
}

MCIERROR MciDevices::Close(const std::string& name)
{
    // The word all is taken before the search, so a device with that name cannot be closed on its
    // own.
    if (Lower(name) == "all")
    {
        CloseAll();
        return 0;
    }
    const auto it = devices.find(Lower(name));
    if (it == devices.end())
        return MCIERR_INVALID_DEVICE_NAME;
    if (playing == it->second)
    {
        Mix_HaltMusic();
        playing = nullptr;
    }
    // The track is freed through the iterator, so the entry can be erased only afterwards.
    Mix_FreeMusic(it->second);
    devices.erase(it);
    return 0;
}

MCIERROR MciDevices::Status(const std::vector<std::string>& words, std::string& answer)
{
    const auto it = devices.find(Lower(words[1]));
    if (it == devices.end())
        return MCIERR_INVALID_DEVICE_NAME;
    if (words.size() < 3)
        return MCIERR_MISSING_PARAMETER;
    if (Lower(words[2]) != "mode")
        return MCIERR_UNRECOGNIZED_COMMAND;
    // Both tests are needed: the pointer stays set after a track ends by itself, and the mixer
    // alone cannot say which device its music belongs to.
    const bool isPlaying = playing == it->second && Mix_PlayingMusic() != 0;
    answer = isPlaying ? "playing" : "stopped";
    return 0;
}

// Tries the normal output first, then the silent one. If both fail, audioOpen stays false and the
// next open tries again.
bool MciDevices::EnsureAudio()
{
    if (audioOpen)
        return true;
    // Lives until the function returns, so it covers both attempts.
    const QuietAlsa quiet;
    Mix_Init(MIX_INIT_MP3);
    const bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                        Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
    // The reason is copied before further SDL calls can overwrite it. SDL picks its audio driver
    // when the subsystem starts, so the subsystem is shut down before the hint is set and then
    // started again.
    if (!opened)
    {
        // No sound card (a server, a CI machine): the silent device keeps playback going. One line
        // says so, with SDL's reason.
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const bool silentOpened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                                  Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0;
        std::fprintf(stderr, "Music is off: no sound output device (%s)\n", reason.c_str());
        if (!silentOpened)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
    }
    audioOpen = true;
    return true;
}

// Leaves the audio device open, so a later open can load a track straight away.
void MciDevices::CloseAll()
{
    if (playing)
        Mix_HaltMusic();
    playing = nullptr;
    for (auto& [name, music] : devices)
        Mix_FreeMusic(music);
    devices.clear();
}
