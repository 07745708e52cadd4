// Broken puzzles and progress files opened at start-up and during play. Each gives its message
// naming the file and the reason, leaves the window in the state it must be in, and changes
// none of the player's files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <optional>

#include "app/mainform.h"
#include "app/settings.h"
#include "app/startsteps.h"
#include "core/error.h"
#include "fake_dialogs.h"
#include "storage/progress.h"
#include "unprivileged_files.h"
#include "xdg_sandbox.h"

namespace plenwick {
namespace {

using testing::TUnprivilegedFiles;
using testing::XdgSandbox;

// 3 rows x 4 columns: row 0 "ABC#", row 1 "DEFG", row 2 "HIJK" (# a block cell).
const QByteArray kOpen = R"({mx:3, my:4, pattern:"ABC DEFGHIJK", cs:0, title:"Open",
  DotV:[], DotH:[],
  words:[{h:true,x:0,y:0,length:3,txt:"first across"},
         {h:true,x:1,y:0,length:4,txt:"second across"}]})";

// 2 rows x 3 columns, the puzzle whose progress files are damaged.
const QByteArray kOther = R"({mx:2, my:3, pattern:"LMNOPR", cs:0, title:"Other",
  DotV:[], DotH:[], words:[{h:true,x:0,y:0,length:3,txt:"across"}]})";

