// The player's letters and settings under failures made for real: a file system that fills
// up mid-write, a folder the program may not write, and the program killed in mid-save.
// Every case checks that the previous file is still there byte for byte, that nothing else
// is left beside it, and that the error names the file and the reason.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "child_process.h"

namespace plenwick::failure {
namespace {

namespace fs = std::filesystem;

const std::string kProgressWriter = PLENWICK_PROGRESS_WRITER;
const std::string kSettingsWriter = PLENWICK_SETTINGS_WRITER;  // empty without the window

// The bytes of a progress file whose every entry is `cell`.
std::string Grid(int rows, int cols, char16_t cell) {
    std::string bytes;
    for (int i = 0; i < rows * cols; ++i) {
        bytes += char(cell & 0xFF);
        bytes += char(cell >> 8);
    }
    return bytes;
}

std::string Hex(char16_t cell) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", unsigned(cell));
    return text;
}

// A 3x4 grid with some letters in, as a player leaves it.
std::string SmallProgress() {
    std::string bytes = Grid(3, 4, u' ');
    bytes[0] = 'Q';
    bytes[2] = 'U';
    bytes[8] = 'Z';
    return bytes;
}

// A folder for one test, which the unprivileged user can reach.
class TScratch {
  public:
    TScratch() {
        char pattern[] = "/tmp/plenwick-failure-XXXXXX";
        if (mkdtemp(pattern)) root_ = pattern;
        SetMode(root_, 0755);
    }
    ~TScratch() {
        std::error_code error;
        // Modes the test set may stand in the way of removing what it made.
        for (const auto& entry : fs::recursive_directory_iterator(root_, error))
            if (entry.is_directory(error)) SetMode(entry.path(), 0755);
        fs::remove_all(root_, error);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    const fs::path& root() const { return root_; }
    fs::path Make(const std::string& name) const {
        fs::create_directories(root_ / name);
        return root_ / name;
    }

  private:
    fs::path root_;
};

// Checks a failed save: the helper ended with the error code, named the file and the reason.
void ExpectReported(const TResult& run, const std::string& kind, const fs::path& file,
                    const std::string& reason) {
    EXPECT_EQ(run.code, 3) << "signal " << run.signal << ", stderr: " << run.err;
    EXPECT_NE(run.err.find(kind), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(file.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
}

bool CanMountPrivately(const TScratch& scratch) {
    const fs::path point = scratch.Make("probe");
    TArgs args = InPrivateMounts();
    args.insert(args.end(),
                {"sh", "-c", "mount -t tmpfs -o size=64k plenwick-probe \"$0\"", point.string()});
    return RunToEnd(args).code == 0;
}

bool CanRunUnprivileged(const std::string& helper) {
    TArgs args = AsUnprivileged();
    args.push_back(helper);
    return RunToEnd(args).err.find("usage:") != std::string::npos;
}

// --- a full file system ------------------------------------------------------------------------

// Runs `command` in a private mount namespace with a 64 KiB tmpfs on `mount`, after copying
// `before` (relative path, content) into it and, when `fill`, taking all its free space.
// Returns the helper's result; `after` gets the file's bytes and `listing` the names beside it;
// `also` the names in the folder `alsoList`, which may be on the tmpfs, when one is given.
struct TFullDisk {
    TResult run;
    std::string after;
    std::vector<std::string> listing;
    std::vector<std::string> also;
};

const char* const kFullDiskScript = R"sh(
mnt=$1 rel=$2 old=$3 out=$4 fill=$5 also=$6; shift 6
mount -t tmpfs -o size=64k,mode=0755 plenwick-full "$mnt" || exit 90
mkdir -p "$(dirname "$mnt/$rel")" && cp "$old" "$mnt/$rel" || exit 91
if [ "$fill" = 1 ]; then dd if=/dev/zero of="$mnt/filler" bs=4096 2>/dev/null; fi
"$@" >"$out/stdout" 2>"$out/stderr"; echo $? >"$out/code"
ls -A "$(dirname "$mnt/$rel")" >"$out/listing"
cat "$mnt/$rel" >"$out/after"
if [ -n "$also" ]; then ls -A "$also" >"$out/also" 2>/dev/null; fi
)sh";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TFullDisk OnFullDisk(const TScratch& scratch, const fs::path& mount, const std::string& rel,
                     const std::string& before, bool fill, const TArgs& command,
                     const TEnv& env = {}, const fs::path& alsoList = {}) {
    const fs::path out = scratch.Make("out");
    fs::remove(out / "also");
    WriteFile(scratch.root() / "old", before);
    TArgs args = InPrivateMounts();
    args.insert(args.end(), {"sh", "-c", kFullDiskScript, "sh", mount.string(), rel,
                             (scratch.root() / "old").string(), out.string(), fill ? "1" : "0",
                             alsoList.string()});
    args.insert(args.end(), command.begin(), command.end());
    TFullDisk result;
    const TResult shell = RunToEnd(args, env);
    EXPECT_EQ(shell.code, 0) << "setting up the full file system failed: " << shell.err;
    result.run.code = std::atoi(ReadFile(out / "code").c_str());
    result.run.err = ReadFile(out / "stderr");
    result.after = ReadFile(out / "after");
    for (const std::string& name : Lines(ReadFile(out / "listing")))
        if (name != "filler") result.listing.push_back(name);
    result.also = Lines(ReadFile(out / "also"));
    return result;
}

struct TDiskCase {
    const char* name;
    int rows, cols;
    bool fill;      // take all free space first
    bool succeeds;  // the new grid fits
};

// 64 KiB less the page the old file takes leaves 61440 bytes.
const TDiskCase kDiskCases[] = {
    {"255x255 grid, twice the size of the disk", 255, 255, false, false},
    {"240x129 grid, 480 bytes more than is free", 240, 129, false, false},
    {"3x4 grid on a disk already full", 3, 4, true, false},
    {"160x160 grid that fits replaces the file", 160, 160, false, true},
};

TEST(SavingProgress, FullDiskKeepsThePreviousFile) {
    TScratch scratch;
    const bool privateMount = CanMountPrivately(scratch);
    if (!privateMount) {
        std::cout << "[ NOTE     ] no private mounts here: a file size limit stands in for the "
                     "full disk\n";
    }
    for (const TDiskCase& c : kDiskCases) {
        SCOPED_TRACE(c.name);
        const std::string old = SmallProgress();
        const std::string wanted = Grid(c.rows, c.cols, u'N');
        const TArgs save = {std::to_string(c.rows), std::to_string(c.cols), Hex(u'N')};
        TResult run;
        std::string after;
        std::vector<std::string> listing;
        fs::path file;
        if (privateMount) {
            const fs::path mount = scratch.Make(std::string("mnt-") + std::to_string(c.rows));
            file = mount / "grid.RES_CW";
            TArgs command = {kProgressWriter, "save", file.string()};
            command.insert(command.end(), save.begin(), save.end());
            const TFullDisk full = OnFullDisk(scratch, mount, "grid.RES_CW", old, c.fill, command);
            run = full.run;
            after = full.after;
            listing = full.listing;
            // Nothing of the namespace's file system shows outside it.
            EXPECT_TRUE(ListFolder(mount).empty());
        } else {
            // A size limit holds for every file, the helper's error output too: it cannot
            // stand in for a disk that is full before the save starts.
            if (c.fill) continue;
            const fs::path folder = scratch.Make(std::string("limit-") + std::to_string(c.rows));
            file = folder / "grid.RES_CW";
            WriteFile(file, old);
            TArgs command = {kProgressWriter, "--fsize=61440", "save", file.string()};
            command.insert(command.end(), save.begin(), save.end());
            run = RunToEnd(command);
            after = ReadFile(file);
            listing = ListFolder(folder);
        }
        if (c.succeeds) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(after == wanted) << "the file holds " << after.size() << " bytes";
        } else {
            ExpectReported(run, "Write error", file,
                           privateMount ? "No space left on device" : "File too large");
            EXPECT_TRUE(after == old) << "the file holds " << after.size() << " bytes";
        }
        EXPECT_EQ(listing, std::vector<std::string>{"grid.RES_CW"});
    }
}

struct TSettingsDiskCase {
    const char* name;
    bool fill;
    size_t folderLength;
};

// Writes settings with a "Solve" folder of `folderLength` characters over a previous file on
// a 64 KiB file system, taking all its free space first when `fill`.
TFullDisk WriteSettingsOnFullDisk(const TScratch& scratch, const TSettingsDiskCase& c,
                                  std::string* old, fs::path* conf) {
    // The previous file, as the program wrote it, with a line of the player's own.
    const fs::path home = scratch.Make(std::string("home-") + (c.fill ? "fill" : "long"));
    EXPECT_EQ(RunToEnd({kSettingsWriter, "write", "0", "1", "/home/player/puzzles"},
                       {{"XDG_CONFIG_HOME", home.string()}})
                  .code,
              0);
    *old = ReadFile(home / "quarnel" / "crossword.conf") + "# mine\n";
    fs::remove_all(home / "quarnel");

    const fs::path mount = scratch.Make(std::string("cfg-") + (c.fill ? "fill" : "long"));
    *conf = mount / "quarnel" / "crossword.conf";
    return OnFullDisk(
        scratch, mount, "quarnel/crossword.conf", *old, c.fill,
        {kSettingsWriter, "write", "1", "0", "/" + std::string(c.folderLength - 1, 'f')},
        {{"XDG_CONFIG_HOME", mount.string()}});
}

const TSettingsDiskCase kSettingsFillCase = {"small change on a disk already full", true, 20};
const TSettingsDiskCase kSettingsLongCase = {"a folder name larger than the disk", false, 70000};

TEST(SavingSettings, FullDiskKeepsThePreviousFile) {
    if (kSettingsWriter.empty()) GTEST_SKIP() << "built without the window";
    TScratch scratch;
    if (!CanMountPrivately(scratch)) GTEST_SKIP() << "no private mounts here";
    for (const TSettingsDiskCase& c : {kSettingsFillCase, kSettingsLongCase}) {
        SCOPED_TRACE(c.name);
        std::string old;
        fs::path conf;
        const TFullDisk full = WriteSettingsOnFullDisk(scratch, c, &old, &conf);
        // The reason is checked below, where it is known to go missing.
        ExpectReported(full.run, "Settings error", conf, c.fill ? "No space left on device" : "");
        EXPECT_TRUE(full.after == old) << full.after.substr(0, 200);
        EXPECT_EQ(full.listing, std::vector<std::string>{"crossword.conf"});
    }
}

// A write that stops part-way sets no error in Qt; the message must still name the full disk.
TEST(SavingSettings, FullDiskMidWriteNamesTheReason) {
    if (kSettingsWriter.empty()) GTEST_SKIP() << "built without the window";
    TScratch scratch;
    if (!CanMountPrivately(scratch)) GTEST_SKIP() << "no private mounts here";
    std::string old;
    fs::path conf;
    const TFullDisk full = WriteSettingsOnFullDisk(scratch, kSettingsLongCase, &old, &conf);
    ExpectReported(full.run, "Settings error", conf, "No space left on device");
}

// --- a folder the program may not write -------------------------------------------------------

struct TModeCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool succeeds;
    const char* reason;
};

