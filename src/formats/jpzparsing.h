#pragma once

// Not for the program: lets the tests and the fuzzer hold the two XML parsers of the .jpz
// reader against each other.

#include <QByteArray>
#include <QString>

#include "core/puzzle.h"

namespace plenwick::detail {

enum class TJpzParser : uint8_t {
    Fastest,  // pugixml for plain UTF-8 files, libxml2 for anything else
    LibXml2,  // libxml2 for every file
};

// ReadJpzBytes with the parser chosen.
TPuzzleContent ReadJpzBytes(const QByteArray& bytes, const QString& name, TJpzParser parser);

}  // namespace plenwick::detail
