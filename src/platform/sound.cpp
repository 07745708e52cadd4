#include "platform/sound.h"

#include <SDL.h>
#include <alsa/error.h>
#include <dlfcn.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/resources.h"
#include "storage/sharedlibrary.h"

namespace plenwick {
namespace {

// Every clip is made in this format, so one device plays them all without conversion.
constexpr int kRate = 22050;
constexpr SDL_AudioFormat kFormat = AUDIO_S16SYS;
constexpr Uint8 kChannels = 1;
// About 23 ms: short enough that the key click follows the key.
constexpr Uint16 kDeviceSamples = 512;
// How much longer than its clip a synchronous cue may wait for a slow or stalled device.
constexpr std::chrono::milliseconds kSyncMargin{250};

// SDL2 is loaded by the thread that opens the device rather than with the program: some thirty
// libraries come with it (sound servers' clients and their codecs, X11 and Wayland for its
// video), and loading and setting them up took more processor time before the window showed
// than anything the program itself does there. These are the functions used, with SDL's own
// declarations.
#define PLENWICK_SDL_FUNCTIONS(X) \
    X(SDL_SetHint)                \
    X(SDL_InitSubSystem)          \
    X(SDL_QuitSubSystem)          \
    X(SDL_OpenAudioDevice)        \
    X(SDL_CloseAudioDevice)       \
    X(SDL_PauseAudioDevice)       \
    X(SDL_GetQueuedAudioSize)     \
    X(SDL_ClearQueuedAudio)       \
    X(SDL_QueueAudio)             \
    X(SDL_RWFromConstMem)         \
    X(SDL_LoadWAV_RW)             \
    X(SDL_FreeWAV)                \
    X(SDL_BuildAudioCVT)          \
    X(SDL_ConvertAudio)           \
    X(SDL_malloc)                 \
    X(SDL_free)

PLENWICK_LATE_LIBRARY(TSdl, PLENWICK_SDL_FUNCTIONS)

// The library, loaded on first use and kept to the end; null when it cannot be, and then every
// cue is silent as without a device.
const TSdl* Sdl() {
    static const TSdl library = LoadLateLibrary<TSdl>({"libSDL2-2.0.so.0"});
    return library.loadError.isEmpty() ? &library : nullptr;
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA, which SDL's audio driver may use, prints each failed step of its search for a card on
// standard error: eight lines on a machine with no sound card, which a player who started us
// from a terminal would take for a fault. Its messages are dropped for the whole run (a device
// lost later would print too); a missing device is told once in our own words instead. The
// library is kept open so that SDL loading and unloading it cannot reset the handler.
void SilenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;  // then SDL cannot use ALSA either
        auto setHandler = reinterpret_cast<decltype(&snd_lib_error_set_handler)>(
            dlsym(library, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(&IgnoreAlsaError);
    });
}

constexpr std::array kCues = {TCue::Entered, TCue::Unused, TCue::SolvedFirst, TCue::SolvedSecond,
                              TCue::EndOfLine};

QString CuePath(TCue cue) {
    return QStringLiteral(":/sounds/cue%1.wav").arg(int(cue));
}

double BytesToSeconds(Uint32 bytes, const SDL_AudioSpec& spec) {
    const int frame = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    return frame > 0 && spec.freq > 0 ? double(bytes) / frame / spec.freq : 0.0;
}

// A clip decoded from the resources, owned in SDL's allocation.
class TClip {
  public:
    TClip() = default;
    TClip(const TClip&) = delete;
    TClip& operator=(const TClip&) = delete;
    ~TClip() { Reset(); }

    // Reads the clip and, when it was made in another format than the device's, converts it.
    bool Load(TCue cue, const SDL_AudioSpec* device) {
        Reset();
        if (!sdl_) return false;
        InitPlenwickResources();
        QFile file(CuePath(cue));
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = file.readAll();
        SDL_RWops* rw = sdl_->SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
        if (!rw) return false;
        if (!sdl_->SDL_LoadWAV_RW(rw, 1, &spec_, &data_, &len_)) {
            data_ = nullptr;
            len_ = 0;
            return false;
        }
        return !device || Convert(*device);
    }

    const Uint8* Data() const { return data_; }
    Uint32 Size() const { return len_; }
    double Seconds() const { return BytesToSeconds(len_, spec_); }

  private:
    bool Convert(const SDL_AudioSpec& device) {
        SDL_AudioCVT cvt;
        const int built = sdl_->SDL_BuildAudioCVT(&cvt, spec_.format, spec_.channels, spec_.freq,
                                                  device.format, device.channels, device.freq);
        if (built < 0) return false;
        if (built == 0) return true;
        cvt.len = int(len_);
        auto* buf = static_cast<Uint8*>(sdl_->SDL_malloc(size_t(len_) * size_t(cvt.len_mult)));
        if (!buf) return false;
        std::memcpy(buf, data_, len_);
        cvt.buf = buf;
        if (sdl_->SDL_ConvertAudio(&cvt) < 0) {
            sdl_->SDL_free(buf);
            return false;
        }
        sdl_->SDL_FreeWAV(data_);
        data_ = buf;
        len_ = Uint32(cvt.len_cvt);
        spec_ = device;
        return true;
    }

