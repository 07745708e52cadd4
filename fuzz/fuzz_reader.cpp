// Feeds arbitrary bytes to the puzzle-file reader. A rejected file must come back as a TError
// that leaves the open puzzle untouched; an accepted one must give a model whose every query
// agrees with a plain re-computation from its fields. Any disagreement aborts, so libFuzzer
// keeps the input.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/error.h"
#include "model/puzzle.h"
#include "model/puzzlefile.h"

using plenwick::kSpace;
using plenwick::TError;
using plenwick::TPlace;
using plenwick::TPuzzle;
using plenwick::TWordData;

namespace {

const QString kName = QStringLiteral("fuzz.qxv");

// Calls to GetDescriptionH/V each scan every word; this bounds the scans one input may cost so
// that a grid of thousands of cells with hundreds of words still runs in about a millisecond.
constexpr size_t kScanBudget = 1 << 18;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

bool SamePlaces(const std::vector<TPlace>& a, const std::vector<TPlace>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TPlace& l, const TPlace& r) { return l.x == r.x && l.y == r.y; });
}

bool SameWords(const std::vector<TWordData>& a, const std::vector<TWordData>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TWordData& l, const TWordData& r) {
                          return l.h == r.h && l.x == r.x && l.y == r.y &&
                                 l.length == r.length && l.d == r.d;
                      });
}

// The fields a puzzle file fills.
bool SameModel(const TPuzzle& a, const TPuzzle& b) {
    return a.mx == b.mx && a.my == b.my && a.mat == b.mat && a.res == b.res &&
           SamePlaces(a.dotH, b.dotH) && SamePlaces(a.dotV, b.dotV) &&
           SameWords(a.words, b.words) && a.Desc == b.Desc && a.cs == b.cs &&
           a.ftitle == b.ftitle;
}

// The fields a puzzle file must never touch.
bool SamePlayState(const TPuzzle& a, const TPuzzle& b) {
    return a.posX == b.posX && a.posY == b.posY && a.horiz == b.horiz && a.show == b.show &&
           a.solved == b.solved && a.blink == b.blink && a.fn == b.fn && a.rfn == b.rfn &&
           a.author == b.author;
}

// A small open puzzle, with entries and a cursor, that a rejected file must leave as it is.
TPuzzle Previous() {
    TPuzzle p;
    p.mx = 2;
    p.my = 3;
    p.mat.Resize(2, 3, u'A');
    p.mat[1][2] = kSpace;
    p.res.Resize(2, 3, u'B');
    p.dotH = {{1, 0}, {7, 9}};
    p.dotV = {{2, 1}};
    p.words = {{true, 0, 0, 3, 0}, {false, 0, 1, 2, 0}};
    p.Desc = {QStringLiteral("across"), QStringLiteral("down")};
    p.cs = 7;
    p.ftitle = QStringLiteral("before");
    p.author = QStringLiteral("someone");
    p.posX = 1;
    p.posY = 1;
    p.horiz = true;
    p.show = true;
    p.solved = false;
    p.blink = 42;
    p.fn = QStringLiteral("/somewhere/before.qxv");
    p.rfn = QStringLiteral("/somewhere/before.RES_CW");
    p.Reindex();
    return p;
}