TEST(SavingProgress, ReadOnlyFolderOrFileKeepsThePreviousFile) {
    if (IsRoot() && !CanRunUnprivileged(kProgressWriter))
        GTEST_SKIP() << "cannot run the helper as an unprivileged user";
    const TModeCase cases[] = {
        {"writable folder and file (control)", 0755, 0644, true, ""},
        {"read-only folder", 0555, 0644, false, "Permission denied"},
        {"read-only folder, writable file", 0555, 0666, false, "Permission denied"},
        {"read-only file", 0755, 0444, false, "not writable"},
    };
    for (const TModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScratch scratch;
        const fs::path folder = scratch.Make("puzzles");
        const fs::path file = folder / "grid.RES_CW";
        const std::string old = SmallProgress();
        WriteFile(file, old);
        GiveToUnprivileged(folder);
        GiveToUnprivileged(file);
        SetMode(file, c.fileMode);
        SetMode(folder, c.folderMode);

        TArgs args = AsUnprivileged();
        args.insert(args.end(), {kProgressWriter, "save", file.string(), "3", "4", Hex(u'W')});
        const TResult run = RunToEnd(args);
        if (c.succeeds) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(ReadFile(file) == Grid(3, 4, u'W'));
        } else {
            ExpectReported(run, "Write error", file, c.reason);
            EXPECT_TRUE(ReadFile(file) == old);
        }
        EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"grid.RES_CW"});
    }
}

