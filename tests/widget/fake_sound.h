#pragma once

#include <ostream>
#include <vector>

#include "platform/sound.h"

namespace plenwick {

// Stands in for the SDL player: remembers every cue asked for, in order. The window owns its
// player, so the log lives with the test.
class TRecordingSound : public ISoundPlayer {
  public:
    struct TPlayed {
        TCue cue;
        TPlayMode mode;
        bool operator==(const TPlayed&) const = default;
    };
    using TLog = std::vector<TPlayed>;

    explicit TRecordingSound(TLog* log) : log_(log) {}
    void PlayCue(TCue cue, TPlayMode mode) override { log_->push_back({cue, mode}); }

  private:
    TLog* log_;
};

inline void PrintTo(const TRecordingSound::TPlayed& played, std::ostream* os) {
    static const char* const kModes[] = {"Async", "Sync", "AsyncNoInterrupt"};
    *os << "{cue " << int(played.cue) << ", " << kModes[int(played.mode)] << "}";
}

}  // namespace plenwick
