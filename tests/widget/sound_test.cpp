#include "platform/sound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "fake_sound.h"

using namespace plenwick;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The clips' format, which the disk driver writes as raw samples: 16-bit mono at 22050 Hz.
constexpr int kBytesPerSecond = 22050 * 2;

int Bytes(double seconds) {
    return int(seconds * kBytesPerSecond) & ~1;
}

// The samples of a compiled-in clip, as the device gets them.
QByteArray ClipSamples(TCue cue) {
    QFile file(QStringLiteral(":/sounds/cue%1.wav").arg(int(cue)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray wav = file.readAll();
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.constData(), int(wav.size())), 1, &spec, &data,
                        &len))
        return {};
    QByteArray samples(reinterpret_cast<const char*>(data), qsizetype(len));
    SDL_FreeWAV(data);
    return samples;
}

// Byte offsets of the first and the last sample that is not silence (zero).
struct TAudible {
    qsizetype first = -1, last = -1;
    qsizetype Length() const { return first < 0 ? 0 : last - first + 2; }
};

TAudible Audible(const QByteArray& raw) {
    TAudible a;
    const auto* s = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype n = raw.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == 0) continue;
        if (a.first < 0) a.first = 2 * i;
        a.last = 2 * i;
    }
    return a;
}

// Sets an environment variable for the life of the object and puts the old value back.
class TScopedEnv {
  public:
    TScopedEnv(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~TScopedEnv() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// The real player on SDL's disk driver, which writes what would be heard to a file, in real
// time. The file is complete once the player, and with it the device, is gone. The device is
// open before the first cue, as it is long before a player's first key.
class TDiskSound : public ::testing::Test {
  protected:
    TDiskSound() { player->FinishOpening(); }

    QTemporaryDir dir;
    QString path = dir.filePath("out.raw");
    TScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
    TScopedEnv file{"SDL_DISKAUDIOFILE", QFile::encodeName(path)};
    std::unique_ptr<TBackgroundSoundPlayer> player = CreateSdlSoundPlayer();

    QByteArray Recorded() {
        player.reset();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "the disk driver wrote nothing";
        return f.readAll();
    }
};

TEST_F(TDiskSound, FanfareWaitsForItsFirstPartThenQueuesTheSecond) {
    const QByteArray first = ClipSamples(TCue::SolvedFirst);
    const QByteArray second = ClipSamples(TCue::SolvedSecond);
    ASSERT_EQ(first.size(), Bytes(1.1));

    const auto start = Clock::now();
    player->PlayCue(TCue::SolvedFirst, TPlayMode::Sync);
    const auto waited = Clock::now() - start;
    // Returns once the clip has been played, and not much later (the device is real-time). The
    // upper bound leaves room for a loaded machine's scheduling.
    EXPECT_GE(waited, 1050ms);
    EXPECT_LT(waited, 3000ms);

    // Nothing is queued any more, so the second part is not held back.
    player->PlayCue(TCue::SolvedSecond, TPlayMode::AsyncNoInterrupt);

    // The device writes in real time; the recording ends when the player goes, so it is given
    // time enough for a loaded machine to get there.
    std::this_thread::sleep_for(1s);
    const QByteArray raw = Recorded();
    const qsizetype at = raw.indexOf(first);
    const qsizetype next = at < 0 ? -1 : raw.indexOf(second.left(Bytes(0.1)), at + first.size());
    ASSERT_GE(at, 0) << "the first part was not written whole";
    // The second part follows the first straight away: both went to the device in order. The
    // device writes silence while its queue is empty, so a loaded machine's delay in queueing the
    // second part shows as a short gap.
    ASSERT_GE(next, 0) << "the second part was not played";
    EXPECT_LT(next - (at + first.size()), Bytes(0.5));
}

TEST_F(TDiskSound, AsyncCutsOffTheCueThatIsPlaying) {
    const QByteArray blip = ClipSamples(TCue::EndOfLine);
    ASSERT_EQ(blip.size(), Bytes(0.06));

    player->PlayCue(TCue::SolvedSecond, TPlayMode::Async);
    player->PlayCue(TCue::EndOfLine, TPlayMode::Async);
    std::this_thread::sleep_for(300ms);

    const QByteArray raw = Recorded();
    const qsizetype at = raw.indexOf(blip);
    ASSERT_GE(at, 0) << "the blip was not written whole";
    const TAudible audible = Audible(raw);
    // Whatever of cue 4 the device had already taken, then the blip, then silence: the rest of
    // cue 4 (4.7 s) is gone.
    EXPECT_EQ(audible.last, at + blip.size() - 2);
    EXPECT_LT(audible.Length(), Bytes(0.06 + 0.15));
}

TEST_F(TDiskSound, NoInterruptPlaysOnlyWhenNothingIsQueued) {
    const QByteArray blip = ClipSamples(TCue::EndOfLine);
    const QByteArray fanfare = ClipSamples(TCue::SolvedFirst);

    player->PlayCue(TCue::EndOfLine, TPlayMode::AsyncNoInterrupt);  // idle: plays
    std::this_thread::sleep_for(200ms);
    player->PlayCue(TCue::SolvedFirst, TPlayMode::Async);
    player->PlayCue(TCue::EndOfLine, TPlayMode::AsyncNoInterrupt);  // cue 3 queued: skipped
    std::this_thread::sleep_for(200ms);

    const QByteArray raw = Recorded();
    const qsizetype blipAt = raw.indexOf(blip);
    ASSERT_GE(blipAt, 0) << "the blip on an idle device was not played";
    EXPECT_EQ(raw.indexOf(blip, blipAt + 1), -1) << "the blip played over cue 3";
    const qsizetype fanfareAt = raw.indexOf(fanfare.left(Bytes(0.1)));
    ASSERT_GT(fanfareAt, blipAt) << "cue 3 was not played after the blip";
    // Cue 3 was still going when the device closed, uninterrupted up to there.
    const TAudible audible = Audible(raw);
    const qsizetype played = audible.last + 2 - fanfareAt;
    EXPECT_GE(played, Bytes(0.1));
    EXPECT_EQ(raw.mid(fanfareAt, played), fanfare.left(played));
}

// Without an audio device every cue is a silent no-op; a synchronous one must not wait for a
// clip that nobody plays.
TEST(SoundWithoutDevice, EveryCueReturnsAtOnce) {
    for (const char* driver : {"no-such-driver"}) {
        TScopedEnv env("SDL_AUDIODRIVER", driver);
        auto player = CreateSdlSoundPlayer();
        player->FinishOpening();
        const auto start = Clock::now();
        for (TPlayMode mode : {TPlayMode::Sync, TPlayMode::Async, TPlayMode::AsyncNoInterrupt})
            for (int cue = 1; cue <= 5; ++cue) player->PlayCue(TCue(cue), mode);
        // Five clips synchronously would take about 6 s.
        EXPECT_LT(Clock::now() - start, 500ms) << driver;
    }
}

// The device opens on a thread of its own. Until it is open a cue is dropped: whatever the mode,
// asking for one never waits for the opening, which with no device can take a tenth of a second.
TEST(SoundOpening, CuesBeforeTheDeviceIsOpenAreDroppedWithoutWaitingForIt) {
    std::promise<void> openingStarted;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id openedOn;
    TRecordingSound::TLog played;
    TBackgroundSoundPlayer player([&] {
        openedOn = std::this_thread::get_id();
        openingStarted.set_value();
        released.wait();
        return std::make_unique<TRecordingSound>(&played);
    });
    player.StartOpening();
    openingStarted.get_future().wait();

    // A cue that waited for the opening would wait for ever: it is held until the cues are in.
    std::future<void> asked = std::async(std::launch::async, [&player] {
        for (TPlayMode mode : {TPlayMode::Sync, TPlayMode::Async, TPlayMode::AsyncNoInterrupt})
            player.PlayCue(TCue::SolvedFirst, mode);
    });
    const bool returned = asked.wait_for(30s) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(returned) << "a cue waited for the device to open";
    asked.get();

    player.FinishOpening();
    EXPECT_NE(openedOn, std::this_thread::get_id());
    player.PlayCue(TCue::EndOfLine, TPlayMode::Async);
    EXPECT_EQ(played, (TRecordingSound::TLog{{TCue::EndOfLine, TPlayMode::Async}}));
}

TEST(SoundOpening, TheFirstCueStartsTheOpeningWhenNothingElseDid) {
    int openings = 0;
    {
        TBackgroundSoundPlayer player([&]() -> std::unique_ptr<ISoundPlayer> {
            ++openings;
            return nullptr;  // as without SDL: silent
        });
        player.PlayCue(TCue::Entered, TPlayMode::Async);
        // Going waits for the opening under way.
    }
    EXPECT_EQ(openings, 1);
}

}  // namespace
