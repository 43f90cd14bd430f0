// Music devices over FluidSynth (the MIDI sequencer) and SDL audio with
// libsndfile (the CD player's track files). Each open device has a number;
// one music thread watches the devices that play once and reports their end.
//
// A sequencer is a synthesizer, a MIDI file player and an audio driver of its
// own. Closing one deletes the driver first (which joins its rendering thread)
// so that the player is never deleted while it is being rendered. A resident
// synthesizer keeps the sound font loaded, so that FluidSynth's sample cache
// makes every later open cheap.
#include "platform/midi.h"
#include "quiet_audio.h"

#include "common/ascii.h"

#include <SDL.h>
#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvor::platform {
namespace {

// ----------------------------------------------------------------------------
// Sound font and FluidSynth settings

std::string FindSoundFont()
{
    // The environment variable wins whenever it is set and non-empty, even if no such file exists.
    // Otherwise the first listed path that is a regular file is used. An empty result makes
    // PrepareSynthesis fail.
    const char *chosen = std::getenv("KELVOR_SOUNDFONT");
    if (chosen && *chosen) return chosen;
    static const char *const kDefaults[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/soundfonts/default.sf2",
    };
    for (const char *path : kDefaults) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return {};
}

// Settings for every sequencer: the audio driver may be chosen with
// KELVOR_MUSIC_DRIVER (FluidSynth's driver names, e.g. "file") and the file
// driver's output with KELVOR_MUSIC_FILE.
fluid_settings_t *NewSettings()
{
    fluid_settings_t *settings = new_fluid_settings();
    if (!settings) return nullptr;
    if (const char *driver = std::getenv("KELVOR_MUSIC_DRIVER"))
        fluid_settings_setstr(settings, "audio.driver", driver);
    if (const char *file = std::getenv("KELVOR_MUSIC_FILE"))
        fluid_settings_setstr(settings, "audio.file.name", file);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    return settings;
}

// ----------------------------------------------------------------------------
// CD track files, decoded with libsndfile.

// The track files of the CD directory in track order; for one track number
// the first of .ogg, .flac and .wav is taken.
std::vector<std::string> FindCdTracks()
{
    const char *configured = std::getenv("KELVOR_CDAUDIO_DIR");
    // With no setting, the folder is found relative to the working directory. If it cannot be
    // read, the loop is empty and no tracks are found.
    std::filesystem::path dir = configured && *configured ? configured : "cdaudio/";
    static const char *const kExtensions[] = {".ogg", ".flac", ".wav"};
    std::map<int, std::pair<int, std::string>> byTrack;  // track -> (extension rank, path)
    std::error_code error;
    for (const auto &item : std::filesystem::directory_iterator(dir, error)) {
        std::string name = item.path().filename().string();
        std::string lower = kelvor::common::AsciiLowered(name);
        // A name must start with "track" in any case, then have one to three digits and exactly
        // one of the extensions. "Track02.OGG" becomes "track02.ogg": digits ends at 7, track 2,
        // rank 0. "track2.mp3" and "track1234.ogg" are skipped.
        if (lower.size() < 7 || lower.compare(0, 5, "track") != 0) continue;
        size_t digits = 5;
        while (digits < lower.size() && std::isdigit(static_cast<unsigned char>(lower[digits])))
            ++digits;
        if (digits == 5 || digits - 5 > 3) continue;
        int rank = -1;
        for (int r = 0; r < 3; ++r)
            if (lower.substr(digits) == kExtensions[r]) rank = r;
        if (rank < 0) continue;
        // With at most three digits stoi cannot overflow. "track02" and "track2" both mean track
        // 2. The lower extension rank wins, and on a tie the first name met in directory order
        // stays.
        int track = std::stoi(lower.substr(5, digits - 5));
        auto found = byTrack.find(track);
        if (found == byTrack.end() || rank < found->second.first)
            byTrack[track] = {rank, item.path().string()};
    }
    std::vector<std::string> tracks;
    // std::map keeps the tracks in ascending order. Missing numbers leave no gap: tracks 1 and 3
    // give two entries.
    for (auto &[track, entry] : byTrack) tracks.push_back(entry.second);
    return tracks;
}

// Every track is converted to this output format, 44100 Hz stereo 16-bit, whatever its own rate
// and channel count.
constexpr int kCdRate = 44100;
constexpr int kCdChannels = 2;

// Streams the tracks one after the other into the audio device's format.
struct CdStream {
    std::vector<std::string> tracks;
    // Index of the next track to try. Bad files are passed over and not tried again until Rewind.
    size_t next = 0;
    SNDFILE *file = nullptr;
    SDL_AudioStream *converter = nullptr;
    // True once the converter has been told the track's file has ended, so its last converted
    // bytes can still be drained.
    bool flushed = false;
    // Atomic because Fill sets it on SDL's audio thread while the music thread reads it in Ended.
    std::atomic<bool> ended{false};
    // Holds 1024 frames of interleaved samples, so its size divided by 1024 gives back the track's
    // channel count.
    std::vector<short> frames;

