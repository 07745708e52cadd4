// plenwick --print-pdf run as a player or a script would, without a display, and its PDF read
// back with poppler's tools: the text a reader finds, the grid as a printer renders it, and
// that the page holds no picture.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../failure/child_process.h"
#include "../support/formatwriters.h"
#include "core/wordnumbers.h"
#include "formats/puzzlefile.h"

namespace fs = std::filesystem;
using namespace plenwick;
using namespace plenwick::failure;
namespace writers = plenwick::testing;

namespace {

const std::string kProgram = PLENWICK_PROGRAM;
const fs::path kData = fs::path(PLENWICK_SOURCE_DIR) / "Data";
const fs::path kFixtures = fs::path(PLENWICK_SOURCE_DIR) / "tests/print/fixtures";

// Every whitespace run removed, so that text wrapped differently still compares.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string Squeezed(const QString& text) {
    return Squeezed(text.toStdString());
}

TPuzzle Read(const fs::path& path) {
    return TPuzzle(ReadPuzzleFile(QString::fromStdString(path.string())));
}

// A grey-level picture as pdftoppm writes it (binary PGM).
struct TPicture {
    int width = 0;
    int height = 0;
    std::string pixels;
    int At(int x, int y) const { return static_cast<unsigned char>(pixels[size_t(y) * width + x]); }
    bool Dark(int x, int y) const { return At(x, y) < 128; }
};

TPicture ReadPgm(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    TPicture picture;
    int maxValue = 0;
    int consumed = 0;
    if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &picture.width, &picture.height, &maxValue,
                    &consumed) != 3)
        return {};
    picture.pixels = bytes.substr(size_t(consumed) + 1);
    return picture;
}

class PrintPdf : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("plenwick-print-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "runtime");
        ::chmod((folder_ / "runtime").c_str(), 0700);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // No display of any kind, a runtime folder of its own (where the running copy's lock
    // would be) and a home where nothing may appear.
    TResult Print(const TArgs& options) {
        TArgs args{"env",
                   "-u",
                   "DISPLAY",
                   "-u",
                   "WAYLAND_DISPLAY",
                   "-u",
                   "QT_QPA_PLATFORM",
                   "HOME=" + (folder_ / "home").string(),
                   "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
                   "XDG_CONFIG_HOME=" + (folder_ / "home/config").string(),
                   "XDG_DATA_HOME=" + (folder_ / "home/data").string(),
                   kProgram,
                   "--print-pdf"};
        args.insert(args.end(), options.begin(), options.end());
        return RunToEnd(args);
    }

    // As a reader of the PDF finds it; `layout` keeps each printed line on a line of its own.
    std::string Text(const fs::path& pdf, bool layout = false) {
        TArgs args{"pdftotext", pdf.string(), "-"};
        if (layout) args.insert(args.begin() + 1, "-layout");
        const TResult result = RunToEnd(args);
        EXPECT_EQ(result.code, 0) << "pdftotext is missing or failed: " << result.err;
        return result.out;
    }

    fs::path folder_;
};

struct TPrintCase {
    const char* name;
    fs::path puzzle;
};

class PrintPdfOfPuzzle : public PrintPdf, public ::testing::WithParamInterface<TPrintCase> {};

// The title, every clue, and with --solution every answer's letters, as a reader of the PDF
// finds them; the file is all lines and text.
TEST_P(PrintPdfOfPuzzle, HoldsTheTitleEveryClueAndTheAnswersAsText) {
    const fs::path puzzle = GetParam().puzzle;
    const TPuzzle p = Read(puzzle);
    const fs::path blank = folder_ / "blank.pdf";
    const fs::path solution = folder_ / "solution.pdf";
    TResult result = Print({blank.string(), puzzle.string()});
    ASSERT_EQ(result.code, 0) << result.err;
    result = Print({solution.string(), "--solution", puzzle.string()});
    ASSERT_EQ(result.code, 0) << result.err;

    const std::string text = Squeezed(Text(blank));
    EXPECT_NE(text.find(Squeezed(p.title)), std::string::npos) << text;
    for (const QString& clue : p.clues)
        EXPECT_NE(text.find(Squeezed(clue)), std::string::npos) << clue.toStdString();

    // The blank puzzle shows no answer; the solution shows each, a rebus's whole answer
    // included.
    // Each row of the grid is a line; the numbers in the cells may come between its letters.
    std::string answers = Squeezed(Text(solution, true));
    answers.erase(
        std::remove_if(answers.begin(), answers.end(), [](char c) { return c >= '0' && c <= '9'; }),
        answers.end());
    for (int row = 0; row < p.rows; ++row) {
        std::string letters;
        for (int column = 0; column < p.columns; ++column) {
            if (!p.IsLetterCell(column, row)) continue;
            const auto whole = p.wholeAnswers.constFind(row * p.columns + column);
            letters += whole != p.wholeAnswers.constEnd()
                           ? whole->toStdString()
                           : QString(QChar(p.solution[row][column])).toStdString();
        }
        EXPECT_NE(answers.find(letters), std::string::npos) << "row " << row << ": " << letters;
    }

    for (const fs::path& pdf : {blank, solution}) {
        const TResult images = RunToEnd({"pdfimages", "-list", pdf.string()});
        ASSERT_EQ(images.code, 0) << "pdfimages is missing or failed: " << images.err;
        // Two lines of heading, and no image below them.
        EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2) << images.out;
    }
}