TEST(SavingSettings, ReadOnlyFolderOrFileKeepsThePreviousFile) {
    if (kSettingsWriter.empty()) GTEST_SKIP() << "built without the window";
    if (IsRoot() && !CanRunUnprivileged(kSettingsWriter))
        GTEST_SKIP() << "cannot run the helper as an unprivileged user";
    const TModeCase cases[] = {
        {"writable folder and file (control)", 0755, 0644, true, ""},
        {"read-only folder", 0555, 0644, false, "Permission denied"},
        {"read-only file", 0755, 0444, false, "not writable"},
    };
    for (const TModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScratch scratch;
        const fs::path home = scratch.Make("config");
        const TEnv env = {{"XDG_CONFIG_HOME", home.string()}};
        ASSERT_EQ(RunToEnd({kSettingsWriter, "write", "0", "1", "/home/player/puzzles"}, env).code,
                  0);
        const fs::path folder = home / "quarnel";
        const fs::path conf = folder / "crossword.conf";
        const std::string old = ReadFile(conf) + "# mine\n";
        WriteFile(conf, old);
        GiveToUnprivileged(home);
        GiveToUnprivileged(folder);
        GiveToUnprivileged(conf);
        SetMode(conf, c.fileMode);
        SetMode(folder, c.folderMode);

        TArgs args = AsUnprivileged();
        args.insert(args.end(), {kSettingsWriter, "write", "1", "0", "/elsewhere"});
        const TResult run = RunToEnd(args, env);
        if (c.succeeds) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_NE(ReadFile(conf).find("/elsewhere"), std::string::npos);
            EXPECT_NE(ReadFile(conf).find("# mine"), std::string::npos);
        } else {
            ExpectReported(run, "Settings error", conf, c.reason);
            EXPECT_TRUE(ReadFile(conf) == old) << ReadFile(conf);
        }
        EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"crossword.conf"});
    }
}

