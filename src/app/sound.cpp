#include "app/sound.h"

namespace plenwick {
namespace {
class TSilentPlayer : public ISoundPlayer {
public:
    void PlayCue(TCue, TPlayMode) override {}
};
}  // namespace
std::unique_ptr<ISoundPlayer> CreateSdlSoundPlayer() { return std::make_unique<TSilentPlayer>(); }
}  // namespace plenwick
