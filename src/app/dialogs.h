#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace plenwick {

class TError;
struct TPrintJob;

// The boxes and the file dialog the window shows. Tests answer them without a person.
class IDialogs {
  public:
    virtual ~IDialogs() = default;
    // The chosen puzzle file, or an empty string when the player cancels.
    virtual QString OpenPuzzle(QWidget* parent, const QString& folder, const QString& lastFile) = 0;
    // "Try another?": true for OK, false for Cancel, Esc or closing the box.
    virtual bool ConfirmTryAnother(QWidget* parent) = 0;
    // The same question saying how long the solving took: "Solved in 12:34. Try another?".
    // Asked as ConfirmTryAnother unless overridden.
    virtual bool ConfirmTryAnotherSolvedIn(QWidget* parent, const QString& time) {
        (void)time;
        return ConfirmTryAnother(parent);
    }
    // A plain box captioned with the application title and an OK button.
    virtual void Message(QWidget* parent, const QString& text) = 0;
    // The standard error box: application title, stop icon, OK.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // Something the player should know that stops nothing: application title, warning icon, OK.
    // The text is shown as it is, never as markup. Shown as a plain message unless overridden.
    virtual void Warning(QWidget* parent, const QString& text) { Message(parent, text); }
    // "About this puzzle": the puzzle's details as plain text, with an OK button. Shown as a
    // plain message unless overridden.
    virtual void AboutPuzzle(QWidget* parent, const QString& text) { Message(parent, text); }
    // Asked when the letters cannot be written as the window closes, `text` naming the problem:
    // true for Retry (Esc and closing the box too, so that nothing is dropped by accident),
    // false for Quit without saving.
    virtual bool RetrySave(QWidget* parent, const QString& text) = 0;
    // The print dialog for `job`: an empty text once printed or cancelled, else why nothing
    // was printed. Prints nothing unless overridden.
    virtual QString Print(QWidget* parent, const TPrintJob& job) {
        (void)parent;
        (void)job;
        return {};
    }
};

class TDialogs : public IDialogs {
  public:
    QString OpenPuzzle(QWidget* parent, const QString& folder, const QString& lastFile) override;
    bool ConfirmTryAnother(QWidget* parent) override;
    bool ConfirmTryAnotherSolvedIn(QWidget* parent, const QString& time) override;
    void Message(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    void AboutPuzzle(QWidget* parent, const QString& text) override;
    bool RetrySave(QWidget* parent, const QString& text) override;
    QString Print(QWidget* parent, const TPrintJob& job) override;
};

// Shows every box and dialog through `shown`, and knows whether one is open: a later launch's
// puzzle then waits, since the window's state may change under the box. `allClosed` runs each
// time the last open one closes.
class TDialogsInUse : public IDialogs {
    // Counts `show` as open while it runs; defined first so that its return type is known below.
    template <class TShow>
    auto Showing(TShow&& show) {
        struct TOpen {
            TDialogsInUse& in;
            explicit TOpen(TDialogsInUse& dialogs) : in(dialogs) {
                if (in.open_++ == 0 && in.anyOpenChanged_) in.anyOpenChanged_(true);
            }
            ~TOpen() {
                if (--in.open_ != 0) return;
                if (in.anyOpenChanged_) in.anyOpenChanged_(false);
                if (in.allClosed_) in.allClosed_();
            }
        } open(*this);
        return show();
    }

  public:
    TDialogsInUse(std::unique_ptr<IDialogs> shown, std::function<void()> allClosed)
        : shown_(std::move(shown)), allClosed_(std::move(allClosed)) {}

    bool AnyOpen() const { return open_ > 0; }
    // Runs with true as the first box or dialog opens, and with false as the last one closes.
    void OnAnyOpenChanged(std::function<void(bool)> changed) {
        anyOpenChanged_ = std::move(changed);
    }

    QString OpenPuzzle(QWidget* parent, const QString& folder, const QString& lastFile) override {
        return Showing([&] { return shown_->OpenPuzzle(parent, folder, lastFile); });
    }
    bool ConfirmTryAnother(QWidget* parent) override {
        return Showing([&] { return shown_->ConfirmTryAnother(parent); });
    }
    bool ConfirmTryAnotherSolvedIn(QWidget* parent, const QString& time) override {
        return Showing([&] { return shown_->ConfirmTryAnotherSolvedIn(parent, time); });
    }
    void Message(QWidget* parent, const QString& text) override {
        Showing([&] { shown_->Message(parent, text); });
    }
    void Error(QWidget* parent, const QString& text) override {
        Showing([&] { shown_->Error(parent, text); });
    }
    void Warning(QWidget* parent, const QString& text) override {
        Showing([&] { shown_->Warning(parent, text); });
    }
    void AboutPuzzle(QWidget* parent, const QString& text) override {
        Showing([&] { shown_->AboutPuzzle(parent, text); });
    }
    bool RetrySave(QWidget* parent, const QString& text) override {
        return Showing([&] { return shown_->RetrySave(parent, text); });
    }
    QString Print(QWidget* parent, const TPrintJob& job) override {
        return Showing([&] { return shown_->Print(parent, job); });
    }

  private:
    std::unique_ptr<IDialogs> shown_;
    std::function<void()> allClosed_;
    std::function<void(bool)> anyOpenChanged_;
    int open_ = 0;
};

// A failure in the standard error box: its message, ending in a full stop.
void ShowError(IDialogs& dialogs, QWidget* parent, const TError& error);

// The file dialog's choices of file type, each matching its extension in any letter case: every
// kind of puzzle the program reads, each kind alone, and anything.
inline constexpr const char* kPuzzleFilters[] = {
    "Crossword puzzles (*.qxv *.puz *.ipuz *.jpz)",
    "Plenwick puzzles (*.qxv)",
    "Across Lite puzzles (*.puz)",
    "ipuz puzzles (*.ipuz)",
    "Crossword Compiler puzzles (*.jpz)",
    "All files (*)",
};

}  // namespace plenwick