TEST(SavingSettings, ReadOnlyConfigFolderCreatesNothing) {
    if (kSettingsWriter.empty()) GTEST_SKIP() << "built without the window";
    if (IsRoot() && !CanRunUnprivileged(kSettingsWriter))
        GTEST_SKIP() << "cannot run the helper as an unprivileged user";
    TScratch scratch;
    const fs::path home = scratch.Make("config");
    GiveToUnprivileged(home);
    SetMode(home, 0555);
    TArgs args = AsUnprivileged();
    args.insert(args.end(), {kSettingsWriter, "write", "1", "0", "/elsewhere"});
    const TResult run = RunToEnd(args, {{"XDG_CONFIG_HOME", home.string()}});
    ExpectReported(run, "Settings error", home / "quarnel", "Permission denied");
    EXPECT_TRUE(ListFolder(home).empty());
}

// --- a fallback folder for progress -----------------------------------------------------------

// The fallback folder below the data folder `data`, and its progress file of the puzzle
// "grid.qxv" when there is exactly one; empty otherwise.
fs::path FallbackFolder(const fs::path& data) {
    return data / "plenwick" / "progress";
}

fs::path FallbackFile(const fs::path& data) {
    const std::vector<std::string> names = ListFolder(FallbackFolder(data));
    if (names.size() != 1) return {};
    const std::string& name = names[0];
    // Eight hex digits of the puzzle's path, then the puzzle's own name.
    const bool named = name.size() == 8 + std::string("-grid.RES_CW").size() &&
                       name.find_first_not_of("0123456789abcdef") == 8 &&
                       name.substr(8) == "-grid.RES_CW";
    EXPECT_TRUE(named) << name;
    return named ? FallbackFolder(data) / name : fs::path();
}