// The separator queries against a bitmap built straight from the lists, on every cell of the
// grid, on every listed place (inside or not) and on places no byte coordinate can name.
void CheckDots(const TPuzzle& p) {
    std::bitset<256 * 256> h, v;
    for (const TPlace& d : p.dotH) h.set(size_t(d.y) * 256 + d.x);
    for (const TPlace& d : p.dotV) v.set(size_t(d.y) * 256 + d.x);
    for (int r = 0; r < p.mx; ++r) {
        for (int c = 0; c < p.my; ++c) {
            Check(p.IsDotH(c, r) == h.test(size_t(r) * 256 + c), "IsDotH disagrees on a cell");
            Check(p.IsDotV(c, r) == v.test(size_t(r) * 256 + c), "IsDotV disagrees on a cell");
        }
    }
    for (const TPlace& d : p.dotH) Check(p.IsDotH(d.x, d.y), "IsDotH misses a listed place");
    for (const TPlace& d : p.dotV) Check(p.IsDotV(d.x, d.y), "IsDotV misses a listed place");
    const int edges[][2] = {{-1, 0},   {0, -1},    {-1, -1}, {p.my, 0}, {0, p.mx},
                            {p.my, p.mx}, {255, 255}, {256, 0}, {0, 256}, {-256, -256}};
    for (const auto& e : edges) {
        const int c = e[0], r = e[1];
        const bool inMap = c >= 0 && r >= 0 && c < 256 && r < 256;
        Check(p.IsDotH(c, r) == (inMap && h.test(size_t(r) * 256 + c)), "IsDotH off the grid");
        Check(p.IsDotV(c, r) == (inMap && v.test(size_t(r) * 256 + c)), "IsDotV off the grid");
    }
}

// Clue queries against maps painted word by word in file order, so the later word wins.
void CheckClues(TPuzzle& p) {
    const size_t cells = size_t(p.mx) * p.my;
    std::vector<int> across(cells, -1), down(cells, -1);
    for (size_t i = 0; i < p.words.size(); ++i) {
        const TWordData& w = p.words[i];
        const int first = w.h ? w.y : w.x;
        const int limit = std::min(first + int(w.length), w.h ? int(p.my) : int(p.mx));
        for (int k = first; k < limit; ++k) {
            if (w.h && w.x < p.mx) across[size_t(w.x) * p.my + k] = int(i);
            if (!w.h && w.y < p.my) down[size_t(k) * p.my + w.y] = int(i);
        }
    }

    const uint8_t savedX = p.posX, savedY = p.posY;
    auto check = [&](size_t cell) {
        const int r = int(cell / p.my), c = int(cell % p.my);
        p.posX = uint8_t(c);
        p.posY = uint8_t(r);
        const bool letter = p.mat[r][c] != kSpace;
        Check(p.IsLetterCell(c, r) == letter, "IsLetterCell disagrees with the solution");
        Check(p.IsInside(c, r), "IsInside refuses a cell of the grid");
        const QString wantH = letter && across[cell] >= 0 ? p.Desc[across[cell]] : QString();
        const QString wantV = letter && down[cell] >= 0 ? p.Desc[down[cell]] : QString();
        Check(p.GetDescriptionH() == wantH, "GetDescriptionH gives the wrong clue");
        Check(p.GetDescriptionV() == wantV, "GetDescriptionV gives the wrong clue");
    };
    const size_t affordable = std::max<size_t>(64, kScanBudget / (p.words.size() + 1));
    if (cells <= affordable) {
        for (size_t cell = 0; cell < cells; ++cell) check(cell);
    } else {
        // Spread the sample over the grid and add the first cell of every word (while the
        // budget lasts), where clues begin and overlap most.
        const size_t spread = affordable / 2;
        for (size_t k = 0; k < spread; ++k) check(k * cells / spread);
        size_t left = affordable - spread;
        for (const TWordData& w : p.words) {
            if (left-- == 0) break;
            if (w.x < p.mx && w.y < p.my) check(size_t(w.x) * p.my + w.y);
        }
    }

    // Cursor places no cell has: nothing to check but that the queries survive them.
    const uint8_t outside[][2] = {{p.my, 0}, {0, p.mx}, {255, 255}};
    for (const auto& o : outside) {
        p.posX = o[0];
        p.posY = o[1];
        (void)p.GetDescriptionH();
        (void)p.GetDescriptionV();
    }
    p.posX = savedX;
    p.posY = savedY;
}

