/*
 * Composes two plain texts about a puzzle: its details on request, and the notice for when it has
 * opened. Both trim what the puzzle supplies, leave out blank parts and end with the same sentence
 * when the answers are locked.
 */
#include "app/puzzledetails.h"

#include <QFileInfo>
#include <QStringList>

#include "storage/files.h"

namespace plenwick {

namespace {

const QString kLockedAnswers = QStringLiteral(
    "The answers of this puzzle are locked, so \"Cheat one field\", \"Cheat the whole "
    "crossword\" and \"Mark bad entries\" are off while it is open.");

}  // namespace

QString PuzzleDetailsText(const TPuzzle& p) {
    QStringList parts;
    const auto add = [&parts](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty()) parts << label + value.trimmed();
    };
    add(QStringLiteral("Title: "), p.title);
    add(QStringLiteral("Author: "), p.author);
    add(QStringLiteral("Copyright: "), p.copyright);
    if (parts.isEmpty()) parts << QStringLiteral("This puzzle has no title.");
    QString text = parts.join(u'\n');
    if (!p.notes.trimmed().isEmpty()) text += QStringLiteral("\n\nNotes:\n") + p.notes.trimmed();
    if (p.answersLocked) text += QStringLiteral("\n\n") + kLockedAnswers;
    return text;
}

QString OpeningNoticeText(const TPuzzle& p) {
    QStringList lines = p.openingWarnings;
    // Trimming comes first, so that blank warnings become empty and are removed, and two that
    // differ only in outer spaces count as duplicates.
    for (QString& line : lines) line = line.trimmed();
    lines.removeAll(QString());
    lines.removeDuplicates();
    if (p.answersLocked) lines << kLockedAnswers;
    if (lines.isEmpty()) return {};
    return ShownPath(p.puzzlePath) + QStringLiteral(":\n\n") + lines.join(QStringLiteral("\n\n"));
}

}  // namespace plenwick