// A folder of puzzles holding "grid.qxv" and, unless `old` is empty, the progress file
// "grid.RES_CW" with `old`, both given to the unprivileged user with the modes asked for, and a
// data folder for the fallback copy, which the unprivileged user may write only when asked.
struct TPuzzleFolder {
    TPuzzleFolder(const std::string& old, mode_t folderMode, mode_t fileMode,
                  bool fallbackWritable) {
        folder = scratch.Make("puzzles");
        puzzle = folder / "grid.qxv";
        progress = folder / "grid.RES_CW";
        WriteFile(puzzle, "{}");
        GiveToUnprivileged(puzzle);
        if (!old.empty()) {
            WriteFile(progress, old);
            GiveToUnprivileged(progress);
            SetMode(progress, fileMode);
        }
        GiveToUnprivileged(folder);
        SetMode(folder, folderMode);
        data = scratch.Make("data");
        GiveToUnprivileged(data);
        if (!fallbackWritable) SetMode(data, 0555);
        env = {{"XDG_DATA_HOME", data.string()}};
        listing = ListFolder(folder);
    }

    // Runs the helper as the unprivileged user on this puzzle.
    TResult Run(const TArgs& command) const {
        TArgs args = AsUnprivileged();
        args.push_back(kProgressWriter);
        args.push_back("--puzzle");
        args.push_back(command[0]);
        args.push_back(puzzle.string());
        args.insert(args.end(), command.begin() + 1, command.end());
        return RunToEnd(args, env);
    }

    TScratch scratch;
    fs::path folder, puzzle, progress, data;
    TEnv env;
    std::vector<std::string> listing;  // of the folder at the start
};

TEST(SavingProgress, UnwritablePuzzleFolderSendsProgressToTheFallbackFolder) {
    if (IsRoot() && !CanRunUnprivileged(kProgressWriter))
        GTEST_SKIP() << "cannot run the helper as an unprivileged user";
    const struct {
        const char* name;
        bool hasFile;
        mode_t folderMode, fileMode;
        const char* reason;
    } cases[] = {
        {"read-only folder, no progress file yet", false, 0555, 0, "Permission denied"},
        {"read-only folder", true, 0555, 0644, "Permission denied"},
        {"read-only folder, writable file", true, 0555, 0666, "Permission denied"},
        {"read-only file", true, 0755, 0444, "not writable"},
    };
    for (const auto& c : cases) {
        for (const bool fallbackWritable : {true, false}) {
            SCOPED_TRACE(std::string(c.name) +
                         (fallbackWritable ? ", writable fallback" : ", unwritable fallback"));
            const std::string old = c.hasFile ? SmallProgress() : std::string();
            const TPuzzleFolder puzzles(old, c.folderMode, c.fileMode, fallbackWritable);
            const TResult run = puzzles.Run({"save", "3", "4", Hex(u'W')});
            if (fallbackWritable) {
                EXPECT_EQ(run.code, 0) << run.err;
                EXPECT_TRUE(ReadFile(FallbackFile(puzzles.data)) == Grid(3, 4, u'W'));
                // The newer copy is the one restored.
                const TResult restored = puzzles.Run({"restore", "3", "4"});
                EXPECT_EQ(restored.code, 0) << restored.err;
                EXPECT_EQ(restored.out, std::string(12, 'W'));
            } else {
                ExpectReported(run, "Write error", puzzles.progress, c.reason);
                EXPECT_NE(run.err.find(FallbackFolder(puzzles.data).string()), std::string::npos)
                    << run.err;
                EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
                EXPECT_TRUE(ListFolder(puzzles.data).empty());
            }
            // The file beside the puzzle, whole but old, is neither changed nor removed.
            if (c.hasFile) {
                EXPECT_TRUE(ReadFile(puzzles.progress) == old);
            }
            EXPECT_EQ(ListFolder(puzzles.folder), puzzles.listing);
        }
    }
}

