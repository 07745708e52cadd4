#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

// Makes sure the compiled-in sounds and icons are registered before one is read. Their resource
// object is named by nothing else; naming it here keeps it in every program that reads them.
// (Q_INIT_RESOURCE cannot stand inside a namespace.)
inline void InitPlenwickResources() {
    Q_INIT_RESOURCE(plenwick);
}

namespace plenwick {

// A compiled-in PNG icon, or a transparent 16x16 one in its place when it cannot be read.
QImage LoadIcon(const QString& resource);

}  // namespace plenwick