QByteArray Records(const QString& entries) {
    QByteArray bytes;
    for (QChar c : entries) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QString Rows(const TPuzzle& p) {
    QString s;
    for (int r = 0; r < p.entries.Rows(); ++r) {
        if (r > 0) s += u'|';
        for (int c = 0; c < p.entries.Columns(); ++c) s += QChar(p.entries[r][c]);
    }
    return s;
}

bool Readable(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// What one case puts in the folder; returns the path the player opens.
using TSetup = std::function<QString(const QDir&)>;

QString Write(const QDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

// Where Exit writes the progress of the other puzzle.
enum class TSavedIn { Beside, Fallback };

struct TLoadCase {
    const char* name;
    TSetup setup;
    QString kind;        // empty: the puzzle opens without a word
    QStringList reason;  // parts of the message besides the file's name
    bool namesProgress;  // the message names the progress file, not the puzzle
    QString entries;     // the entries the other puzzle opens with, rows split by '|'
    bool unreadable = false;
    QString onExit = {};  // the reason Exit then fails to save, if it does
    TSavedIn savedIn = TSavedIn::Beside;
    bool keptAside = false;      // opening renames the progress file to NAME.damaged
    bool blockFallback = false;  // the fallback folder cannot be made either
};

std::vector<TLoadCase> Cases() {
    const auto puzzle = [](const char* name, QByteArray bytes) {
        return [name, bytes](const QDir& dir) { return Write(dir, name, bytes); };
    };
    const auto progress = [](std::function<void(const QDir&)> make) {
        return [make](const QDir& dir) {
            make(dir);
            return Write(dir, "other.qxv", kOther);
        };
    };
    const QString puzzleError = errorkind::kPuzzle;
    return {
        {"puzzle that is not JSON",
         puzzle("text.qxv", "Dear player,\nno puzzle today.\n"),
         puzzleError,
         {"not a puzzle file of a kind Plenwick reads"},
         false,
         {}},
        {"truncated puzzle", puzzle("cut.qxv", kOpen.left(60)), puzzleError, {"line"}, false, {}},
        {"puzzle without a pattern",
         puzzle("nopattern.qxv", R"({mx:3,my:4,cs:0,title:"t",DotV:[],DotH:[],words:[]})"),
         puzzleError,
         {"\"pattern\"", "missing"},
         false,
         {}},
        {"pattern too short",
         puzzle("short.qxv", R"({mx:3,my:4,pattern:"ABC",cs:0,title:"t",DotV:[],DotH:[],
                                 words:[]})"),
         puzzleError,
         {"\"pattern\" has 3 characters; 12 are needed"},
         false,
         {}},
        {"zero rows",
         puzzle("empty.qxv", R"({mx:0,my:4,pattern:"",cs:0,title:"t",DotV:[],DotH:[],
                                 words:[]})"),
         puzzleError,
         {"no rows"},
         false,
         {}},
        {"a folder instead of a puzzle",
         [](const QDir& dir) {
             dir.mkdir("folder.qxv");
             return dir.filePath("folder.qxv");
         },
         errorkind::kFileOpen,
         {"is a folder, not a puzzle file"},
         false,
         {}},
        {"a named pipe instead of a puzzle, which no one writes",
         [](const QDir& dir) {
             mkfifo(QFile::encodeName(dir.filePath("pipe.qxv")).constData(), 0644);
             return dir.filePath("pipe.qxv");
         },
         errorkind::kFileOpen,
         {"is a named pipe, not a puzzle file"},
         false,
         {}},
        {"unreadable puzzle",
         [](const QDir& dir) {
             const QString path = Write(dir, "locked.qxv", kOther);
             QFile::setPermissions(path, {});
             return path;
         },
         errorkind::kFileOpen,
         {"Permission denied"},
         false,
         {},
         true},
        {"progress file that is a folder",
         progress([](const QDir& dir) { dir.mkdir("other.RES_CW"); }),
         errorkind::kFileOpen,
         {"is a folder, not a progress file"},
         true,
         "   |   ",
         false,
         {},
         TSavedIn::Fallback},
        {"progress file that is a folder, and no fallback folder can be made",
         progress([](const QDir& dir) { dir.mkdir("other.RES_CW"); }),
         errorkind::kFileOpen,
         {"is a folder, not a progress file"},
         true,
         "   |   ",
         false,
         "a folder of that name is in the way",
         TSavedIn::Fallback,
         false,
         true},
        {"progress file that is a named pipe, which no one writes",
         progress([](const QDir& dir) {
             mkfifo(QFile::encodeName(dir.filePath("other.RES_CW")).constData(), 0644);
         }),
         errorkind::kFileOpen,
         {"is a named pipe, not a progress file"},
         true,
         "   |   ",
         false,
         {},
         TSavedIn::Fallback},
        {"dangling symbolic link as progress file",
         progress([](const QDir& dir) {
             QFile::link(dir.filePath("gone/other.RES_CW"), dir.filePath("other.RES_CW"));
         }),
         // Nothing to restore, and nothing is ever written through the link.
         {},
         {},
         false,
         "   |   ",
         false,
         {},
         TSavedIn::Fallback},
        {"progress file longer than needed",
         progress([](const QDir& dir) {
             Write(dir, "other.RES_CW", Records("LMXOPY") + "trailing bytes");
         }),
         {},
         {},
         false,
         "LMX|OPY"},
        {"progress file shorter than needed",
         progress([](const QDir& dir) { Write(dir, "other.RES_CW", Records("LMXO").left(7)); }),
         errorkind::kRead,
         {"Read beyond end of file", "other.RES_CW.damaged"},
         true,
         "LMX|   ",
         false,
         {},
         TSavedIn::Beside,
         true},
    };
}

// Checksums of every file in the folder, following links; folders and dangling links are
// recorded by kind.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
    std::map<QString, QByteArray> sums;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QByteArray& sum = sums[info.fileName()];
        if (info.isSymLink()) sum = "link to " + QFile::encodeName(info.symLinkTarget()) + " ";
        if (info.isDir()) {
            sum += "folder";
        } else if (!info.exists()) {
            sum += "dangling";
        } else if (!info.isFile()) {
            sum += "neither file nor folder";  // reading a named pipe would wait for a writer
        } else {
            QFile file(info.filePath());
            sum += file.open(QIODevice::ReadOnly)
                       ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                       : QByteArray("unreadable");
            sum += " mode " + QByteArray::number(int(info.permissions()), 16);
        }
    }
    return sums;
}

class LoadFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // "nobody" must reach the files, so that only their own modes stand in the way.
        QFile::setPermissions(dir_.path(), kReachable);
    }

    // A folder for one case. The settings are made to hold what the window stores on closing
    // after a puzzle from it, so that any other change to them shows.
    QDir CaseFolder(QTemporaryDir& caseDir) {
        QFile::setPermissions(caseDir.path(), kReachable);
        WriteSettings({false, true, caseDir.path()});
        settingsBefore_ = Snapshot(QFileInfo(SettingsFilePath()).absolutePath());
        log_ = {};
        return QDir(caseDir.path());
    }

    // The window as main makes it: with the settings read before it, written back when the run
    // ends. The file type is left alone.
    void MakeForm(std::deque<QString> files = {}) {
        TMainFormOptions options;
        auto dialogs =
            std::make_unique<TScriptedDialogs>(std::move(files), std::deque<bool>{}, &log_);
        dialogs_ = dialogs.get();
        options.dialogs = std::move(dialogs);
        options.settings = ReadStartSettings(startDialogs_, dir_.path());
        form_ = std::make_unique<TMainForm>(std::move(options));
        keepSettings_.emplace(*form_, startDialogs_);
    }

    // Ends the run as main does, writing the settings, and checks they did not change.
    void CloseAndCheckSettings() {
        keepSettings_.reset();
        form_.reset();
        EXPECT_EQ(Snapshot(QFileInfo(SettingsFilePath()).absolutePath()), settingsBefore_);
    }

    static constexpr QFileDevice::Permissions kReachable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadOther | QFileDevice::ExeOther;

    QString Native(const QString& path) const { return QDir::toNativeSeparators(path); }

    void ExpectMessage(const QString& message, const TLoadCase& c, const QString& path) {
        const QString file = c.namesProgress ? ProgressPathFor(path) : path;
        EXPECT_TRUE(message.contains(Native(file))) << message.toStdString();
        for (const QString& part : c.reason)
            EXPECT_TRUE(message.contains(part))
                << message.toStdString() << " lacks " << part.toStdString();
    }

    // What opening the other puzzle leaves in its folder: its damaged progress file kept aside.
    static std::map<QString, QByteArray> AfterOpening(std::map<QString, QByteArray> before,
                                                      const TLoadCase& c) {
        if (c.keptAside) before["other.RES_CW.damaged"] = before.extract("other.RES_CW").mapped();
        return before;
    }

    // Points the user's data folder at a file, so that no fallback folder can be made in it.
    void BlockFallback(const TLoadCase& c) {
        if (!c.blockFallback) return;
        const QString blocker = Write(QDir(dir_.path()), "data-blocker", "in the way");
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    }
    void UnblockFallback() { qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox_.data())); }

    XdgSandbox sandbox_;
    QTemporaryDir dir_;
    TScriptedDialogs::TLog log_;
    TScriptedDialogs startDialogs_{{}, {}, &log_};  // main's own boxes, before and after the window
    std::unique_ptr<TMainForm> form_;
    TScriptedDialogs* dialogs_ = nullptr;  // the window's, owned by it
    std::optional<TSettingsOnExit> keepSettings_;
    std::map<QString, QByteArray> settingsBefore_;
};