TEST(SavingProgress, FullDiskSendsProgressToTheFallbackFolderOrNamesBothPlaces) {
    TScratch scratch;
    if (!CanMountPrivately(scratch)) GTEST_SKIP() << "no private mounts here";
    for (const bool sameDisk : {true, false}) {
        SCOPED_TRACE(sameDisk ? "fallback folder on the same full disk"
                              : "fallback folder on another disk");
        const std::string tag = sameDisk ? "same" : "other";
        const fs::path mount = scratch.Make("mnt-" + tag);
        const fs::path file = mount / "puzzles" / "grid.RES_CW";
        const fs::path data = sameDisk ? mount / "data" : scratch.Make("data-" + tag);
        const std::string old = SmallProgress();
        const TFullDisk full =
            OnFullDisk(scratch, mount, "puzzles/grid.RES_CW", old, true,
                       {kProgressWriter, "--puzzle", "save",
                        (mount / "puzzles" / "grid.qxv").string(), "3", "4", Hex(u'N')},
                       {{"XDG_DATA_HOME", data.string()}}, FallbackFolder(data));
        if (sameDisk) {
            ExpectReported(full.run, "Write error", file, "No space left on device");
            EXPECT_NE(full.run.err.find(FallbackFolder(data).string()), std::string::npos)
                << full.run.err;
            EXPECT_TRUE(full.after == old);
            EXPECT_EQ(full.listing, std::vector<std::string>{"grid.RES_CW"});
            EXPECT_TRUE(full.also.empty()) << full.also[0];
        } else {
            EXPECT_EQ(full.run.code, 0) << full.run.err;
            EXPECT_TRUE(ReadFile(FallbackFile(data)) == Grid(3, 4, u'N'));
            // The whole but stale copy beside the puzzle goes, so only one copy is left.
            EXPECT_TRUE(full.listing.empty()) << full.listing[0];
        }
    }
}

TEST(SavingProgress, SolvedPuzzleInAReadOnlyFolderLeavesAnEmptyGridSoItsLettersNeverComeBack) {
    if (IsRoot() && !CanRunUnprivileged(kProgressWriter))
        GTEST_SKIP() << "cannot run the helper as an unprivileged user";
    for (const bool fallbackWritable : {true, false}) {
        SCOPED_TRACE(fallbackWritable ? "writable fallback" : "unwritable fallback");
        const std::string letters = Grid(3, 4, u'Q');
        const TPuzzleFolder puzzles(letters, 0555, 0644, fallbackWritable);
        const TResult run = puzzles.Run({"delete", "3", "4"});
        if (fallbackWritable) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(ReadFile(FallbackFile(puzzles.data)) == Grid(3, 4, u' '));
            const TResult restored = puzzles.Run({"restore", "3", "4"});
            EXPECT_EQ(restored.code, 0) << restored.err;
            EXPECT_EQ(restored.out, std::string(12, ' '));
        } else {
            ExpectReported(run, "Write error", puzzles.progress, "Permission denied");
            EXPECT_NE(run.err.find("come back"), std::string::npos) << run.err;
        }
        EXPECT_TRUE(ReadFile(puzzles.progress) == letters);
        EXPECT_EQ(ListFolder(puzzles.folder), puzzles.listing);
    }
}

