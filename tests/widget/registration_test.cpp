/*
 * Checks desktop registration by letting RegisterFileType write real files into a sandboxed XDG
 * data and config home and reading them back. The fixture passes a callback that records the cache
 * tool commands instead of starting them, so a test can compare both the files on disk and the
 * commands asked for. Tests about a second start follow a fixed order: register, fake the tools'
 * caches, age the files, clear the record, then register again. Paths are worked out from the
 * environment at each call, so a test that builds a second sandbox inside a loop moves the whole
 * fixture to it.
 */
#include "platform/registration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <functional>
#include <vector>

#include "core/error.h"
#include "storage/keyfile.h"
#include "xdg_sandbox.h"

namespace plenwick {
namespace {

using testing::XdgSandbox;

// The string escapes of a desktop entry value, undone independently of the code under test.
QString UnescapeString(const QByteArray& value) {
    // Decoding comes before the walk, so a Cyrillic path is handled as whole characters and not as
    // single UTF-8 bytes.
    const QString raw = QString::fromUtf8(value);
    QString text;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // One pass from left to right consumes an escape together with its partner, so an escaped
        // backslash followed by n stays a backslash and an n; replacing the escapes one kind after
        // another would turn it into a line break. A lone backslash at the end has no partner and
        // is kept as text.
        if (raw[i] == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw[++i];
            text += next == u's'   ? QChar(u' ')
                    : next == u'n' ? QChar(u'\n')
                    : next == u't' ? QChar(u'\t')
                    : next == u'r' ? QChar(u'\r')
                                   : next;
        } else {
            text += raw[i];
        }
    }
    return text;
}

// Reads an Exec value back the way a desktop does: the string escapes of the file, then the
// quoting of arguments, then "%%".
QStringList ParseExec(const QByteArray& value) {
    // The two layers must come off in this order. The path /a"b is stored as "/a\\"b" with the
    // outer quotes; undoing the string escapes leaves "/a\"b", and the quoting pass below then
    // gives back /a"b.
    const QString text = UnescapeString(value);
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an argument that is empty but quoted from no argument: "" yields one empty string,
    // while two spaces in a row yield nothing between them.
    bool started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes only the four characters listed; before another
            // character it is an ordinary backslash and both are kept.
            if (c == u'\\' && i + 1 < text.size() &&
                QStringLiteral("\"`$\\").contains(text[i + 1])) {
                current += text[++i];
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            inQuotes = started = true;
        } else if (c == u' ') {
            // Spaces separate arguments only outside quotes, which is what keeps /my
            // games/plenwick in one piece.
            if (started) arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    // The last argument has no space after it to close it.
    if (started) arguments << current;
    // Done after splitting, on pairs only: 100%%/%%f becomes 100%/%f, while the bare %f of the
    // entry has no pair and stays a field code.
    for (QString& argument : arguments) argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// The value of the first line starting with `key=`, untrimmed.
QByteArray LineValue(const QByteArray& text, const QByteArray& key) {
    // Group headers are ignored, and the equals sign belongs to the prefix, so a longer key that
    // merely begins the same is passed over. A raw line break inside a value would cut it short
    // here, which is how a path with an unescaped one would be caught.
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(key + '=')) return line.mid(key.size() + 1);
    }
    return {};
}

// Supplies a sandbox, a pretend icon and a recorder of tool runs. GoogleTest builds a new object
// for each TEST_F, so neither files nor recorded runs carry over from one test to the next, though
// they do between the cases of a table within one test.
class RegistrationTest : public ::testing::Test {
  public:
    void SetUp() override {
        // Registration is only expected to copy the icon's bytes, so the content need not be a
        // real picture.
        iconSource_ = sandbox_.root() + QStringLiteral("/icon.png");
        XdgSandbox::Write(iconSource_, "\x89PNG pretend icon");
    }

