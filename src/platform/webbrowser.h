#pragma once

#include <QUrl>
#include <functional>

class QObject;

namespace plenwick {

// Opens the page in the desktop's web browser through xdg-open, whose own complaints (a line
// for every browser it looked for) are dropped. `failed` runs later on this thread, while
// `context` lives, when no browser could be started: no xdg-open, or one that found none. It
// runs too if the browser xdg-open waits on ends in failure.
void OpenInWebBrowser(const QUrl& page, QObject* context, std::function<void()> failed);

}  // namespace plenwick