TEST(SavingProgress, DamagedFileIsKeptAsideOrOutdatedByTheFallbackCopy) {
    if (IsRoot() && !CanRunUnprivileged(kProgressWriter))
        GTEST_SKIP() << "cannot run the helper as an unprivileged user";
    for (const bool writableFolder : {true, false}) {
        SCOPED_TRACE(writableFolder ? "writable folder" : "read-only folder");
        const std::string damaged = SmallProgress().substr(0, 7);
        const TPuzzleFolder puzzles(damaged, writableFolder ? 0755 : 0555, 0644, true);
        const fs::path aside = puzzles.folder / "grid.RES_CW.damaged";

        const TResult restored = puzzles.Run({"restore", "3", "4"});
        ExpectReported(restored, "Read error", puzzles.progress, "Read beyond end of file");
        EXPECT_EQ(restored.out, "QU" + std::string(10, ' '));
        if (writableFolder) {
            EXPECT_NE(restored.err.find(aside.string()), std::string::npos) << restored.err;
            EXPECT_EQ(ListFolder(puzzles.folder),
                      (std::vector<std::string>{"grid.RES_CW.damaged", "grid.qxv"}));
            EXPECT_TRUE(ReadFile(aside) == damaged);
        } else {
            EXPECT_NE(restored.err.find("could not be kept aside"), std::string::npos)
                << restored.err;
            EXPECT_EQ(ListFolder(puzzles.folder), puzzles.listing);
        }

        const TResult saved = puzzles.Run({"save", "3", "4", Hex(u'W')});
        EXPECT_EQ(saved.code, 0) << saved.err;
        if (writableFolder) {
            EXPECT_TRUE(ReadFile(puzzles.progress) == Grid(3, 4, u'W'));
            EXPECT_TRUE(ReadFile(aside) == damaged);
            EXPECT_TRUE(ListFolder(FallbackFolder(puzzles.data)).empty());
        } else {
            EXPECT_TRUE(ReadFile(puzzles.progress) == damaged);
            EXPECT_TRUE(ReadFile(FallbackFile(puzzles.data)) == Grid(3, 4, u'W'));
        }
        const TResult again = puzzles.Run({"restore", "3", "4"});
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(again.out, std::string(12, 'W'));
    }
}

// --- killed in mid-save -----------------------------------------------------------------------

// Starts `args` over and over, each time killing it with SIGKILL at a random moment after its
// first save, and checks after each kill that `file` is exactly one of `versions`. Files that
// appear beside it are counted: a killed process cannot clean up after itself.
struct TKillReport {
    int kills = 0;
    std::vector<int> seen;            // kills after which the file held versions[i]
    std::vector<std::string> strays;  // names found beside the file at the end
};

TKillReport KillRepeatedly(const TArgs& args, const TEnv& env, const fs::path& file,
                           const std::vector<std::string>& versions) {
    using Clock = std::chrono::steady_clock;
    // A normal build gets there in a few seconds; the bound is for sanitizer builds, whose
    // every start costs a tenth of a second or more.
    constexpr int kWantedKills = 120;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    std::mt19937 random(std::random_device{}());
    // Kills must land all through the loop of saves, however slow a busy machine or a sanitizer
    // makes each save: the span of the random delay follows the slowest start seen so far.
    int spanMicros = 6000;

    TKillReport report;
    report.seen.assign(versions.size(), 0);
    while (report.kills < kWantedKills && Clock::now() < deadline) {
        int readEnd = -1;
        const pid_t pid = Start(args, env, &readEnd);
        if (pid <= 0) {
            ADD_FAILURE() << "cannot start " << args[0];
            break;
        }
        pollfd ready{readEnd, POLLIN, 0};
        char byte = 0;
        const auto started = Clock::now();
        const bool saved = poll(&ready, 1, 10000) == 1 && read(readEnd, &byte, 1) == 1;
        const auto firstSave =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
        spanMicros = std::max(spanMicros, int(std::min<int64_t>(firstSave.count(), 200000)));
        std::uniform_int_distribution<int> delay(0, spanMicros);
        if (saved) std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(readEnd);
        if (!saved) {
            ADD_FAILURE() << args[0] << " never finished its first save, status " << status;
            break;
        }
        ++report.kills;
        const std::string bytes = ReadFile(file);
        const auto match = std::find(versions.begin(), versions.end(), bytes);
        if (match == versions.end()) {
            ADD_FAILURE() << "after kill " << report.kills << " the file holds " << bytes.size()
                          << " bytes that are none of the versions";
            break;
        }
        ++report.seen[size_t(match - versions.begin())];
    }
    for (const std::string& name : ListFolder(file.parent_path()))
        if (name != file.filename().string()) report.strays.push_back(name);
    return report;
}