TEST_F(LoadFailure, AtStartUpABrokenPuzzleEndsWithItsErrorAndADamagedProgressFileOpens) {
    for (const TLoadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir(dir_.filePath("caseXXXXXX"));
        const QDir dir = CaseFolder(caseDir);
        const QString path = c.setup(dir);
        const auto before = Snapshot(dir.path());
        MakeForm();
        std::optional<TError> error;
        {
            std::optional<TUnprivilegedFiles> asNobody;
            if (c.unreadable) {
                asNobody.emplace();
                if (Readable(path)) GTEST_SKIP() << "cannot make a file unreadable here";
            }
            try {
                form_->Initialize({path});
            } catch (const TError& e) {
                error = e;
            }
        }
        if (c.kind.isEmpty() || c.namesProgress) {
            if (error) ADD_FAILURE() << error->message().toStdString();
        } else if (!error) {
            ADD_FAILURE() << "no error";
        } else {
            // The start-up box shows the kind and the message as they are.
            EXPECT_EQ(error->kind(), c.kind);
            ExpectMessage(error->message(), c, path);
        }
        EXPECT_TRUE(log_.errors.isEmpty()) << log_.errors.join('\n').toStdString();
        if (!c.entries.isEmpty()) {
            EXPECT_EQ(Rows(form_->Puzzle()), c.entries);
        }
        EXPECT_EQ(Snapshot(dir.path()), AfterOpening(before, c));
        if (c.namesProgress) {
            // A damaged progress file is told over the window once it shows, as during play;
            // the puzzle is open with the letters read.
            form_->show();
            QCoreApplication::processEvents();
            ASSERT_EQ(log_.errors.size(), 1);
            ExpectMessage(log_.errors[0], c, path);
            EXPECT_EQ(form_->Puzzle().puzzlePath, path);
            form_->hide();
            log_ = {};
        }
        // A failure at start-up ends the program without Exit, so without saving progress;
        // opening alone writes none either.
        CloseAndCheckSettings();
        EXPECT_EQ(Snapshot(dir.path()), AfterOpening(before, c));
    }
}

TEST_F(LoadFailure, DuringPlayARejectedPuzzleLeavesTheOpenOneAsItWas) {
    for (const TLoadCase& c : Cases()) {
        if (c.namesProgress || c.kind.isEmpty()) continue;  // the puzzle itself is fine
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir(dir_.filePath("caseXXXXXX"));
        const QDir dir = CaseFolder(caseDir);
        const QString open = Write(dir, "open.qxv", kOpen);
        Write(dir, "open.RES_CW", Records("XY Z        "));
        const QString path = c.setup(dir);
        const auto before = Snapshot(dir.path());

        MakeForm({path});
        form_->Initialize({open});
        form_->show();
        ASSERT_EQ(Rows(form_->Puzzle()), "XY Z|    |    ");
        form_->Puzzle().entries[2][1] = u'Q';  // a letter typed since, not saved yet
        const TPuzzle was = form_->Puzzle();
        {
            // The letters are kept before the file dialog opens; only the puzzle chosen in it
            // is what the player may not read.
            std::optional<TUnprivilegedFiles> asNobody;
            if (c.unreadable) {
                asNobody.emplace();
                const bool readable = Readable(path);
                asNobody.reset();
                if (readable) GTEST_SKIP() << "cannot make a file unreadable here";
                dialogs_->onOpenPuzzle = [&] { asNobody.emplace(); };
            }
            form_->Action(TCommand::OpenAnother)->trigger();
        }
        ASSERT_EQ(log_.errors.size(), 1);
        ExpectMessage(log_.errors[0], c, path);
        EXPECT_TRUE(log_.errors[0].endsWith('.')) << log_.errors[0].toStdString();
        const TPuzzle& now = form_->Puzzle();
        EXPECT_EQ(now.puzzlePath, was.puzzlePath);
        EXPECT_EQ(now.progressPath, was.progressPath);
        EXPECT_EQ(now.rows, was.rows);
        EXPECT_EQ(now.columns, was.columns);
        EXPECT_EQ(now.solution, was.solution);
        EXPECT_EQ(now.entries, was.entries);
        EXPECT_EQ(now.clues, was.clues);
        EXPECT_EQ(now.title, was.title);
        EXPECT_TRUE(form_->isVisible());
        // Try another kept the letters of the open puzzle first, in its own progress file only.
        auto after = before;
        after["open.RES_CW"] = Snapshot(dir.path())["open.RES_CW"];
        EXPECT_EQ(Snapshot(dir.path()), after);
        QFile saved(dir.filePath("open.RES_CW"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), Records("XY Z     Q  "));
        saved.close();

        // So does Exit.
        form_->Puzzle().entries[2][2] = u'R';
        form_->close();
        EXPECT_EQ(log_.errors.size(), 1) << log_.errors.join('\n').toStdString();
        after["open.RES_CW"] = Snapshot(dir.path())["open.RES_CW"];
        EXPECT_EQ(Snapshot(dir.path()), after);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), Records("XY Z     QR "));
        CloseAndCheckSettings();
    }
}

