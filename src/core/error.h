#pragma once

#include <QString>
#include <exception>
#include <string>

namespace plenwick {

// Every failure that reaches the player: a file that cannot be read or written, a puzzle
// that cannot be used, a settings file that cannot be kept. `kind` names the sort of failure
// (shown in the start-up error box), `message` names the file and the reason.
class TError : public std::exception {
  public:
    TError(QString kind, QString message)
        : kind_(std::move(kind)), message_(std::move(message)), what_(message_.toStdString()) {}

    const QString& kind() const { return kind_; }
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    QString kind_;
    QString message_;
    std::string what_;
};

// The kinds in use, so that tests and handlers agree on them.
namespace errorkind {
inline const QString kFileOpen = QStringLiteral("File open error");
inline const QString kRead = QStringLiteral("Read error");
inline const QString kWrite = QStringLiteral("Write error");
inline const QString kPuzzle = QStringLiteral("Puzzle error");
inline const QString kSettings = QStringLiteral("Settings error");
}  // namespace errorkind

}  // namespace plenwick
