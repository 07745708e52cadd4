// Writes a generated puzzle of the given size, for timing the program on it.
#include <QFile>

#include "puzzlegen.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int size = QByteArray(argv[1]).toInt();
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (size < 1 || size > 255 || !out.open(QIODevice::WriteOnly)) return 2;
    return out.write(plenwick::bench::GeneratePuzzleJson(size, size)) > 0 ? 0 : 1;
}