// Solved means every letter cell holds its solution; block cells never count.
void CheckSolved(TPuzzle& p) {
    const auto& mat = p.mat.Cells();
    const auto letter = std::find_if(mat.begin(), mat.end(), [](char16_t c) { return c != kSpace; });
    const bool anyLetter = letter != mat.end();
    Check(p.IsSolved() == !anyLetter, "IsSolved on an empty grid");

    p.res = p.mat;
    Check(p.IsSolved(), "IsSolved refuses the solution itself");
    const auto block = std::find(mat.begin(), mat.end(), kSpace);
    if (block != mat.end()) {
        p.res.Cells()[size_t(block - mat.begin())] = u'Q';
        Check(p.IsSolved(), "IsSolved looks at a block cell");
    }
    if (anyLetter) {
        const size_t at = size_t(letter - mat.begin());
        p.res.Cells()[at] = char16_t(mat[at] ^ 1);
        Check(!p.IsSolved(), "IsSolved misses a wrong letter");
        // A lower-case entry is not the upper-case solution.
        p.res.Cells()[at] = char16_t(mat[at] ^ 0x20);
        Check(!p.IsSolved(), "IsSolved ignores case");
    }
    p.res.Fill(kSpace);
}

void CheckAccepted(TPuzzle& p, const TPuzzle& before) {
    const size_t cells = size_t(p.mx) * p.my;
    Check(p.mat.Rows() == p.mx && p.mat.Cols() == p.my, "solution grid has the wrong shape");
    Check(p.res.Rows() == p.mx && p.res.Cols() == p.my, "entry grid has the wrong shape");
    Check(p.mat.Cells().size() == cells && p.res.Cells().size() == cells,
          "grid holds the wrong number of cells");
    Check(std::all_of(p.res.Cells().begin(), p.res.Cells().end(),
                      [](char16_t c) { return c == kSpace; }),
          "a freshly read puzzle has entries");
    Check(size_t(p.Desc.size()) == p.words.size(), "clues and words differ in number");
    Check(SamePlayState(p, before), "reading a puzzle changed the cursor or the play state");
    for (const TWordData& w : p.words) Check(w.d == 0, "a word's unused field was filled");

    CheckDots(p);
    CheckClues(p);
    CheckSolved(p);
}

// Reads `bytes` into a copy of the previous puzzle. Returns the error, if any, after checking
// that a rejection left the puzzle exactly as it was.
bool Read(const QByteArray& bytes, const TPuzzle& before, TPuzzle& p, TError* error) {
    p = before;
    try {
        plenwick::ReadPuzzleBytes(bytes, kName, p);
        return true;
    } catch (const TError& e) {
        Check(e.kind() == plenwick::errorkind::kPuzzle, "a rejection of the wrong kind");
        Check(e.message().startsWith(kName + u':'), "a rejection that does not name the file");
        Check(SameModel(p, before) && SamePlayState(p, before),
              "a rejected file changed the open puzzle");
        Check(p.IsDotH(1, 0) && p.IsDotV(2, 1) && !p.IsDotH(2, 1),
              "a rejected file changed the separators");
        *error = e;
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TPuzzle before = Previous();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     qsizetype(size));
    TPuzzle p;
    TError error{QString(), QString()};
    const bool accepted = Read(bytes, before, p, &error);
    if (accepted) CheckAccepted(p, before);

    // One byte per character and UTF-16LE after FF FE are two spellings of the same text, so
    // the same bytes widened must give the same puzzle or the same complaint. Reading twice
    // more than halves the rate of executions, so only every fourth length is widened.
    const bool marked = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) ||
                                      (size >= 3 && data[0] == 0xEF && data[1] == 0xBB &&
                                       data[2] == 0xBF));
    if (!marked && size % 4 == 0) {
        QByteArray wide(qsizetype(2 + 2 * size), '\0');
        char* w = wide.data();
        w[0] = char(0xFF);
        w[1] = char(0xFE);
        for (size_t i = 0; i < size; ++i) w[2 + 2 * i] = char(data[i]);
        TPuzzle q;
        TError wideError{QString(), QString()};
        const bool wideAccepted = Read(wide, before, q, &wideError);
        Check(wideAccepted == accepted, "UTF-16 and single-byte spellings differ in acceptance");
        if (accepted) {
            p.res.Fill(kSpace);
            Check(SameModel(p, q), "UTF-16 and single-byte spellings give different puzzles");
        } else {
            Check(wideError.message() == error.message(),
                  "UTF-16 and single-byte spellings give different complaints");
        }
    }
    return 0;
}