void ExpectKillsLeftAWholeFile(const TKillReport& report, const fs::path& file) {
    std::cout << "[ NOTE     ] " << report.kills << " kills; the file held the first version "
              << report.seen[0] << " times, the second " << report.seen[1] << " times; "
              << report.strays.size() << " files left beside it";
    for (const std::string& name : report.strays) std::cout << ' ' << name;
    std::cout << '\n';
    ::testing::Test::RecordProperty("kills", report.kills);
    ::testing::Test::RecordProperty("strays", int(report.strays.size()));
    EXPECT_GE(report.kills, 100);
    // Both versions turning up shows the kills landed all through the loop of saves.
    EXPECT_GT(report.seen[0], 0);
    EXPECT_GT(report.seen[1], 0);
    // A SIGKILLed save can leave its own temporary file, one at most per kill; nothing else.
    EXPECT_LE(int(report.strays.size()), report.kills);
    for (const std::string& name : report.strays)
        EXPECT_EQ(name.rfind(file.filename().string(), 0), 0u) << name;
}

TEST(SavingProgress, KilledInMidSaveLeavesOneWholeGrid) {
    TScratch scratch;
    const fs::path file = scratch.Make("puzzles") / "grid.RES_CW";
    const std::vector<std::string> versions = {Grid(255, 255, u'A'), Grid(255, 255, u'\u0416')};
    WriteFile(file, versions[0]);
    const TKillReport report = KillRepeatedly(
        {kProgressWriter, "loop", file.string(), "255", "255", Hex(u'A'), Hex(u'\u0416')}, {}, file,
        versions);
    ExpectKillsLeftAWholeFile(report, file);

    // Whatever the kills left, the next save goes through.
    const TResult run = RunToEnd({kProgressWriter, "save", file.string(), "2", "2", Hex(u'Z')});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(ReadFile(file) == Grid(2, 2, u'Z'));
}

TEST(SavingSettings, KilledInMidWriteLeavesOneWholeFile) {
    if (kSettingsWriter.empty()) GTEST_SKIP() << "built without the window";
    TScratch scratch;
    // Long folder names make each write a few pages long.
    const std::string folderA = "/" + std::string(9000, 'a');
    const std::string folderB = "/" + std::string(12000, 'b');
    std::vector<std::string> versions;
    for (const auto& [mark, sounds, folder] :
         {std::tuple{"1", "0", folderA}, std::tuple{"0", "1", folderB}}) {
        const fs::path home = scratch.Make("version" + std::string(mark));
        EXPECT_EQ(
            RunToEnd({kSettingsWriter, "write", mark, sounds, folder}, {{"XDG_CONFIG_HOME", home}})
                .code,
            0);
        versions.push_back(ReadFile(home / "quarnel" / "crossword.conf"));
    }
    ASSERT_NE(versions[0], versions[1]);

    const fs::path home = scratch.Make("config");
    const fs::path conf = home / "quarnel" / "crossword.conf";
    const TKillReport report = KillRepeatedly({kSettingsWriter, "loop", folderA, folderB},
                                              {{"XDG_CONFIG_HOME", home}}, conf, versions);
    ExpectKillsLeftAWholeFile(report, conf);
}

}  // namespace
}  // namespace plenwick::failure