    ~CdStream() { CloseTrack(); }

    void CloseTrack()
    {
        if (file) sf_close(file);
        if (converter) SDL_FreeAudioStream(converter);
        file = nullptr;
        converter = nullptr;
    }

    // Opens the next track that decodes; false when none is left.
    bool OpenNextTrack()
    {
        CloseTrack();
        while (next < tracks.size()) {
            SF_INFO info{};
            file = sf_open(tracks[next++].c_str(), SFM_READ, &info);
            if (!file) continue;
            // Files with no channels, more than eight channels or no sample rate are closed and
            // passed over, like files that do not open.
            if (info.channels > 0 && info.channels <= 8 && info.samplerate > 0) {
                converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(info.channels),
                                               info.samplerate, AUDIO_S16SYS, kCdChannels, kCdRate);
                if (converter) {
                    frames.assign(static_cast<size_t>(1024 * info.channels), 0);
                    flushed = false;
                    return true;
                }
            }
            CloseTrack();
        }
        return false;
    }

    void Rewind()
    {
        // The next Fill opens the first track again. StartDevice calls this before it unpauses the
        // output.
        CloseTrack();
        next = 0;
        ended = false;
    }

    // Fills the output; past the last track, silence.
    void Fill(uint8_t *out, int length)
    {
        // Drains converted bytes first. When none are ready, it reads up to 1024 frames and feeds
        // them in. At the file's end it flushes the converter, and once that is drained too it
        // moves to the next track. One 2048-frame callback of 8192 bytes may span two tracks.
        while (length > 0) {
            if (ended) {
                // After the last track, every later call gives silence until Rewind.
                std::fill(out, out + length, 0);
                return;
            }
            if (!converter && !OpenNextTrack()) {
                ended = true;
                continue;
            }
            int got = SDL_AudioStreamGet(converter, out, length);
            if (got > 0) {
                out += got;
                length -= got;
                continue;
            }
            if (flushed) {  // this track is drained
                CloseTrack();
                continue;
            }
            int channels = static_cast<int>(frames.size() / 1024);
            sf_count_t read = sf_readf_short(file, frames.data(), 1024);
            if (read > 0)
                SDL_AudioStreamPut(converter, frames.data(),
                                   static_cast<int>(read) * channels * static_cast<int>(sizeof(short)));
            else {
                SDL_AudioStreamFlush(converter);
                flushed = true;
            }
        }
    }
};

void FillCdAudio(void *stream, Uint8 *out, int length)
{
    // SDL's audio callback: userdata is the device's CdStream.
    static_cast<CdStream *>(stream)->Fill(out, length);
}

// ----------------------------------------------------------------------------
// Devices

enum class DeviceState { Open, Playing, Ended, Stopped };

struct MusicDevice {
    bool isCd = false;
    // A device stays Open until its first play. The music thread acts only on Playing devices.
    DeviceState state = DeviceState::Open;
    bool loop = false;
    MusicEndHandler onEnd = nullptr;
    // Sequencer.
    fluid_synth_t *synth = nullptr;
    fluid_player_t *player = nullptr;
    fluid_audio_driver_t *driver = nullptr;
    std::string file;
    // CD player.
    std::unique_ptr<CdStream> cd;
    SDL_AudioDeviceID output = 0;
};

struct MusicService {
    // Guards devices and every other field here. The music thread holds it except while it calls
    // end handlers.
    std::mutex lock;
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *resident = nullptr;  // keeps the sound font's samples cached
    std::string soundFont;
    bool sdlAudio = false;
    std::map<int32_t, std::unique_ptr<MusicDevice>> devices;
    int32_t lastNumber = 0;
    std::thread watcher;
    std::condition_variable wake;
    bool quit = false;

