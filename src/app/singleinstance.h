#pragma once

#include <QString>

namespace plenwick {

// Takes the per-user lock that lets one copy of the program run. Returns false when another
// copy holds it. The lock is held until the process ends (also after a crash or kill -9,
// since the kernel drops it with the process).
bool AcquireSingleInstance(const QString& lockFolder);

// The folder the lock lives in: the per-user runtime folder.
QString DefaultLockFolder();

}  // namespace plenwick