TEST_F(LoadFailure, DuringPlayADamagedProgressFileOpensThePuzzleWithWhatItHolds) {
    for (const TLoadCase& c : Cases()) {
        if (c.entries.isEmpty()) continue;  // only the cases of the progress file
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir(dir_.filePath("caseXXXXXX"));
        const QDir dir = CaseFolder(caseDir);
        const QString open = Write(dir, "open.qxv", kOpen);
        Write(dir, "open.RES_CW", Records("XY Z        "));
        const QString path = c.setup(dir);
        const auto before = Snapshot(dir.path());

        MakeForm({path});
        form_->Initialize({open});
        form_->show();
        form_->Action(TCommand::OpenAnother)->trigger();
        if (c.kind.isEmpty()) {
            EXPECT_TRUE(log_.errors.isEmpty()) << log_.errors.join('\n').toStdString();
        } else {
            ASSERT_EQ(log_.errors.size(), 1);
            ExpectMessage(log_.errors[0], c, path);
        }
        const TPuzzle& now = form_->Puzzle();
        EXPECT_EQ(now.puzzlePath, path);
        EXPECT_EQ(now.progressPath, ProgressPathFor(path));
        EXPECT_EQ(Rows(now), c.entries);
        EXPECT_EQ(now.cursor.column, 0);
        EXPECT_EQ(now.cursor.row, 0);
        // Opening writes nothing: the old puzzle's progress, the new one's, unchanged, but for
        // a damaged file kept aside under another name.
        EXPECT_EQ(Snapshot(dir.path()), AfterOpening(before, c));

        // Exit writes the entries back whole, dropping extra bytes and filling the gap, beside
        // the puzzle or, when that place is taken by something else, in the fallback folder;
        // or, before the window goes, it asks whether to retry, naming why it can do neither,
        // and leaves what is there when the player quits without saving.
        BlockFallback(c);
        const QString savedPath = c.savedIn == TSavedIn::Beside
                                      ? now.progressPath
                                      : FallbackProgressPathFor(now.puzzlePath);
        form_->close();
        UnblockFallback();
        if (c.onExit.isEmpty()) {
            EXPECT_EQ(log_.errors.size(), c.kind.isEmpty() ? 0 : 1);
            QFile saved(savedPath);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << savedPath.toStdString();
            EXPECT_EQ(saved.readAll(), Records(QString(c.entries).remove('|')));
            if (c.savedIn == TSavedIn::Fallback) {
                EXPECT_EQ(Snapshot(dir.path()), AfterOpening(before, c));
            }
        } else {
            EXPECT_EQ(log_.errors.size(), c.kind.isEmpty() ? 0 : 1);
            ASSERT_EQ(log_.retryQuestions.size(), 1);
            const QString question = log_.retryQuestions.back();
            EXPECT_TRUE(question.contains(Native(now.progressPath))) << question.toStdString();
            EXPECT_TRUE(question.contains(c.onExit)) << question.toStdString();
            EXPECT_TRUE(question.contains(savedPath)) << question.toStdString();
            EXPECT_FALSE(QFileInfo::exists(savedPath));
            EXPECT_EQ(Snapshot(dir.path()), AfterOpening(before, c));
        }
        CloseAndCheckSettings();
    }
}

}  // namespace
}  // namespace plenwick
