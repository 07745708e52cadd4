/*
 * Triggers the window's online search commands with a PATH under the test's control, and checks
 * what the player is told and what reaches standard error. Each case builds a new temporary
 * directory, a new form and a new dialog log. The fake script leaves the address it was given in a
 * file named asked, which the test first waits for and later compares with the expected page.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include "app/mainform.h"
#include "fake_dialogs.h"

using namespace plenwick;

namespace {

// Standard error of this process, caught in a file while the catcher lives.
class TCaughtStderr {
  public:
    TCaughtStderr() : saved_(dup(STDERR_FILENO)) {
        file_.open();
        dup2(file_.handle(), STDERR_FILENO);
    }
    ~TCaughtStderr() { Release(); }
    // Puts standard error back and returns what was caught. The -1 in saved_ makes a second call,
    // such as the destructor's, skip the restoring. The file is opened afresh by name so that
    // reading starts at its beginning, not where the writes left off.
    QByteArray Release() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        QFile read(file_.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

  private:
    QTemporaryFile file_;
    int saved_;
};

struct TWebPageCase {
    const char* name;
    const char* opener;  // the fake xdg-open's script, or null for none on PATH
    TCommand command;
    const char* page;
    bool told;  // whether the player is told that no browser could be started
};

// The window asks xdg-open, the one on PATH, for the page; a fake stands in for it.
TEST(FindCrosswordOnNet, PlayerIsToldWhenNoBrowserCouldShowThePageAndTheOpenerIsNotHeard) {
    // Records its argument beside itself, then prints four lines to standard error and exits with
    // 3. Those four lines are what the check for empty output would catch.
    const char* const kNoBrowser =
        "echo \"$1\" >\"$(dirname \"$0\")/asked\"\n"
        "for b in www-browser firefox lynx; do echo \"xdg-open: $b: not found\" >&2; done\n"
        "echo 'xdg-open: no method available' >&2\nexit 3\n";
    const char* const kBrowser = "echo \"$1\" >\"$(dirname \"$0\")/asked\"\necho opened\n";
    const TWebPageCase kCases[] = {
        {"no browser", kNoBrowser, TCommand::FindOnline, PLENWICK_WEB_URL, true},
        {"no browser, Serbian", kNoBrowser, TCommand::FindOnlineSerbian, PLENWICK_WEB_URL_SERBIAN,
         true},
        {"no xdg-open", nullptr, TCommand::FindOnline, PLENWICK_WEB_URL, true},
        {"a browser", kBrowser, TCommand::FindOnline, PLENWICK_WEB_URL, false},
    };
    const QByteArray path = qgetenv("PATH");
    // A failed ASSERT returns from the test early, and PATH is put back then too.
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    for (const TWebPageCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tools;
        const QString asked = tools.filePath(QStringLiteral("asked"));
        if (c.opener) {
            QFile script(tools.filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QByteArray("#!/bin/sh\n") + c.opener);
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The temporary directory comes first so the fake wins over an installed xdg-open; the
        // system directories stay because the script calls dirname.
        qputenv("PATH", QFile::encodeName(tools.path()) + ":/usr/bin:/bin");
        if (!c.opener) qputenv("PATH", QFile::encodeName(tools.path()));

        // Declared before the form, so it outlives the dialogs that hold its address.
        TScriptedDialogs::TLog log;
        TMainFormOptions options;
        options.dialogs =
            std::make_unique<TScriptedDialogs>(std::deque<QString>{}, std::deque<bool>{}, &log);
        TMainForm form(std::move(options));
        TCaughtStderr caught;
        form.Action(c.command)->trigger();
        if (c.opener) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(asked); }, 5000));
        }
        if (c.told) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !log.warnings.isEmpty(); }, 5000));
        } else {
            // No warning is expected here, so there is no condition to wait for.
            QTest::qWait(300);  // for the opener's end to be seen
        }
        EXPECT_EQ(caught.Release(), QByteArray());
        if (c.opener) {
            QFile read(asked);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_EQ(read.readAll().trimmed(), QByteArray(c.page));
        }
        const QStringList expected =
            c.told
                ? QStringList{QStringLiteral("No web browser could be started to show the page ") +
                              QString::fromUtf8(c.page)}
                : QStringList{};
        // Comparing the whole list also fails on a repeated warning.
        EXPECT_EQ(log.warnings, expected);
        EXPECT_TRUE(log.errors.isEmpty()) << log.errors.join(u'\n').toStdString();
    }
}

}  // namespace
