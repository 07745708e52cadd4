#pragma once

#include <QByteArray>
#include <QString>

namespace plenwick {

// The one file inside a zipped puzzle, read from the bytes already in memory. libzip is loaded
// the first time a zipped puzzle is opened, not at every start: with the libraries it brings
// along it costs each start several milliseconds, for puzzles few players ever see. Throws the
// refusal that names the file and what is wrong with it, a missing libzip included.
QByteArray Unzip(const QByteArray& bytes, const QString& name);

}  // namespace plenwick