    // The thread is stopped before devices are released, so Watch never sees a freed device. The
    // resident synthesizer and the settings are deleted after the devices that used them.
    ~MusicService()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            quit = true;
        }
        wake.notify_all();
        if (watcher.joinable()) watcher.join();
        for (auto &[number, device] : devices) Release(device.get());
        devices.clear();
        if (resident) delete_fluid_synth(resident);
        if (settings) delete_fluid_settings(settings);
        if (sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int32_t NextNumber()
    {
        // Numbers run from 1 to 32767, then wrap to 1 and pass over numbers in use. 0 is never
        // given out, so it stays the failure value of the open functions.
        do lastNumber = lastNumber >= 0x7FFF ? 1 : lastNumber + 1;
        while (devices.count(lastNumber));
        return lastNumber;
    }

    // Stops the sound but keeps every object, so the device can be played again.
    static void Silence(MusicDevice *device)
    {
        if (device->player) fluid_player_stop(device->player);
        if (device->synth) fluid_synth_all_sounds_off(device->synth, -1);
        if (device->output) SDL_PauseAudioDevice(device->output, 1);
    }

    // Pointers are cleared afterwards, so a second Release finds nothing left to delete.
    static void Release(MusicDevice *device)
    {
        Silence(device);
        if (device->driver) delete_fluid_audio_driver(device->driver);
        if (device->player) delete_fluid_player(device->player);
        if (device->synth) delete_fluid_synth(device->synth);
        if (device->output) SDL_CloseAudioDevice(device->output);
        device->driver = nullptr;
        device->player = nullptr;
        device->synth = nullptr;
        device->output = 0;
        device->cd.reset();
    }

    bool Ended(MusicDevice *device)
    {
        if (device->isCd) return device->cd && device->cd->ended;
        if (!device->player) return false;
        // The piece ends with its last event, as a sequencer reports it; the
        // player itself would go on until the last note has died away.
        int total = fluid_player_get_total_ticks(device->player);
        return fluid_player_get_status(device->player) == FLUID_PLAYER_DONE ||
               (total > 0 && fluid_player_get_current_tick(device->player) >= total);
    }

    // The music thread: every few milliseconds, reports the devices that
    // played once and have reached their end.
    void Watch()
    {
        std::unique_lock<std::mutex> guard(lock);
        while (!quit) {
            // Wakes at least every 10 ms. The destructor's notify ends the wait at once.
            wake.wait_for(guard, std::chrono::milliseconds(10));
            std::vector<std::pair<MusicEndHandler, int32_t>> ended;
            for (auto &[number, device] : devices) {
                // Looping devices never end here. Moving Playing to Ended means each end is
                // reported only once.
                if (device->state != DeviceState::Playing || device->loop || !Ended(device.get()))
                    continue;
                device->state = DeviceState::Ended;
                if (device->onEnd) ended.emplace_back(device->onEnd, number);
            }
            if (ended.empty()) continue;
            // Handlers run without the lock, so one may call PlayMusicDevice or CloseMusicDevice
            // without deadlock. They receive only the number, because the device may be gone by
            // then.
            guard.unlock();
            for (auto &[handler, number] : ended) handler(number);
            guard.lock();
        }
    }

    void StartWatcher()
    {
        // Started by the first open. One thread serves every device until the service is
        // destroyed.
        if (!watcher.joinable()) watcher = std::thread([this] { Watch(); });
    }

    MusicDevice *Find(int32_t number)
    {
        auto found = devices.find(number);
        return found == devices.end() ? nullptr : found->second.get();
    }
};

MusicService &Service()
{
    // Built on first use and destroyed at program exit. Its destructor joins the music thread and
    // frees every device.
    static MusicService service;
    return service;
}

// Called with the lock held. Settings and the resident synthesizer are made once and then reused.
// While no sound font is found, each open searches again and fails.
bool PrepareSynthesis(MusicService &music)
{
    kelvor::platform::SilenceSoundLibraries();
    if (!music.settings) {
        // Music fails silently (no output, no sound font): FluidSynth's own
        // messages are not shown.
        fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        music.settings = NewSettings();
        if (!music.settings) return false;
    }
    if (!music.resident) {
        music.soundFont = FindSoundFont();
        if (music.soundFont.empty()) return false;
        music.resident = new_fluid_synth(music.settings);
        if (!music.resident) return false;
        if (fluid_synth_sfload(music.resident, music.soundFont.c_str(), 1) == FLUID_FAILED) {
            delete_fluid_synth(music.resident);
            music.resident = nullptr;
            return false;
        }
    }
    return true;
}

bool StartDevice(MusicDevice *device)
{
    // A CD player restarts from its first track, and its paused output is resumed.
    if (device->isCd) {
        device->cd->Rewind();
        SDL_PauseAudioDevice(device->output, 0);
        return true;
    }
    // A fresh player starts the file from its beginning.
    if (device->player) {
        // The old driver goes first, so its rendering thread has stopped before the player it
        // renders is deleted. The system reset then clears notes and controller settings left by
        // the last play.
        delete_fluid_audio_driver(device->driver);
        device->driver = nullptr;
        delete_fluid_player(device->player);
        fluid_synth_system_reset(device->synth);
    }
    device->player = new_fluid_player(device->synth);
    if (!device->player || fluid_player_add(device->player, device->file.c_str()) != FLUID_OK)
        return false;
    // -1 loops for ever and 1 plays the file once.
    fluid_player_set_loop(device->player, device->loop ? -1 : 1);
    if (fluid_player_play(device->player) != FLUID_OK) return false;
    if (!device->driver) device->driver = new_fluid_audio_driver(Service().settings, device->synth);
    return device->driver != nullptr;
}

}  // namespace