    void Register(const QString& programPath = QStringLiteral("/opt/plenwick/plenwick")) {
        RegisterFileType(
            QStringLiteral("QXV"), programPath,
            [this](const QString& program, const QStringList& arguments) {
                // Program and arguments are joined into one list, the same form that MimeTool and
                // DesktopTool return, so the two compare directly. As nothing is started, no cache
                // file appears by itself.
                runs_.push_back(QStringList{program} + arguments);
            },
            iconSource_);
    }

    // What the tools would leave behind, so that a later start finds the caches in place.
    void MakeCaches() const {
        // Without these two files a second Register would ask for both tools again, as the missing
        // cache cases show, and no test could see a quiet start.
        XdgSandbox::Write(Mime() + QStringLiteral("/mime.cache"), "cache");
        XdgSandbox::Write(Applications() + QStringLiteral("/mimeinfo.cache"), "cache");
    }

    // Where the environment points now, so that a case may bring its own sandbox.
    static QString DataHome() { return qEnvironmentVariable("XDG_DATA_HOME"); }
    static QString ConfigHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    QString Mime() const { return DataHome() + QStringLiteral("/mime"); }
    QString Applications() const { return DataHome() + QStringLiteral("/applications"); }
    QString MimePackage() const {
        return Mime() + QStringLiteral("/packages/quarnel-plenwick.xml");
    }
    QString Entry() const { return Applications() + QStringLiteral("/quarnel-plenwick.desktop"); }
    QString Icon() const {
        return DataHome() + QStringLiteral("/icons/hicolor/48x48/apps/quarnel-plenwick.png");
    }
    QString MimeApps() const { return ConfigHome() + QStringLiteral("/mimeapps.list"); }
    // The files registration itself writes. The caches are left out because they belong to the
    // tools.
    QStringList Written() const { return {MimePackage(), Entry(), Icon(), MimeApps()}; }

    // The program comes first and its one argument, the folder to index, second; the last test
    // splits the list there to start the tool for real.
    QStringList MimeTool() const { return {QStringLiteral("update-mime-database"), Mime()}; }
    QStringList DesktopTool() const {
        return {QStringLiteral("update-desktop-database"), Applications()};
    }

