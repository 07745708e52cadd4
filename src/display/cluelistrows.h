#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/clueentries.h"

namespace plenwick {

// Fills `rect` in bands of a few rows: QPainter shares a fill of many rows out among threads
// and waits for them, which costs far more than the fill itself when the cores are busy.
void FillInBands(QPainter& painter, const QRect& rect, const QColor& colour);

// How a clue of the lists is set off from the others.
enum class TClueEmphasis : uint8_t {
    None,
    Crossing,  // the word through the cursor the other way: lightly
    Current,   // the word being typed: strongly
};

// The rows of one clue list: each clue its number and its text, wrapped to the list's width.
//
// A list may hold 20,000 clues, so a row is laid out only when it is asked for (Measure), as it
// comes into view; until then it counts at a height guessed from its text's length. The rows'
// tops come from a tree of sums, so finding the row at a pixel and the top of a row take a few
// steps whatever the list's length, and a row measured anew moves the rows after it at once.
class TClueRows {
  public:
    // The rows of `list` (which must outlive them, or the next Reset), `width` pixels wide,
    // their text `zoom` times its own size (1: as it is).
    void Reset(const TClueList* list, int width, double zoom = 1);
    // Another width: every row is laid out again when asked for.
    void SetWidth(int width);

    int Count() const { return int(heights_.size()); }
    int Width() const { return width_; }
    // Pixels from the list's top, rows not measured yet at their guess.
    int Top(int row) const;
    int Height(int row) const { return heights_[size_t(row)]; }
    int Total() const { return Top(Count()); }
    // The row that covers the pixel `y` from the list's top: the first for y < 0, the last for
    // y at or past the end; -1 for no rows.
    int RowAt(int y) const;

    // Lays the row out; how much its height changed (0 when it was measured already).
    int Measure(int row);
    bool Measured(int row) const { return measured_[size_t(row)] != 0; }
    // The lines of a measured row's text.
    const QStringList& Lines(int row) const;
    const TClueEntry& Entry(int row) const { return (*list_)[row]; }
    const QString& Text(int row) const { return list_->Text(row); }
    const TClueList* List() const { return list_; }

    // Paints a measured row with its top at `top`, only its lines that meet the rows from
    // `clipTop` to `clipBottom` (painter coordinates, inclusive), its background included.
    //
    // A row painted a second time is kept as a picture, so that painting it again costs a copy
    // of its pixels: when typing across, the crossing clue jumps far down its list on nearly
    // every key, and the rows around it are mostly the ones the row before showed. Drawing text
    // shapes it anew each time, which costs many times the copy.
    void Paint(QPainter& painter, int row, int top, TClueEmphasis emphasis, int clipTop,
               int clipBottom);
    // Lays the row out and makes its picture now, ahead of its painting.
    void Prepare(int row);
    bool HasPicture(int row) const { return pictures_.count(row) != 0; }
    // The device pixels per pixel of what the rows are painted on.
    void SetPixelRatio(double ratio);
    // How many rows are kept as pictures, and their bytes.
    size_t PictureCount() const { return pictureOrder_.size(); }
    size_t PictureBytes() const { return pictureBytes_; }
    // Each list keeps its pictures' bytes under this, the oldest given up first: ten views or
    // more of a list on a screen of 1080 lines at 100 %, the rows' ink being kept alone.
    static constexpr size_t kMostPictureBytes = size_t(8) << 20;

    // Where the text of every row starts, right of the numbers.
    int TextLeft() const { return textLeft_; }
    // How wide a line of text may be.
    int LineWidth() const;

    static QFont NumberFont(double zoom = 1);
    double Zoom() const { return zoom_; }
    // Around each row's lines, above and below together.
    static constexpr int kRowPadding = 4;
    static constexpr int kLeft = 4;
    static constexpr int kGapAfterNumber = 6;
    static constexpr int kRight = 4;

    static inline const QColor kCurrentBackground{0x2B, 0x5C, 0xB8};
    static inline const QColor kCurrentText{0xFF, 0xFF, 0xFF};
    static inline const QColor kCrossingBackground{0xDC, 0xE8, 0xF8};
    static inline const QColor kText{0x00, 0x00, 0x00};
    static inline const QColor kBackground{0xFF, 0xFF, 0xFF};
    static QColor BackgroundOf(TClueEmphasis emphasis);
    static QColor TextOf(TClueEmphasis emphasis);

  private:
    int Guess(int row) const;
    void PaintText(QPainter& painter, int row, int top, TClueEmphasis emphasis, int clipTop,
                   int clipBottom) const;
    // Whether the row may have a picture: not one too tall to keep, nor where pictures would
    // not be pixel for pixel what drawing gives.
    bool Picturable(int row) const;
    // The row's picture; made when it is painted for the second time, null before.
    struct TPicture {
        QImage image;
        // Device pixels from the left that hold ink, a whole number of pixels: the picture holds
        // only these, and the rest of the row is filled, at a fraction of the cost of a copy.
        int inkWidth = 0;
        // Only the background and the text's colour, as text drawn without smoothing gives: the
        // picture of a set-off row is then this one in other colours.
        bool twoColours = false;
    };
    const TPicture* Picture(int row);
    const TPicture* MakePicture(int row);
    void ForgetPictures();
    // The lines of a row's text: a short clue that fits on one line is measured by its advance
    // alone, which costs a fraction of breaking it.
    QStringList Wrap(const QString& text) const;
    void Add(int row, int delta);
    void BuildTree();

    QFont textFont_;
    QFont numberFont_;
    QFontMetrics textMetrics_{textFont_};
    QFontMetrics numberMetrics_{numberFont_};
    // How far a line's ink may reach past its advance.
    int overhang_ = 0;
    const TClueList* list_ = nullptr;
    int width_ = 0;
    double zoom_ = 1;
    // The paddings at the zoom.
    int rowPadding_ = kRowPadding;
    int left_ = kLeft;
    int gapAfterNumber_ = kGapAfterNumber;
    int right_ = kRight;
    int textLeft_ = kLeft;
    int lineHeight_ = 1;
    int ascent_ = 0;
    double averageCharWidth_ = 1;
    std::vector<int> heights_;
    std::vector<uint8_t> measured_;
    // Only the rows laid out or pictured have these: a few screenfuls of a list of thousands,
    // and memory new to the program is slow to come by as a list opens.
    std::unordered_map<int, QStringList> lines_;
    std::vector<uint8_t> paintedOnce_;
    std::unordered_map<int, std::unique_ptr<TPicture>> pictures_;
    std::deque<int> pictureOrder_;  // the rows that have a picture, the oldest first
    size_t pictureBytes_ = 0;
    double pixelRatio_ = 1;
    std::vector<int> tree_;  // Fenwick tree over heights_, 1-based
};

}  // namespace plenwick
