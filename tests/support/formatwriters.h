/*
 * Turns a grid held in memory, with its clue list, into the bytes of a puzzle file. NumberedWords
 * finds the words, and the ipuz, jpz and QXV writers pair its word at index i with clues[i], so a
 * clue list must follow its order, as the one from PlaceholderClues does. PuzBytes does no
 * numbering: it writes the clues as given and puts its effort into checksums and the optional
 * lock. The column count comes from the first row, so a grid needs at least one row, and rows of
 * equal length. The functions share no state and return the bytes without touching the disk.
 */
#pragma once

// Writing a grid with its clues as a QXV, .puz (with correct checksums), ipuz or jpz file, for
// tests and benchmarks. Grids are rows of cells; "." is a block and a cell of several letters a
// rebus. Words and their order follow the usual numbering: row by row, across before down.

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plenwick::testing {

using TGridText = std::vector<std::vector<std::string>>;

// A grid from one string per row, one character per cell.
inline TGridText GridOf(const std::vector<std::string>& rows) {
    TGridText grid;
    for (const std::string& row : rows) {
        std::vector<std::string> cells;
        // Builds a string of one char per cell, so a letter of several UTF-8 bytes would be split
        // over several cells; fill a TGridText directly for those and for a rebus.
        for (char c : row) cells.emplace_back(1, c);
        grid.push_back(cells);
    }
    return grid;
}

// Row and column are those of the word's first cell, counted from 0; writers whose format counts
// from 1 add that themselves.
struct TWordPlace {
    int number = 0;
    bool across = false;
    int row = 0;
    int column = 0;
    int length = 0;
};

inline std::vector<TWordPlace> NumberedWords(const TGridText& grid) {
    const int rows = int(grid.size()), columns = int(grid[0].size());
    // Cells outside the grid count as blocks, so the edges start and end words without special
    // cases.
    auto white = [&](int r, int c) {
        return r >= 0 && c >= 0 && r < rows && c < columns && grid[r][c] != ".";
    };
    std::vector<TWordPlace> across, down, all;
    int number = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (!white(r, c)) continue;
            // A length is measured only where the cell before is not white, so it stays 0 in the
            // middle of a word.
            int a = 0, d = 0;
            if (!white(r, c - 1))
                while (white(r, c + a)) ++a;
            if (!white(r - 1, c))
                while (white(r + d, c)) ++d;
            // A run of one cell is no word and uses up no number. In the rows "AB" and "C." the
            // first cell starts runs of two both ways, giving 1 Across and 1 Down, while B and C
            // start only runs of one and are skipped.
            if (a < 2 && d < 2) continue;
            ++number;
            if (a >= 2) all.push_back({number, true, r, c, a});
            if (d >= 2) all.push_back({number, false, r, c, d});
        }
    return all;
}

// Rotates the sum right by one bit, then adds the next byte, wrapping at 16 bits: seed 1 and 'A'
// give 0x8000 + 0x41 = 0x8041. Passing one result as the next seed equals summing the joined data,
// which PuzBytes relies on.
inline uint16_t PuzChecksum(const QByteArray& data, uint16_t seed = 0) {
    for (char ch : data) {
        seed = uint16_t((seed >> 1) | ((seed & 1) << 15));
        seed = uint16_t(seed + uint8_t(ch));
    }
    return seed;
}

// The scrambling of locked answers, as the format describes it.
inline QByteArray PuzScramble(QByteArray s, const std::array<int, 4>& key) {
    // The text must not be empty, since the turn below is taken modulo its length.
    const qsizetype n = s.size();
    for (int digit : key) {
        // Each round shifts the letters by the whole key in turn, rotates left by the round's own
        // digit, then interleaves the halves, second half first. With key 1 2 3 4 the first round
        // takes ABCDE to BDFHF, then DFHFB, then HDFFB.
        for (qsizetype j = 0; j < n; ++j)
            if (s[j] >= 'A' && s[j] <= 'Z') s[j] = char('A' + (s[j] - 'A' + key[j % 4]) % 26);
        const qsizetype turn = digit % n;
        s = s.mid(turn) + s.left(turn);
        const qsizetype half = n / 2;
        QByteArray t;
        for (qsizetype j = 0; j < half; ++j) {
            t += s[half + j];
            t += s[j];
        }
        // With an odd length the last letter belongs to neither half and keeps its place.
        if (n % 2) t += s[n - 1];
        s = t;
    }
    return s;
}

