#include "platform/resources.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "platform/sound.h"

using namespace plenwick;

namespace {

// One device format plays every clip, so they must all share it; the lengths are the ones the
// cues are timed by (the fanfare's first part blocks the window while it plays).
TEST(SoundClips, AreCompiledInWithTheirLengthsAndOneFormat) {
    InitPlenwickResources();
    const struct {
        TCue cue;
        double seconds;
    } kCases[] = {{TCue::Entered, 0.03},
                  {TCue::Unused, 0.12},
                  {TCue::SolvedFirst, 1.1},
                  {TCue::SolvedSecond, 4.7},
                  {TCue::EndOfLine, 0.06}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.cue));
        EXPECT_NEAR(CueSeconds(c.cue), c.seconds, 0.002);

        QFile file(QStringLiteral(":/sounds/cue%1.wav").arg(int(c.cue)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 len = 0;
        ASSERT_TRUE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.constData(), int(wav.size())), 1, &spec,
                                   &data, &len))
            << SDL_GetError();
        SDL_FreeWAV(data);
        EXPECT_EQ(spec.freq, 22050);
        EXPECT_EQ(spec.format, AUDIO_S16LSB);
        EXPECT_EQ(spec.channels, 1);
    }
}

TEST(Icons, AreCompiledInAtTheirSizesWithTransparency) {
    InitPlenwickResources();
    const struct {
        const char* path;
        int size;
    } kCases[] = {{":/icons/chevron-right.png", 16},
                  {":/icons/chevron-down.png", 16},
                  {":/icons/quarnel-plenwick-48.png", 48},
                  {":/icons/quarnel-plenwick-256.png", 256},
                  {":/icons/hicolor/48x48/apps/quarnel-plenwick.png", 48},
                  {":/icons/hicolor/256x256/apps/quarnel-plenwick.png", 256}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const QImage image(QString::fromLatin1(c.path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
        EXPECT_TRUE(image.hasAlphaChannel());
        // The corners are see-through: the chevrons stand on the clue panel, the tile's corners
        // are rounded.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

// The window's own PNG decoding must give every pixel Qt's image reader gives, channels and
// see-through edges included; a resource that cannot be read leaves a transparent stand-in.
TEST(Icons, LoadIconReadsWhatQtReads) {
    InitPlenwickResources();
    for (const char* path : {":/icons/chevron-right.png", ":/icons/chevron-down.png",
                             ":/icons/quarnel-plenwick-256.png"}) {
        SCOPED_TRACE(path);
        const QString resource = QString::fromLatin1(path);
        const QImage ours = LoadIcon(resource);
        const QImage qts = QImage(resource).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(ours.size(), qts.size());
        EXPECT_EQ(ours.convertToFormat(QImage::Format_ARGB32), qts);
    }
    const QImage missing = LoadIcon(QStringLiteral(":/icons/no-such-icon.png"));
    EXPECT_EQ(missing.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(missing.pixel(8, 8)), 0);
}

}  // namespace
