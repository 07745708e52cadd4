// Feeds arbitrary progress files to RestoreProgress for grids of many shapes.
//
// Input layout:
//   byte 0  rows    (1 + b % 48; with flag 4: 255 - b % 8)
//   byte 1  columns (1 + b % 48; with flag 16: 255 - b % 8)
//   byte 2  flags: 1 = no progress file at all, 2 = the entry grid has the wrong shape before
//           restoring, 4 and 16 = rows or columns near the limit of 255, 8 = also read the
//           rest as a puzzle path and check the progress path made from it, and take it as the
//           bytes of a file name and check they survive the round trip through a QString
//   rest    the progress file's bytes
//
// A complete file must restore every record and save back to exactly the bytes it was read
// from; a short one must fail with "Read beyond end of file", keep the records before the gap
// and be kept aside, whole, as NAME.damaged. Any disagreement aborts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/puzzle.h"
#include "storage/files.h"
#include "storage/progress.h"

using plenwick::kSpace;
using plenwick::TError;
using plenwick::TPuzzle;

namespace {

constexpr char16_t kBefore = u'?';

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_progress: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// One folder per process, so that parallel runs never share a progress file. It lives in
// memory where the system offers that: saving syncs the file to disk, and on a real disk those
// syncs would hold the harness to a few hundred executions a second.
struct Scratch {
    std::string dir;
    QString entries, saved;
    std::string entriesPath, savedPath, damagedPath;
    int entriesFd = -1;  // kept open between inputs: every system call counts here

    Scratch() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/plenwick-fuzz-progress-XXXXXX";
            if (mkdtemp(pattern.data())) {
                dir = pattern;
                break;
            }
        }
        if (dir.empty()) Fail("cannot create a scratch folder in /dev/shm or /tmp");
        entriesPath = dir + "/entries.RES_CW";
        savedPath = dir + "/saved.RES_CW";
        damagedPath = entriesPath + ".damaged";
        entries = QString::fromStdString(entriesPath);
        saved = QString::fromStdString(savedPath);
    }
    ~Scratch() {
        if (entriesFd >= 0) close(entriesFd);
        QDir(QString::fromStdString(dir)).removeRecursively();
    }

    void WriteEntries(const uint8_t* data, size_t size) {
        if (entriesFd < 0) entriesFd = open(entriesPath.c_str(), O_RDWR | O_CREAT, 0644);
        if (entriesFd < 0 || ftruncate(entriesFd, 0) != 0) Fail("cannot write the progress file");
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(entriesFd, data + done, size - done, off_t(done));
            if (n <= 0) Fail("cannot write the progress file");
            done += size_t(n);
        }
    }

    void RemoveEntries() {
        if (entriesFd >= 0) close(entriesFd);
        entriesFd = -1;
        unlink(entriesPath.c_str());
    }

    // After a short file was restored: whether it was renamed aside whole. The kept file is
    // removed, so that the next one gets the same name, and the descriptor that followed it
    // is closed.
    bool KeptAside(const uint8_t* data, size_t size) {
        if (entriesFd >= 0) close(entriesFd);
        entriesFd = -1;
        const bool moved =
            access(entriesPath.c_str(), F_OK) != 0 && FileEquals(damagedPath, data, size);
        unlink(damagedPath.c_str());
        return moved;
    }

    // Whether the saved file holds exactly `size` bytes equal to `data`.
    bool SavedEquals(const uint8_t* data, size_t size) const {
        return FileEquals(savedPath, data, size);
    }

    static bool FileEquals(const std::string& path, const uint8_t* data, size_t size) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) Fail("cannot read the saved or kept progress file");
        std::string bytes(size + 1, '\0');
        size_t got = 0;
        for (;;) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0) Fail("cannot read the saved or kept progress file");
            if (n == 0 || (got += size_t(n)) == bytes.size()) break;
        }
        close(fd);
        return got == size && std::equal(data, data + size, bytes.begin(),
                                         [](uint8_t a, char b) { return a == uint8_t(b); });
    }
};

Scratch& Files() {
    static Scratch scratch;
    return scratch;
}

char16_t Record(const uint8_t* data, size_t i) {
    return char16_t(data[2 * i] | (data[2 * i + 1] << 8));
}

// The harness's own loops over up to 65 thousand cells: coverage counters on them would tell the
// fuzzer nothing about the code under test and cost more than it does.
#define PLENWICK_NO_COVERAGE __attribute__((no_sanitize("coverage")))