// The defaults give an unlocked puzzle with valid checksums; a test sets only what it wants to
// differ. storedAnswers has an effect only together with lockKey.
struct TPuzFile {
    TGridText grid;
    std::vector<std::string> clues;  // in file order: by number, across first
    std::string title = "Title", author = "Author", copyright = "(c)", notes;
    std::string version = "1.3";
    std::string player;  // row by row; empty: every letter cell empty
    std::vector<std::pair<std::string, QByteArray>> sections;  // written after the notes
    std::optional<std::array<int, 4>> lockKey;
    std::string storedAnswers;  // row by row, written instead of the scrambled answers
    uint16_t kind = 1;
    std::optional<uint16_t> state;  // as written; by default 0, or 4 with a lock key
    QByteArray junk;                // before the header
    bool badChecksum = false;       // spoils the global checksum
};

// Length and checksum are written low byte first, so 300 bytes of data give 0x2C, 0x01. The
// closing zero is counted in neither, and the data must stay under 65536 bytes for its length to
// fit.
inline QByteArray SectionBytes(const std::string& name, const QByteArray& data) {
    QByteArray out = QByteArray::fromStdString(name);
    out += char(data.size() & 0xFF);
    out += char(data.size() >> 8);
    const uint16_t sum = PuzChecksum(data);
    out += char(sum & 0xFF);
    out += char(sum >> 8);
    return out + data + '\0';
}

inline QByteArray PuzBytes(const TPuzFile& f) {
    const int rows = int(f.grid.size()), columns = int(f.grid[0].size());
    QByteArray solution;
    // The solution has one byte per cell, so a rebus keeps its first letter here, and no cell may
    // be an empty string.
    for (const auto& row : f.grid)
        for (const std::string& cell : row) solution += cell[0];
    uint16_t realSum = 0;
    if (f.lockKey) {
        // The lock works on the letters alone, read column by column without the blocks. Their
        // checksum is taken before scrambling, so that a reader can tell whether a key it tried
        // gives the true answers.
        QByteArray columnMajor;
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                if (solution[r * columns + c] != '.') columnMajor += solution[r * columns + c];
        realSum = PuzChecksum(columnMajor);
        const QByteArray scrambled = PuzScramble(columnMajor, *f.lockKey);
        qsizetype k = 0;
        // Must walk the cells in the same order as the gathering loop, so that k hands each
        // scrambled letter to the right cell; blocks stay where they were.
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                if (solution[r * columns + c] != '.') solution[r * columns + c] = scrambled[k++];
        if (!f.storedAnswers.empty()) solution = QByteArray::fromStdString(f.storedAnswers);
    }
    QByteArray player = QByteArray::fromStdString(f.player);
    if (player.isEmpty())
        for (char c : solution) player += c == '.' ? '.' : '-';
    const uint16_t state = f.state ? *f.state : f.lockKey ? 4 : 0;
    // These eight bytes are both summed and written to the header: width, height, then clue count,
    // kind and state as two bytes each, low byte first.
    QByteArray cib;
    for (int v : {columns, rows}) cib += char(v);
    for (int v : {int(f.clues.size()), int(f.kind), int(state)}) {
        cib += char(v & 0xFF);
        cib += char(v >> 8);
    }
    const uint16_t cibSum = PuzChecksum(cib);
    auto text = [](const std::string& s) { return QByteArray::fromStdString(s); };
    auto textSum = [&](uint16_t seed) {
        for (const std::string* s : {&f.title, &f.author, &f.copyright})
            if (!s->empty()) seed = PuzChecksum(text(*s) + '\0', seed);
        for (const std::string& clue : f.clues)
            if (!clue.empty()) seed = PuzChecksum(text(clue), seed);
        // The version is compared as text; a puzzle marked "1.2" still carries its notes, but they
        // do not count in the sum.
        if (!f.notes.empty() && f.version >= "1.3") seed = PuzChecksum(text(f.notes) + '\0', seed);
        return seed;
    };
    // The global checksum runs on through header fields, solution, player's letters and texts,
    // each sum seeding the next. The four parts below each start from zero instead, so spoiling
    // this one leaves them valid.
    uint16_t whole = textSum(PuzChecksum(player, PuzChecksum(solution, cibSum)));
    if (f.badChecksum) whole ^= 0x5555;
    const uint16_t parts[4] = {cibSum, PuzChecksum(solution), PuzChecksum(player), textSum(0)};

    QByteArray out = f.junk;
    out += char(whole & 0xFF);
    out += char(whole >> 8);
    // The explicit length keeps the closing zero, which a plain string constructor would drop.
    out += QByteArray("ACROSS&DOWN\0", 12);
    out += char(cibSum & 0xFF);
    out += char(cibSum >> 8);
    // The low bytes of the four sums come first, then the four high bytes, each masked with a
    // letter of the fixed text.
    for (int i = 0; i < 4; ++i) out += char((parts[i] & 0xFF) ^ "ICHE"[i]);
    for (int i = 0; i < 4; ++i) out += char((parts[i] >> 8) ^ "ATED"[i]);
    QByteArray version = text(f.version);
    // Pads a three-character version with a zero, so the fields after it keep their offsets: 2 +
    // 12 + 2 + 8 + 4 + 2 + 2 + 12 = 44 bytes stand before cib.
    version.resize(4, '\0');
    out += version;
    out += QByteArray(2, '\0');
    out += char(realSum & 0xFF);
    out += char(realSum >> 8);
    out += QByteArray(12, '\0');
    out += cib;
    out += solution + player;
    for (const std::string* s : {&f.title, &f.author, &f.copyright}) out += text(*s) + '\0';
    for (const std::string& clue : f.clues) out += text(clue) + '\0';
    out += text(f.notes) + '\0';
    for (const auto& [name, data] : f.sections) out += SectionBytes(name, data);
    return out;
}