    XdgSandbox sandbox_;
    QString iconSource_;
    // Grows with each Register call, so a test interested in a later start clears it first.
    std::vector<QStringList> runs_;
};

// The expected texts carry two layers. Quoting puts one backslash before a double quote, backtick,
// dollar or backslash, and the string escapes then double it, so a single backslash in the path
// ends up as four. A percent sign is doubled instead, a line break needs only the string escape,
// and an apostrophe stays as it is.
TEST(QuoteExecArgument, QuotesAndEscapesAsTheDesktopEntrySpecificationSays) {
    const struct {
        QString argument;
        QString quoted;
    } cases[] = {
        {QStringLiteral("/usr/bin/plenwick"), QStringLiteral(R"("/usr/bin/plenwick")")},
        {QStringLiteral("/my games/plenwick"), QStringLiteral(R"("/my games/plenwick")")},
        {QStringLiteral(R"(/a"b)"), QStringLiteral(R"("/a\\"b")")},
        {QStringLiteral("/a`b"), QStringLiteral(R"("/a\\`b")")},
        {QStringLiteral("/a$b"), QStringLiteral(R"("/a\\$b")")},
        {QStringLiteral(R"(/a\b)"), QStringLiteral(R"("/a\\\\b")")},
        {QStringLiteral("/a%b"), QStringLiteral(R"("/a%%b")")},
        {QStringLiteral("/a'b"), QStringLiteral(R"("/a'b")")},
        {QStringLiteral("/a\nb"), QStringLiteral(R"("/a\nb")")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteExecArgument(c.argument), c.quoted) << c.argument.toStdString();
    }
}

TEST_F(RegistrationTest, DesktopEntryRunsTheProgramWhateverItsPath) {
    // The validator is optional: without it each path is still checked by the parsers above, and
    // only then is the test marked as skipped.
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString paths[] = {
        QStringLiteral("/usr/bin/plenwick"),
        QStringLiteral("/home/me/my games/plenwick"),
        QStringLiteral(R"(/tmp/say "hi"/plenwick)"),
        QStringLiteral("/tmp/it's/plenwick"),
        QStringLiteral("/tmp/$HOME/plenwick"),
        QStringLiteral("/tmp/`id`/plenwick"),
        QStringLiteral(R"(/tmp/back\slash/plenwick)"),
        QStringLiteral("/tmp/100%/%f/plenwick"),
        QStringLiteral("/tmp/Укрштенице/plenwick"),
        QStringLiteral("/tmp/line\nbreak\tand tab/plenwick"),
        QStringLiteral(R"(/tmp/ all "of' $it` \here% /plenwick )"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Each round registers over the entry of the round before, so the new path also has to
        // replace the old one.
        Register(path);
        const QByteArray entry = XdgSandbox::Read(Entry());
        // Parsing back must give exactly two arguments. A path that split at a space, or whose own
        // %f was taken for the field code, would show up here.
        EXPECT_EQ(ParseExec(LineValue(entry, "Exec")), (QStringList{path, QStringLiteral("%f")}));
        // TryExec holds a plain path, not a command line, so it has string escapes but neither
        // quotes nor doubled percent signs.
        EXPECT_EQ(UnescapeString(LineValue(entry, "TryExec")), path);
        if (validator.isEmpty()) continue;
        QProcess validate;
        validate.start(validator, {Entry()});
        // Leaves the test when the validator did not start or finish within 30 seconds, since its
        // exit code would mean nothing then.
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString()
                                          << validate.readAllStandardError().toStdString();
    }
    // Skipping comes last so that the loop has run; a failure recorded in it still counts as a
    // failure.
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
}

TEST_F(RegistrationTest, FirstStartWritesEveryFileAndRunsBothTools) {
    Register();
    EXPECT_EQ(XdgSandbox::Read(MimePackage()), MimeDefinition(QStringLiteral("QXV")));
    EXPECT_EQ(XdgSandbox::Read(Entry()),
              DesktopEntry(QStringLiteral("QXV"), QStringLiteral("/opt/plenwick/plenwick")));
    EXPECT_EQ(XdgSandbox::Read(Icon()), XdgSandbox::Read(iconSource_));
    EXPECT_EQ(XdgSandbox::Read(MimeApps()),
              QByteArray("[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n"));
    // The vector fixes the order as well: the MIME database is updated before the desktop
    // database.
    EXPECT_EQ(runs_, (std::vector<QStringList>{MimeTool(), DesktopTool()}));
}

// Comparing contents could not tell a file left alone from one rewritten with the same bytes, so
// the files are aged first and must still be aged after the second start.
TEST_F(RegistrationTest, StartThatChangesNothingWritesNothingAndStartsNothing) {
    Register();
    MakeCaches();
    for (const QString& file : Written()) XdgSandbox::Age(file);
    // Drops the two runs of the first start, which would otherwise hide whether the second one
    // asked for a tool.
    runs_.clear();
    Register();
    for (const QString& file : Written())
        EXPECT_TRUE(XdgSandbox::IsAged(file)) << file.toStdString();
    EXPECT_TRUE(runs_.empty());
}

// Each row disturbs a complete registration in one way and lists exactly which files the next
// start may rewrite and which tools it may ask for. The icon row expects a rewrite but no tool,
// and the cache rows expect a tool but no rewrite.
TEST_F(RegistrationTest, OnlyWhatChangedIsWrittenAndOnlyItsToolRuns) {
    const struct {
        const char* name;
        std::function<void(RegistrationTest&)> change;
        QString program;
        QStringList rewritten;
        std::vector<QStringList> runs;
    } cases[] = {
        {"program moved",
         [](RegistrationTest&) {},
         QStringLiteral("/elsewhere/plenwick"),
         {Entry()},
         {DesktopTool()}},
        {"MIME type edited by hand",
         [](RegistrationTest& t) { XdgSandbox::Write(t.MimePackage(), "<mime-info/>\n"); },
         QStringLiteral("/opt/plenwick/plenwick"),
         {MimePackage()},
         {MimeTool()}},
        {"icon deleted",
         [](RegistrationTest& t) { QFile::remove(t.Icon()); },
         QStringLiteral("/opt/plenwick/plenwick"),
         {Icon()},
         {}},
        {"another opener chosen by the player",
         [](RegistrationTest& t) {
             // A default that names another program is the player's choice and must survive, so
             // nothing is expected to be written.
             XdgSandbox::Write(t.MimeApps(),
                               "[Default Applications]\napplication/x-qxv=other.desktop\n");
         },
         QStringLiteral("/opt/plenwick/plenwick"),
         {},
         {}},
        {"the player's default taken away",
         [](RegistrationTest& t) {
             // A key with an empty value counts as no default, unlike the row above, so it is
             // filled in again.
             XdgSandbox::Write(t.MimeApps(), "[Default Applications]\napplication/x-qxv=\n");
         },
         QStringLiteral("/opt/plenwick/plenwick"),
         {MimeApps()},
         {}},
        {"MIME cache missing",
         [](RegistrationTest& t) { QFile::remove(t.Mime() + "/mime.cache"); },
         QStringLiteral("/opt/plenwick/plenwick"),
         {},
         {MimeTool()}},
        {"desktop cache missing",
         [](RegistrationTest& t) { QFile::remove(t.Applications() + "/mimeinfo.cache"); },
         QStringLiteral("/opt/plenwick/plenwick"),
         {},
         {DesktopTool()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one sandbox, so this call first repairs what the previous row left, such
        // as the moved program path or the deleted icon. It does not undo the other opener in
        // mimeapps.list; the row after that one replaces the file itself.
        Register();
        MakeCaches();
        c.change(*this);
        // Ageing follows the change, because the change may write a file itself and that must not
        // be mistaken for a rewrite by Register.
        for (const QString& file : Written()) XdgSandbox::Age(file);
        runs_.clear();
        Register(c.program);
        for (const QString& file : Written()) {
            // Checks both directions: a listed file must have lost its age and an unlisted one
            // must have kept it.
            EXPECT_EQ(XdgSandbox::IsAged(file), !c.rewritten.contains(file)) << file.toStdString();
        }
        EXPECT_EQ(runs_, c.runs);
    }
}

// The default is edited into the player's file in place. A new line goes after the last entry of
// the group, before the blank line and comment that lead to the next group, and takes over the
// file's line endings. A missing group is appended after a blank line, with a final line break
// supplied first if there was none. A value of only a semicolon counts as empty, and a line for
// the type under Added Associations is left alone.
TEST_F(RegistrationTest, MimeAppsListKeepsEveryOtherByte) {
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"group missing", "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n",
         "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
         "[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n"},
        {"group missing, no final line break", "[Added Associations]\ntext/plain=a.desktop;",
         "[Added Associations]\ntext/plain=a.desktop;\n\n"
         "[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n"},
        {"line missing in the group",
         "[Default Applications]\n# pdf\napplication/pdf=evince.desktop\n\n# next\n"
         "[Added Associations]\napplication/x-qxv=old.desktop;\n",
         "[Default Applications]\n# pdf\napplication/pdf=evince.desktop\n"
         "application/x-qxv=quarnel-plenwick.desktop\n\n# next\n"
         "[Added Associations]\napplication/x-qxv=old.desktop;\n"},
        {"empty group", "[Default Applications]\n[Removed Associations]\n",
         "[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n"
         "[Removed Associations]\n"},
        {"empty value, CR LF lines",
         "[Default Applications]\r\ntext/html=firefox.desktop\r\n"
         "application/x-qxv = ;\r\nimage/png=eog.desktop\r\n",
         "[Default Applications]\r\ntext/html=firefox.desktop\r\n"
         "application/x-qxv=quarnel-plenwick.desktop\r\nimage/png=eog.desktop\r\n"},
        {"line missing, CR LF lines",
         "[Default Applications]\r\ntext/html=firefox.desktop\r\n\r\n[Other]\r\n",
         "[Default Applications]\r\ntext/html=firefox.desktop\r\n"
         "application/x-qxv=quarnel-plenwick.desktop\r\n\r\n[Other]\r\n"},
        {"group twice, an empty value in both",
         "[Default Applications]\napplication/x-qxv=\n[Other]\nk=v\n"
         "[Default Applications]\napplication/x-qxv=\n",
         "[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n[Other]\nk=v\n"
         "[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XdgSandbox::Write(MimeApps(), c.before);
        Register();
        EXPECT_EQ(XdgSandbox::Read(MimeApps()), c.after);
    }
}

// Covers where an existing default is looked for and what counts as one. Even an opener that is no
// longer installed counts; an added association, or a type whose name merely begins with ours,
// does not.
TEST_F(RegistrationTest, DefaultIsOursOnlyWhereThePlayerHasNone) {
    const QByteArray kOther = "[Default Applications]\napplication/x-qxv=other.desktop\n";
    const QByteArray kOurs = "[Default Applications]\napplication/x-qxv=quarnel-plenwick.desktop\n";
    const struct {
        const char* name;
        // Decides which desktop-specific lists apply: with ubuntu:GNOME the default in
        // gnome-mimeapps.list is respected, while with KDE the same file has no say and ours is
        // written.
        const char* desktops;  // XDG_CURRENT_DESKTOP
        QString list;          // below the config folder, or the data folder's applications
        QByteArray before;
        bool becomesOurs;  // else no mimeapps.list is written at all
    } cases[] = {
        {"another opener", "", "config/mimeapps.list", kOther, false},
        {"our own", "", "config/mimeapps.list", kOurs, false},
        {"another opener, then ours", "", "config/mimeapps.list",
         "[Default Applications]\napplication/x-qxv=other.desktop;quarnel-plenwick.desktop;\n",
         false},
        {"an opener no longer installed", "", "config/mimeapps.list",
         "[Default Applications]\napplication/x-qxv=removed-long-ago.desktop\n", false},
        {"another opener for this desktop", "ubuntu:GNOME", "config/gnome-mimeapps.list", kOther,
         false},
        {"another opener in the older place", "", "data/applications/mimeapps.list", kOther, false},
        {"another opener for a desktop not running", "KDE", "config/gnome-mimeapps.list", kOther,
         true},
        {"an opener only added, not chosen", "", "config/mimeapps.list",
         "[Added Associations]\napplication/x-qxv=other.desktop;\n", true},
        {"another type's opener", "", "config/mimeapps.list",
         "[Default Applications]\napplication/x-qxvz=other.desktop\n", true},
    };
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
    // A guard puts the variable back even if Register throws, so later tests do not run under a
    // desktop chosen here.
    const auto restore = qScopeGuard([&desktops] { qputenv("XDG_CURRENT_DESKTOP", desktops); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox for each row keeps a mimeapps.list written by one row from deciding the
        // next. The icon source still lies in the fixture's own sandbox, which stays in place.
        const XdgSandbox fresh;
        qputenv("XDG_CURRENT_DESKTOP", c.desktops);
        const QString list = fresh.root() + u'/' + c.list;
        XdgSandbox::Write(list, c.before);
        XdgSandbox::Age(list);
        Register();
        if (c.becomesOurs) {
            // Looks up the single key, because the surrounding text differs from row to row.
            EXPECT_EQ(KeyFileValue(XdgSandbox::Read(MimeApps()), "Default Applications",
                                   "application/x-qxv"),
                      QByteArray("quarnel-plenwick.desktop"));
        } else {
            EXPECT_EQ(XdgSandbox::Read(list), c.before);
            EXPECT_TRUE(XdgSandbox::IsAged(list));
            // When the deciding default sits in another list, mimeapps.list must not appear at
            // all, as a new entry there could compete with the player's choice.
            if (list != MimeApps()) {
                EXPECT_FALSE(QFile::exists(MimeApps()));
            }
        }
        // The desktop entry makes the program an opener whatever the default.
        EXPECT_TRUE(XdgSandbox::Read(Entry()).contains(
            "\nMimeType=application/x-qxv;application/x-puz;application/x-ipuz;"
            "application/x-jpz;\n"));
    }
}

TEST_F(RegistrationTest, OpensTheOtherCrosswordFilesWithoutBecomingTheirDefault) {
    const QByteArray kOtherDefaults = "[Default Applications]\napplication/x-puz=other.desktop\n";
    for (const QByteArray& before : {QByteArray(), kOtherDefaults}) {
        SCOPED_TRACE(before.isEmpty() ? "no mimeapps.list" : "another opener of .puz files");
        const XdgSandbox fresh;
        if (!before.isEmpty()) XdgSandbox::Write(MimeApps(), before);
        Register();
        const QByteArray mimeApps = XdgSandbox::Read(MimeApps());
        EXPECT_EQ(KeyFileValue(mimeApps, "Default Applications", "application/x-qxv"),
                  QByteArray("quarnel-plenwick.desktop"));
        // An empty optional means the key is absent, which is stricter than having an empty value.
        EXPECT_EQ(KeyFileValue(mimeApps, "Default Applications", "application/x-puz"),
                  before.isEmpty() ? std::nullopt : std::optional(QByteArray("other.desktop")));
        for (const char* type : {"application/x-ipuz", "application/x-jpz"})
            EXPECT_EQ(KeyFileValue(mimeApps, "Default Applications", type), std::nullopt) << type;
        const QByteArray package = XdgSandbox::Read(MimePackage());
        for (const char* type : {"qxv", "puz", "ipuz", "jpz"}) {
            EXPECT_TRUE(
                package.contains(QByteArray("<mime-type type=\"application/x-") + type + "\">"))
                << type;
            EXPECT_TRUE(package.contains(QByteArray("<glob pattern=\"*.") + type + "\"/>")) << type;
        }
    }
}

TEST_F(RegistrationTest, MissingIconIsSkipped) {
    // Register reads this member when it is called, so changing it after SetUp is enough. The
    // later check on mimeapps.list shows that the steps besides the icon still took place.
    iconSource_ = QStringLiteral(":/no/such/icon.png");
    Register();
    EXPECT_FALSE(QFile::exists(Icon()));
    EXPECT_TRUE(QFile::exists(MimeApps()));
}

TEST_F(RegistrationTest, ProgramInstallsItsCompiledInIconAndSkipsMissingTools) {
    {
        // PATH is narrowed to a folder this test does not create, so the tools cannot be found
        // there even on a machine that has them. The block ends before the checks, which puts the
        // old value back.
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(sandbox_.root() + QStringLiteral("/no-tools")));
        // Called without a callback or icon path, so this goes through the defaults that the
        // fixture's Register replaces.
        RegisterFileType(QStringLiteral("QXV"), QStringLiteral("/opt/plenwick/plenwick"));
    }
    EXPECT_EQ(XdgSandbox::Read(Icon()),
              XdgSandbox::Read(QStringLiteral(PLENWICK_SOURCE_DIR) +
                               QStringLiteral("/resources/icons/hicolor/48x48/apps/"
                                              "quarnel-plenwick.png")));
    // Two empty reads would be equal too, so the comparison above proves nothing unless there are
    // bytes.
    EXPECT_FALSE(XdgSandbox::Read(Icon()).isEmpty());
    EXPECT_TRUE(QFile::exists(MimeApps()));
}

TEST_F(RegistrationTest, FailureRaisesNamingTheFileOrFolder) {
    const struct {
        const char* name;
        // Puts an obstacle in the way, a file where a folder is needed or a folder where a file is
        // needed.
        std::function<QString(RegistrationTest&)> block;  // returns what the message names
    } cases[] = {
        {"data folder is a file",
         [](RegistrationTest& t) {
             XdgSandbox::Write(t.DataHome(), "not a folder");
             return t.DataHome();
         }},
        {"desktop entry is a folder",
         [](RegistrationTest& t) {
             QDir().mkpath(t.Entry());
             return t.Entry();
         }},
        {"mimeapps.list is a folder",
         [](RegistrationTest& t) {
             QDir().mkpath(t.MimeApps());
             return t.MimeApps();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must exist before the block runs, since the block takes its paths from the environment.
        // A new one for each row also keeps an earlier obstacle from causing the next failure.
        const XdgSandbox fresh;
        const QString named = c.block(*this);
        try {
            Register();
            // Reached only if Register returned normally; it records the failure and leaves the
            // test. An exception of another type is not caught here and fails the test as well.
            FAIL() << "no error raised";
        } catch (const TError& error) {
            EXPECT_EQ(error.kind(), errorkind::kSettings);
            EXPECT_TRUE(error.message().contains(named)) << error.message().toStdString();
        }
    }
}

// Ties the files shipped for a system-wide install to the texts built in code, so a change to one
// without the other fails.
TEST(InstalledFiles, SayWhatThePerUserRegistrationSays) {
    const QString resources = QStringLiteral(PLENWICK_SOURCE_DIR "/resources/");
    EXPECT_EQ(XdgSandbox::Read(resources + QStringLiteral("quarnel-plenwick-mime.xml")),
              MimeDefinition(QStringLiteral("QXV")));
    // Installed, the program is found on PATH; otherwise the entries are the same.
    QByteArray installed = XdgSandbox::Read(resources + QStringLiteral("quarnel-plenwick.desktop"));
    // The code quotes the program even when it needs no quotes, while the shipped file leaves them
    // out. This evens out that one difference; if the shipped line read otherwise, nothing would
    // be replaced and the comparison would fail.
    installed.replace("Exec=plenwick %f", "Exec=\"plenwick\" %f");
    EXPECT_EQ(installed, DesktopEntry(QStringLiteral("QXV"), QStringLiteral("plenwick")));
}

TEST_F(RegistrationTest, DesktopToolsAcceptTheRegisteredFiles) {
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    const QString desktopTool =
        QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    // Both tools are needed, because the checks at the end read the output of each.
    if (mimeTool.isEmpty() || desktopTool.isEmpty()) {
        GTEST_SKIP() << "the desktop's cache tools are not installed";
    }
    // The fixture only records the commands, so the loop below starts the same two itself, on
    // files whose program path contains a space.
    Register(QStringLiteral("/home/me/my games/plenwick"));
    for (const QStringList& run : {MimeTool(), DesktopTool()}) {
        QProcess tool;
        tool.start(QStandardPaths::findExecutable(run[0]), run.mid(1));
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // A line in globs2 starts with a weight and a colon, so the search text begins at the type and
    // runs to the line's end.
    const QByteArray globs = XdgSandbox::Read(Mime() + QStringLiteral("/globs2"));
    const QByteArray openers = XdgSandbox::Read(Applications() + QStringLiteral("/mimeinfo.cache"));
    // Copying each name into a QByteArray lets the plus signs below join text; two plain C strings
    // could not be added.
    for (const QByteArray type : {"qxv", "puz", "ipuz", "jpz"}) {
        EXPECT_TRUE(globs.contains("application/x-" + type + ":*." + type + "\n")) << type.data();
        EXPECT_TRUE(openers.contains("application/x-" + type + "=quarnel-plenwick.desktop;"))
            << type.data();
    }
}

}  // namespace
}  // namespace plenwick