// The grid as a printer renders it: black blocks, white cells, and a number in the top-left
// corner of exactly the cells that start words.
TEST_P(PrintPdfOfPuzzle, RendersTheGridCellByCell) {
    const fs::path puzzle = GetParam().puzzle;
    const TPuzzle p = Read(puzzle);
    const TWordNumbers numbers = NumberWords(p);
    const fs::path pdf = folder_ / "blank.pdf";
    ASSERT_EQ(Print({pdf.string(), puzzle.string()}).code, 0);
    const TResult rendered = RunToEnd({"pdftoppm", "-r", "100", "-gray", "-f", "1", "-l", "1",
                                       "-singlefile", pdf.string(), (folder_ / "page").string()});
    ASSERT_EQ(rendered.code, 0) << "pdftoppm is missing or failed: " << rendered.err;
    const TPicture page = ReadPgm(folder_ / "page.pgm");
    ASSERT_GT(page.width, 0);

    // The grid is centred on the page: its frame is the first row that is dark across the
    // grid's whole width at the page's middle.
    const double pixelsPerMm = 100 / 25.4;
    const double cell =
        std::min(10.0, (210.0 - 30.0) / p.columns) * pixelsPerMm;  // A4, 15 mm margins
    const int left = int(page.width / 2 - cell * p.columns / 2);
    int top = -1;
    for (int y = 0; y < page.height && top < 0; ++y) {
        int dark = 0;
        for (int x = left + 2; x < left + int(cell * p.columns) - 2; ++x) dark += page.Dark(x, y);
        if (dark > cell * p.columns * 0.95) top = y;
    }
    ASSERT_GE(top, 0) << "no grid frame found";

    for (int row = 0; row < p.rows; ++row) {
        for (int column = 0; column < p.columns; ++column) {
            const double x0 = left + column * cell;
            const double y0 = top + row * cell;
            const auto darkShare = [&](double from, double to, double fromY, double toY) {
                int dark = 0, all = 0;
                for (int y = int(y0 + cell * fromY); y < int(y0 + cell * toY); ++y)
                    for (int x = int(x0 + cell * from); x < int(x0 + cell * to); ++x, ++all)
                        dark += page.Dark(x, y);
                return all ? double(dark) / all : 0.0;
            };
            SCOPED_TRACE("cell at row " + std::to_string(row) + ", column " +
                         std::to_string(column));
            const double middle = darkShare(0.4, 0.6, 0.55, 0.75);
            if (!p.IsLetterCell(column, row)) {
                EXPECT_GT(middle, 0.9) << "a block is not black";
                continue;
            }
            EXPECT_LT(middle, 0.1) << "a letter cell is not white";
            const bool numbered = numbers.ofCell[size_t(row) * p.columns + column] != 0;
            const double corner = darkShare(0.1, 0.4, 0.08, 0.32);
            const size_t index = size_t(row) * p.columns + column;
            const bool ringed = index < p.circledCells.size() && p.circledCells[index];
            if (numbered) {
                EXPECT_GT(corner, 0.03) << "no number in the corner";
            } else if (!ringed) {  // a ring passes through the corner
                EXPECT_LT(corner, 0.01) << "a number where no word starts";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Puzzles, PrintPdfOfPuzzle,
                         ::testing::Values(TPrintCase{"ThreeByFour", kFixtures / "Pantry.qxv"},
                                           TPrintCase{"SerbianCyrillic", kData / "Srpski.qxv"},
                                           TPrintCase{"RingsAndRebus", kData / "Sandy.puz"},
                                           TPrintCase{"RebusOfIpuz", kData / "Sandy.ipuz"},
                                           TPrintCase{"RebusOfJpz", kData / "Sandy.jpz"}),
                         [](const ::testing::TestParamInfo<TPrintCase>& info) {
                             return std::string(info.param.name);
                         });

// --letters prints what the player typed, read from the progress file without touching it:
// a short one is neither renamed nor rewritten, and nothing else appears anywhere.
TEST_F(PrintPdf, PrintsThePlayersLettersAndLeavesEveryFileAsItWas) {
    const fs::path puzzle = folder_ / "Pantry.qxv";
    fs::copy_file(kFixtures / "Pantry.qxv", puzzle);
    const fs::path progress = folder_ / "Pantry.RES_CW";
    // "WAGO" in the first row, and the file ends there: the rest is missing.
    WriteFile(progress, std::string("W\0A\0G\0O\0", 8));
    struct stat before {};
    ::stat(progress.c_str(), &before);

    const fs::path pdf = folder_ / "out" / "letters.pdf";
    fs::create_directories(pdf.parent_path());
    const TResult result = Print({pdf.string(), "--letters", puzzle.string()});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(Squeezed(Text(pdf)).find("WAGO"), std::string::npos);

    struct stat after {};
    ASSERT_EQ(::stat(progress.c_str(), &after), 0) << "the progress file was moved";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFile(progress), std::string("W\0A\0G\0O\0", 8));
    EXPECT_EQ(ListFolder(folder_),
              (std::vector<std::string>{"Pantry.RES_CW", "Pantry.qxv", "out", "runtime"}));
    EXPECT_TRUE(ListFolder(folder_ / "runtime").empty()) << "the single-instance lock was used";
}

// What can't be printed says why on standard error and ends with 1, leaving no PDF behind.
TEST_F(PrintPdf, RefusesWithAMessageAndExitCodeOne) {
    const fs::path broken = folder_ / "Broken.qxv";
    WriteFile(broken, "{\"mx\": 3, \"my\":");
    writers::TPuzFile unanswered;
    unanswered.grid = writers::GridOf({"CAT", "A.O", "TOE"});
    unanswered.clues = writers::PlaceholderClues(unanswered.grid);
    unanswered.state = 0x0002;  // the file holds no answers
    const fs::path locked = folder_ / "NoAnswers.puz";
    const QByteArray bytes = writers::PuzBytes(unanswered);
    WriteFile(locked, bytes.toStdString());
    const fs::path pdf = folder_ / "out.pdf";

    struct TRefusal {
        const char* what;
        TArgs options;
        const char* message;
    };
    const TRefusal refusals[] = {
        {"a broken puzzle", {pdf.string(), broken.string()}, "Broken.qxv"},
        {"a missing puzzle", {pdf.string(), (folder_ / "Missing.qxv").string()}, "Missing.qxv"},
        {"an unwritable PDF",
         {(folder_ / "no/such/folder/out.pdf").string(), (kFixtures / "Pantry.qxv").string()},
         "out.pdf"},
        {"the solution of a puzzle without answers",
         {pdf.string(), "--solution", locked.string()},
         "NoAnswers.puz"},
    };
    for (const TRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const TResult result = Print(refusal.options);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(refusal.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(pdf));
    }
    // Its letters and the blank grid still print.
    EXPECT_EQ(Print({pdf.string(), "--letters", locked.string()}).code, 0);
}

// A grid too big for cells of 4 mm on one page is split, each part saying what it shows.
TEST_F(PrintPdf, SplitsAGridTooBigForOnePage) {
    writers::TGridText grid;
    for (int row = 0; row < 60; ++row) grid.push_back(std::vector<std::string>(60, "A"));
    const fs::path puzzle = folder_ / "Wide.qxv";
    const QByteArray bytes = writers::QxvBytes(grid, writers::PlaceholderClues(grid));
    WriteFile(puzzle, bytes.toStdString());
    const fs::path pdf = folder_ / "wide.pdf";
    ASSERT_EQ(Print({pdf.string(), puzzle.string()}).code, 0);
    const std::string text = Text(pdf);
    // The first part starts at the top-left corner; some part ends at the last row and column.
    EXPECT_TRUE(std::regex_search(text, std::regex("Rows 1\u2013[0-9]+, columns 1\u2013[0-9]+")))
        << text.substr(0, 400);
    EXPECT_TRUE(std::regex_search(text, std::regex("Rows [0-9]+\u201360, columns [0-9]+\u201360")));
}

}  // namespace
