#include "app/sound.h"

#include <SDL.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <chrono>
#include <thread>

#include "app/resources.h"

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
        InitPlenwickResources();
        QFile file(CuePath(cue));
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = file.readAll();
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
        if (!rw) return false;
        if (!SDL_LoadWAV_RW(rw, 1, &spec_, &data_, &len_)) {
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
        const int built = SDL_BuildAudioCVT(&cvt, spec_.format, spec_.channels, spec_.freq,
                                            device.format, device.channels, device.freq);
        if (built < 0) return false;
        if (built == 0) return true;
        cvt.len = int(len_);
        auto* buf = static_cast<Uint8*>(SDL_malloc(size_t(len_) * size_t(cvt.len_mult)));
        if (!buf) return false;
        SDL_memcpy(buf, data_, len_);
        cvt.buf = buf;
        if (SDL_ConvertAudio(&cvt) < 0) {
            SDL_free(buf);
            return false;
        }
        SDL_FreeWAV(data_);
        data_ = buf;
        len_ = Uint32(cvt.len_cvt);
        spec_ = device;
        return true;
    }

    void Reset() {
        // SDL_FreeWAV is SDL_free, so it also releases a converted buffer.
        if (data_) SDL_FreeWAV(data_);
        data_ = nullptr;
        len_ = 0;
    }

    SDL_AudioSpec spec_{};
    Uint8* data_ = nullptr;
    Uint32 len_ = 0;
};

class TSdlSoundPlayer : public ISoundPlayer {
  public:
    TSdlSoundPlayer() {
        // SDL's event layer, which the audio subsystem brings up, would otherwise take over
        // SIGINT and SIGTERM and the program could no longer be stopped by them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Plenwick");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        subsystem_ = true;

        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = kFormat;
        want.channels = kChannels;
        want.samples = kDeviceSamples;
        want.callback = nullptr;  // fed through the queue
        // With no allowed changes SDL converts to the hardware behind the scenes, so the queue
        // always takes the clips' own format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_ = false;
            return;
        }
        for (size_t i = 0; i < kCues.size(); ++i) clips_[i].Load(kCues[i], &spec_);
        SDL_PauseAudioDevice(device_, 0);
    }

    ~TSdlSoundPlayer() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void PlayCue(TCue cue, TPlayMode mode) override {
        const int index = int(cue) - 1;
        if (device_ == 0 || index < 0 || index >= int(clips_.size())) return;
        const TClip& clip = clips_[size_t(index)];
        if (clip.Size() == 0) return;

        if (mode == TPlayMode::AsyncNoInterrupt) {
            if (SDL_GetQueuedAudioSize(device_) > 0) return;
        } else {
            SDL_ClearQueuedAudio(device_);
        }
        if (SDL_QueueAudio(device_, clip.Data(), clip.Size()) != 0) return;
        if (mode == TPlayMode::Sync) WaitUntilPlayed(clip.Seconds());
    }

  private:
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
            if (now - start >= length && SDL_GetQueuedAudioSize(device_) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    bool subsystem_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::array<TClip, kCues.size()> clips_;
};

}  // namespace

std::unique_ptr<ISoundPlayer> CreateSdlSoundPlayer() {
    return std::make_unique<TSdlSoundPlayer>();
}

double CueSeconds(TCue cue) {
    TClip clip;
    return clip.Load(cue, nullptr) ? clip.Seconds() : 0.0;
}

}  // namespace plenwick