// The clues of every numbered word, "<number> Across" or "<number> Down".
inline std::vector<std::string> PlaceholderClues(const TGridText& grid) {
    std::vector<std::string> clues;
    for (const TWordPlace& w : NumberedWords(grid))
        clues.push_back(std::to_string(w.number) + (w.across ? " Across" : " Down"));
    return clues;
}

inline std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Quotes and backslashes get a backslash before them; other bytes pass unchanged, so UTF-8
        // letters stay whole.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// An ipuz crossword of the grid with numbered cells, a solution and the clues with their cells
// counted from `base`.
inline QByteArray IpuzBytes(const TGridText& grid, const std::vector<std::string>& clues,
                            int base = 1) {
    const std::vector<TWordPlace> words = NumberedWords(grid);
    // One number per cell, row by row, with 0 for none. Across and down words from one cell share
    // a number, so the second write changes nothing.
    std::vector<int> numbers(grid.size() * grid[0].size(), 0);
    for (const TWordPlace& w : words) numbers[size_t(w.row) * grid[0].size() + w.column] = w.number;
    std::string out =
        "{\"version\":\"http://ipuz.org/v2\",\"kind\":[\"http://ipuz.org/crossword#1\"],";
    out += "\"title\":\"Title\",\"dimensions\":{\"width\":" + std::to_string(grid[0].size()) +
           ",\"height\":" + std::to_string(grid.size()) + "},\n\"puzzle\":[";
    for (size_t r = 0; r < grid.size(); ++r) {
        out += r ? ",\n[" : "\n[";
        for (size_t c = 0; c < grid[r].size(); ++c) {
            if (c) out += ',';
            out += grid[r][c] == "." ? "\"#\"" : std::to_string(numbers[r * grid[r].size() + c]);
        }
        out += ']';
    }
    out += "],\n\"solution\":[";
    for (size_t r = 0; r < grid.size(); ++r) {
        out += r ? ",\n[" : "\n[";
        for (size_t c = 0; c < grid[r].size(); ++c) {
            if (c) out += ',';
            out += grid[r][c] == "." ? "\"#\"" : JsonString(grid[r][c]);
        }
        out += ']';
    }
    out += "],\n\"clues\":{";
    // Two passes split the words by direction, while i still runs over the full list and so keeps
    // matching clues.
    for (bool across : {true, false}) {
        out += across ? "\"Across\":[" : ",\"Down\":[";
        bool first = true;
        for (size_t i = 0; i < words.size(); ++i) {
            const TWordPlace& w = words[i];
            if (w.across != across) continue;
            out += first ? "\n" : ",\n";
            first = false;
            out += "{\"number\":" + std::to_string(w.number) + ",\"clue\":" + JsonString(clues[i]) +
                   ",\"cells\":[";
            for (int k = 0; k < w.length; ++k) {
                if (k) out += ',';
                // Cells are written column first: the second cell of an across word at row 2,
                // column 3 becomes [5,3] with base 1.
                const int c = w.column + (across ? k : 0), r = w.row + (across ? 0 : k);
                out += '[' + std::to_string(c + base) + ',' + std::to_string(r + base) + ']';
            }
            out += "]}";
        }
        out += ']';
    }
    out += "}}\n";
    return QByteArray::fromStdString(out);
}

