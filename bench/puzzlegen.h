#pragma once

// A synthetic puzzle for benchmarks: every row and column is cut into words by block cells and
// separators, each word has a clue, the layout is the same on every run.

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace plenwick::bench {

// `firstClue`, when given, is the clue of the first word across, the one under the cursor when
// the puzzle opens; it is written as it is, so it must need no escaping in JSON.
inline QByteArray GeneratePuzzleJson(int rows, int cols, const QByteArray& firstClue = {}) {
    uint32_t state = 0x9E3779B9u;
    auto next = [&state] {  // xorshift32: fixed sequence, no library dependence
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };

    std::vector<char> pattern(static_cast<size_t>(rows) * cols);
    for (char& c : pattern) c = next() % 9 == 0 ? ' ' : static_cast<char>('A' + next() % 26);
    pattern[0] = 'A';  // at least one letter cell, whatever the size
    auto letter = [&](int r, int c) { return pattern[static_cast<size_t>(r) * cols + c] != ' '; };

    // dotH at (column c, row r) ends a horizontal word before column c; dotV before row r.
    std::vector<char> dotH(pattern.size()), dotV(pattern.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r) * cols + c;
            if (c > 0 && letter(r, c) && letter(r, c - 1) && next() % 10 == 0) dotH[i] = 1;
            if (r > 0 && letter(r, c) && letter(r - 1, c) && next() % 10 == 0) dotV[i] = 1;
        }

    QByteArray out;
    out.reserve(static_cast<qsizetype>(rows) * cols * 20 + 1024);
    out += "{\n\"mx\": " + QByteArray::number(rows) + ",\n\"my\": " + QByteArray::number(cols) +
           ",\n\"cs\": 0,\n\"title\": \"Benchmark " + QByteArray::number(rows) + "x" +
           QByteArray::number(cols) + "\",\n\"pattern\": \"";
    out.append(pattern.data(), static_cast<qsizetype>(pattern.size()));
    out += "\",\n";
    auto writeDots = [&](const char* name, const std::vector<char>& dots) {
        out += '"';
        out += name;
        out += "\": [";
        bool first = true;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (dots[static_cast<size_t>(r) * cols + c]) {
                    out += first ? "\n" : ",\n";
                    first = false;
                    // Screen order: x is the column, y the row.
                    out +=
                        "{\"x\":" + QByteArray::number(c) + ",\"y\":" + QByteArray::number(r) + "}";
                }
        out += "],\n";
    };
    writeDots("DotH", dotH);
    writeDots("DotV", dotV);

    out += "\"words\": [";
    int clue = 0;
    auto word = [&](bool h, int r, int c, int length) {
        out += clue == 0 ? "\n" : ",\n";
        ++clue;
        // Grid order: x is the row, y the column.
        out += QByteArray("{\"h\":") + (h ? "true" : "false") + ",\"x\":" + QByteArray::number(r) +
               ",\"y\":" + QByteArray::number(c) + ",\"length\":" + QByteArray::number(length) +
               ",\"txt\":\"";
        if (clue == 1 && !firstClue.isEmpty())
            out += firstClue;
        else
            out += (clue % 16 == 0 ? "A \\\"quoted\\\" clue " : "Clue ") + QByteArray::number(clue);
        out += "\"}";
    };
    auto runs = [&](bool h, int lines, int cells) {
        for (int line = 0; line < lines; ++line) {
            int start = -1;
            for (int k = 0; k <= cells; ++k) {
                const int r = h ? line : k, c = h ? k : line;
                const bool isLetter = k < cells && letter(r, c);
                const bool cut = k < cells && (h ? dotH : dotV)[static_cast<size_t>(r) * cols + c];
                if (start >= 0 && (!isLetter || cut)) {
                    if (k - start >= 2) word(h, h ? line : start, h ? start : line, k - start);
                    start = -1;
                }
                if (isLetter && start < 0) start = k;
            }
        }
    };
    runs(true, rows, cols);
    runs(false, cols, rows);
    out += "\n]\n}\n";
    return out;
}

}  // namespace plenwick::bench