    void Reset() {
        // SDL_FreeWAV is SDL_free, so it also releases a converted buffer.
        if (data_) sdl_->SDL_FreeWAV(data_);
        data_ = nullptr;
        len_ = 0;
    }

    const TSdl* sdl_ = Sdl();
    SDL_AudioSpec spec_{};
    Uint8* data_ = nullptr;
    Uint32 len_ = 0;
};

class TSdlSoundPlayer : public ISoundPlayer {
  public:
    explicit TSdlSoundPlayer(const TSdl& sdl) : sdl_(sdl) {
        // SDL's event layer, which the audio subsystem brings up, would otherwise take over
        // SIGINT and SIGTERM and the program could no longer be stopped by them.
        sdl_.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl_.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Plenwick");
        SilenceAlsa();
        if (sdl_.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            TellNoDevice();
            return;
        }
        subsystem_ = true;

        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = kFormat;
        want.channels = kChannels;
        want.samples = kDeviceSamples;
        want.callback = nullptr;  // fed through the queue
        // With no allowed changes SDL converts to the hardware behind the scenes, so the queue
        // always takes the clips' own format.
        device_ = sdl_.SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
        if (device_ == 0) {
            sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_ = false;
            TellNoDevice();
            return;
        }
        for (size_t i = 0; i < kCues.size(); ++i) clips_[i].Load(kCues[i], &spec_);
        sdl_.SDL_PauseAudioDevice(device_, 0);
    }

    ~TSdlSoundPlayer() override {
        if (device_ != 0) sdl_.SDL_CloseAudioDevice(device_);
        if (subsystem_) sdl_.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void PlayCue(TCue cue, TPlayMode mode) override {
        const int index = int(cue) - 1;
        if (device_ == 0 || index < 0 || index >= int(clips_.size())) return;
        const TClip& clip = clips_[size_t(index)];
        if (clip.Size() == 0) return;

        if (mode == TPlayMode::AsyncNoInterrupt) {
            if (sdl_.SDL_GetQueuedAudioSize(device_) > 0) return;
        } else {
            sdl_.SDL_ClearQueuedAudio(device_);
        }
        if (sdl_.SDL_QueueAudio(device_, clip.Data(), clip.Size()) != 0) return;
        if (mode == TPlayMode::Sync) WaitUntilPlayed(clip.Seconds());
    }

  private:
    static void TellNoDevice() {
        std::fputs("plenwick: sound cues are off: no sound device was found\n", stderr);
    }

    // The queue empties when the device has taken the last of the clip, which may be a little
    // before or after the clip's length has passed; wait for both, but never much longer than
    // the clip, so a stalled device cannot hang the window.
    void WaitUntilPlayed(double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const auto length =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        const auto limit = start + length + kSyncMargin;
        for (;;) {
            const auto now = Clock::now();
            if (now >= limit) return;
            if (now - start >= length && sdl_.SDL_GetQueuedAudioSize(device_) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const TSdl& sdl_;
    bool subsystem_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::array<TClip, kCues.size()> clips_;
};

}  // namespace

TBackgroundSoundPlayer::TBackgroundSoundPlayer(TOpener open) : open_(std::move(open)) {}

TBackgroundSoundPlayer::~TBackgroundSoundPlayer() {
    if (opening_.joinable()) opening_.join();
}

void TBackgroundSoundPlayer::StartOpening() {
    if (opening_.joinable() || !open_) return;
    opening_ = std::thread([this] {
        opened_ = std::exchange(open_, nullptr)();
        ready_.store(true, std::memory_order_release);
    });
}

void TBackgroundSoundPlayer::FinishOpening() {
    StartOpening();
    if (opening_.joinable()) opening_.join();
}

void TBackgroundSoundPlayer::PlayCue(TCue cue, TPlayMode mode) {
    if (!ready_.load(std::memory_order_acquire)) {
        StartOpening();
        return;
    }
    if (opened_) opened_->PlayCue(cue, mode);
}

std::unique_ptr<TBackgroundSoundPlayer> CreateSdlSoundPlayer() {
    return std::make_unique<TBackgroundSoundPlayer>([]() -> std::unique_ptr<ISoundPlayer> {
        const TSdl* sdl = Sdl();
        if (!sdl) return nullptr;
        return std::make_unique<TSdlSoundPlayer>(*sdl);
    });
}

double CueSeconds(TCue cue) {
    TClip clip;
    return clip.Load(cue, nullptr) ? clip.Seconds() : 0.0;
}

}  // namespace plenwick
