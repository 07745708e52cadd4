#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace plenwick {

enum class TCue { Entered = 1, Unused = 2, SolvedFirst = 3, SolvedSecond = 4, EndOfLine = 5 };

enum class TPlayMode {
    Async,             // returns at once; a cue already playing is cut off
    Sync,              // returns when the cue has finished
    AsyncNoInterrupt,  // returns at once; not played while another cue is still playing
};

class ISoundPlayer {
  public:
    virtual ~ISoundPlayer() = default;
    virtual void PlayCue(TCue cue, TPlayMode mode) = 0;
};

// A player whose device is opened on a thread of its own, since opening one can take a tenth of
// a second and more (no device at all, a sound server that is slow to answer) that nothing on
// the user-interface thread should wait for. Until it is open every cue is dropped at once. Only
// the opening runs on that thread: the cues are played from the thread that asks for them.
class TBackgroundSoundPlayer : public ISoundPlayer {
  public:
    using TOpener = std::function<std::unique_ptr<ISoundPlayer>()>;

    explicit TBackgroundSoundPlayer(TOpener open);
    // Waits for an opening under way.
    ~TBackgroundSoundPlayer() override;
    TBackgroundSoundPlayer(const TBackgroundSoundPlayer&) = delete;
    TBackgroundSoundPlayer& operator=(const TBackgroundSoundPlayer&) = delete;

    // Starts opening the device; later calls do nothing. The first cue starts it too.
    void StartOpening();
    // Starts the opening if need be and waits until it has ended, as a test must that wants
    // its first cue heard.
    void FinishOpening();
    // Plays the cue on the opened device; before then drops it without waiting.
    void PlayCue(TCue cue, TPlayMode mode) override;

  private:
    TOpener open_;
    std::thread opening_;
    std::unique_ptr<ISoundPlayer> opened_;  // written by the opening thread before ready_
    std::atomic<bool> ready_{false};
};

// Plays the compiled-in clips through SDL2; silent when there is no audio device. The device is
// opened in the background once StartOpening() is called or a cue is asked for.
// SDL_AUDIODRIVER chooses the driver as usual (e.g. "disk" with SDL_DISKAUDIOFILE to record).
std::unique_ptr<TBackgroundSoundPlayer> CreateSdlSoundPlayer();

// Length of the compiled-in clip of the cue in seconds; 0 when it cannot be read.
double CueSeconds(TCue cue);

}  // namespace plenwick