// A plain-XML jpz crossword of the grid.
inline QByteArray JpzBytes(const TGridText& grid, const std::vector<std::string>& clues) {
    const std::vector<TWordPlace> words = NumberedWords(grid);
    std::vector<int> numbers(grid.size() * grid[0].size(), 0);
    for (const TWordPlace& w : words) numbers[size_t(w.row) * grid[0].size() + w.column] = w.number;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<crossword-compiler-applet "
        "xmlns=\"http://crossword.info/xml/crossword-compiler\">\n<rectangular-puzzle>\n"
        "<metadata><title>Title</title><creator>Author</creator></metadata>\n<crossword>\n";
    out += "<grid width=\"" + std::to_string(grid[0].size()) + "\" height=\"" +
           std::to_string(grid.size()) + "\">\n";
    for (size_t r = 0; r < grid.size(); ++r)
        for (size_t c = 0; c < grid[r].size(); ++c) {
            out += "<cell x=\"" + std::to_string(c + 1) + "\" y=\"" + std::to_string(r + 1) + "\"";
            if (grid[r][c] == ".") {
                out += " type=\"block\"/>\n";
                continue;
            }
            out += " solution=\"" + grid[r][c] + "\"";
            if (const int n = numbers[r * grid[r].size() + c])
                out += " number=\"" + std::to_string(n) + "\"";
            out += "/>\n";
        }
    out += "</grid>\n";
    for (size_t i = 0; i < words.size(); ++i) {
        const TWordPlace& w = words[i];
        const std::string x = std::to_string(w.column + 1), y = std::to_string(w.row + 1);
        // Start counted from 0 plus length is the last cell counted from 1: column 3 and length 4
        // give the range "4-7".
        const std::string end = std::to_string((w.across ? w.column : w.row) + w.length);
        out += "<word id=\"" + std::to_string(i + 1) + "\" x=\"" + x + (w.across ? "-" + end : "") +
               "\" y=\"" + y + (w.across ? "" : "-" + end) + "\"/>\n";
    }
    for (bool across : {true, false}) {
        out += across ? "<clues><title><b>Across</b></title>\n"
                      : "<clues><title><b>Down</b></title>\n";
        for (size_t i = 0; i < words.size(); ++i) {
            if (words[i].across != across) continue;
            // The word attribute must repeat the id given above, index plus one, as it is what
            // ties a clue to its cells.
            out += "<clue word=\"" + std::to_string(i + 1) + "\" number=\"" +
                   std::to_string(words[i].number) + "\">" + clues[i] + "</clue>\n";
        }
        out += "</clues>\n";
    }
    out += "</crossword>\n</rectangular-puzzle>\n</crossword-compiler-applet>\n";
    return QByteArray::fromStdString(out);
}

// The same grid as a QXV puzzle (one letter per cell: a rebus keeps its first letter).
inline QByteArray QxvBytes(const TGridText& grid, const std::vector<std::string>& clues) {
    const std::vector<TWordPlace> words = NumberedWords(grid);
    std::string pattern;
    for (const auto& row : grid)
        for (const std::string& cell : row) pattern += cell == "." ? ' ' : cell[0];
    // In this format mx and x run over rows, my and y over columns, the reverse of jpz, and
    // positions count from 0.
    std::string out = "{\"mx\":" + std::to_string(grid.size()) +
                      ",\"my\":" + std::to_string(grid[0].size()) +
                      ",\"cs\":0,\"title\":\"Title\",\"pattern\":\"" + pattern +
                      "\",\"DotV\":[],\"DotH\":[],\"words\":[";
    for (size_t i = 0; i < words.size(); ++i) {
        const TWordPlace& w = words[i];
        out += i ? ",\n" : "\n";
        // The std::string makes the first + a string concatenation; two plain literals cannot be
        // added.
        out += std::string("{\"h\":") + (w.across ? "true" : "false") +
               ",\"x\":" + std::to_string(w.row) + ",\"y\":" + std::to_string(w.column) +
               ",\"length\":" + std::to_string(w.length) + ",\"txt\":" + JsonString(clues[i]) + "}";
    }
    out += "]}\n";
    return QByteArray::fromStdString(out);
}

}  // namespace plenwick::testing
