#pragma once

#include <memory>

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

// Plays the compiled-in clips through SDL2; silent when there is no audio device.
// SDL_AUDIODRIVER chooses the driver as usual (e.g. "disk" with SDL_DISKAUDIOFILE to record).
std::unique_ptr<ISoundPlayer> CreateSdlSoundPlayer();

// Length of the compiled-in clip of the cue in seconds; 0 when it cannot be read.
double CueSeconds(TCue cue);

}  // namespace plenwick