int32_t OpenMidiSequencer(const char *file)
{
    // Files FluidSynth does not take for MIDI fail at once with 0, before the lock is taken.
    if (!file || !fluid_is_midifile(file)) return 0;
    MusicService &music = Service();
    std::lock_guard<std::mutex> guard(music.lock);
    if (!PrepareSynthesis(music)) return 0;
    auto device = std::make_unique<MusicDevice>();
    device->file = file;
    device->synth = new_fluid_synth(music.settings);
    if (!device->synth ||
        fluid_synth_sfload(device->synth, music.soundFont.c_str(), 1) == FLUID_FAILED) {
        // Frees whatever was made; the synthesizer may be null. The unique_ptr then frees the
        // device itself.
        MusicService::Release(device.get());
        return 0;
    }
    int32_t number = music.NextNumber();
    // A new device stays silent in the Open state until PlayMusicDevice.
    music.devices[number] = std::move(device);
    music.StartWatcher();
    return number;
}

int32_t OpenCdPlayer()
{
    // The folder is scanned afresh, outside the lock, on every open.
    std::vector<std::string> tracks = FindCdTracks();
    if (tracks.empty()) return 0;
    MusicService &music = Service();
    std::lock_guard<std::mutex> guard(music.lock);
    // The audio subsystem is set up once, and the service's destructor ends it.
    if (!music.sdlAudio) {
        kelvor::platform::SilenceSoundLibraries();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        music.sdlAudio = true;
    }
    auto device = std::make_unique<MusicDevice>();
    device->isCd = true;
    device->cd = std::make_unique<CdStream>();
    device->cd->tracks = std::move(tracks);
    SDL_AudioSpec want{};
    want.freq = kCdRate;
    want.format = AUDIO_S16SYS;
    want.channels = kCdChannels;
    // Each callback asks for 2048 frames.
    want.samples = 2048;
    want.callback = FillCdAudio;
    // The pointer stays valid after the device moves into the map, because the CdStream lives on
    // the heap behind its unique_ptr.
    want.userdata = device->cd.get();
    // SDL opens the device paused, so nothing is heard before PlayMusicDevice.
    device->output = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    // On failure the device and its CdStream are destroyed with the unique_ptr.
    if (device->output == 0) return 0;
    int32_t number = music.NextNumber();
    music.devices[number] = std::move(device);
    music.StartWatcher();
    return number;
}

bool PlayMusicDevice(int32_t number, bool loop, MusicEndHandler onEnd)
{
    MusicService &music = Service();
    std::lock_guard<std::mutex> guard(music.lock);
    MusicDevice *device = music.Find(number);
    if (!device) return false;
    MusicService::Silence(device);
    // A CD player never loops. It plays its tracks once and then gives silence.
    device->loop = loop && !device->isCd;
    device->onEnd = onEnd;
    if (!StartDevice(device)) {
        // A device that fails to start is marked Stopped, so the music thread ignores it.
        device->state = DeviceState::Stopped;
        return false;
    }
    device->state = DeviceState::Playing;
    return true;
}

void StopMusicDevice(int32_t number)
{
    MusicService &music = Service();
    std::lock_guard<std::mutex> guard(music.lock);
    if (MusicDevice *device = music.Find(number)) {
        // Marked Stopped so the music thread never reports an end for it. Its objects stay for a
        // later play.
        device->state = DeviceState::Stopped;
        MusicService::Silence(device);
    }
}

void CloseMusicDevice(int32_t number)
{
    MusicService &music = Service();
    std::lock_guard<std::mutex> guard(music.lock);
    auto found = music.devices.find(number);
    if (found == music.devices.end()) return;
    // Released under the lock, so the music thread cannot see it half freed.
    MusicService::Release(found->second.get());
    music.devices.erase(found);
}

bool MusicDevicePlaying(int32_t number)
{
    MusicService &music = Service();
    std::lock_guard<std::mutex> guard(music.lock);
    MusicDevice *device = music.Find(number);
    // Reports false as soon as the end is reached, even before the music thread's next pass, up to
    // about 10 ms later, marks it Ended.
    return device && device->state == DeviceState::Playing && !music.Ended(device);
}

}  // namespace kelvor::platform