PLENWICK_NO_COVERAGE void CheckRestored(const std::vector<char16_t>& res, const uint8_t* file,
                                        size_t complete, bool misshapen) {
    for (size_t i = 0; i < complete; ++i)
        if (res[i] != Record(file, i)) Fail("a record restored wrongly");
    if (misshapen) return;
    for (size_t i = complete; i < res.size(); ++i)
        if (res[i] != kBefore) Fail("an entry beyond the end of the file was changed");
}

// Any bytes of a file name come back from their QString as they were, and the progress path made
// from it keeps them up to the name's last extension.
void CheckBytePath(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = plenwick::PathFromNative(bytes);
    Check(plenwick::NativePath(path) == bytes, "a file name's bytes changed on the round trip");
    const QByteArray progress = plenwick::NativePath(plenwick::ProgressPathFor(path));
    const qsizetype nameStart = bytes.lastIndexOf('/') + 1;
    const qsizetype dot = bytes.lastIndexOf('.');
    const qsizetype stemEnd = dot >= nameStart ? dot : bytes.size();
    Check(progress == bytes.left(stemEnd) + ".RES_CW",
          "the progress path of a byte name is not its bytes up to the last extension");
}

// The progress path keeps the puzzle's path up to its file name's last extension.
void CheckProgressPath(const uint8_t* data, size_t size) {
    const QString puzzle =
        QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString progress = plenwick::ProgressPathFor(puzzle);
    const QString suffix = QStringLiteral(".RES_CW");
    Check(progress.endsWith(suffix), "a progress path without its extension");
    const QString stem = progress.chopped(suffix.size());
    Check(puzzle.startsWith(stem), "a progress path that leaves the puzzle's folder");
    const QString dropped = puzzle.mid(stem.size());
    const QString name = puzzle.mid(puzzle.lastIndexOf(u'/') + 1);
    if (dropped.isEmpty()) {
        Check(!name.contains(u'.'), "an extension kept in the progress path");
    } else {
        Check(dropped.startsWith(u'.') && !dropped.contains(u'/') && dropped.lastIndexOf(u'.') == 0,
              "more than the last extension replaced");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[2];
    // Both sides near 255 only when both flags are set: filling 65 thousand cells on every
    // such input would cost more than everything else the harness does.
    const int rows = flags & 4 ? 255 - data[0] % 8 : 1 + data[0] % 48;
    const int cols = flags & 16 ? 255 - data[1] % 8 : 1 + data[1] % 48;
    const uint8_t* file = data + 3;
    const size_t fileSize = size - 3;
    if (flags & 8) {
        CheckProgressPath(file, fileSize);
        CheckBytePath(file, fileSize);
    }

    Scratch& scratch = Files();
    TPuzzle p;
    p.rows = uint8_t(rows);
    p.columns = uint8_t(cols);
    const bool misshapen = flags & 2;
    if (misshapen)
        p.entries.Resize(cols + 1, rows, kBefore);
    else
        p.entries.Resize(rows, cols, kBefore);
    p.progressPath = scratch.entries;

    if (flags & 1) {
        scratch.RemoveEntries();
        const plenwick::TCellGrid before = p.entries;
        try {
            plenwick::RestoreProgress(p);
        } catch (const TError&) {
            Fail("a missing progress file is an error");
        }
        Check(p.entries == before, "a missing progress file changed the entries");
        return 0;
    }

    scratch.WriteEntries(file, fileSize);
    const size_t cells = size_t(rows) * size_t(cols);
    const size_t complete = std::min(cells, fileSize / 2);
    bool threw = false;
    try {
        plenwick::RestoreProgress(p);
    } catch (const TError& e) {
        threw = true;
        Check(e.kind() == plenwick::errorkind::kRead, "a short progress file: wrong kind of error");
        Check(e.message().contains(QStringLiteral("Read beyond end of file")),
              "a short progress file: not \"Read beyond end of file\"");
    }
    Check(threw == (fileSize < 2 * cells),
          threw ? "a complete progress file was refused" : "a short progress file was accepted");
    Check(p.entries.Rows() == rows && p.entries.Columns() == cols &&
              p.entries.Cells().size() == cells,
          "restored entries have the wrong shape");
    CheckRestored(p.entries.Cells(), file, complete, misshapen);
    if (threw) {
        Check(scratch.KeptAside(file, fileSize), "a short progress file was not kept aside whole");
        return 0;
    }

    // A complete file survives saving and restoring unchanged, extra bytes aside.
    p.progressPath = scratch.saved;
    try {
        plenwick::SaveProgress(p);
    } catch (const TError&) {
        Fail("cannot save progress into the scratch folder");
    }
    // Equal bytes restore to equal entries, so reading the saved file back is enough.
    Check(scratch.SavedEquals(file, 2 * cells),
          "saved progress differs from the file it was restored from");
    return 0;
}
