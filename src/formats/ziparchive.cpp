#include "formats/ziparchive.h"

#include <zip.h>

#include <memory>

#include "formats/formatrules.h"
#include "storage/sharedlibrary.h"

namespace plenwick {

namespace {

// The part of libzip's interface that reading one file from memory takes, bound once.
struct TZipFunctions {
    decltype(&zip_error_init) errorInit;
    decltype(&zip_error_fini) errorFini;
    decltype(&zip_error_set) errorSet;
    decltype(&zip_error_strerror) errorText;
    decltype(&zip_error_code_zip) errorCode;
    decltype(&zip_source_buffer_create) sourceFromBuffer;
    decltype(&zip_source_free) sourceFree;
    decltype(&zip_open_from_source) openFromSource;
    decltype(&zip_discard) discard;
    decltype(&zip_get_error) archiveError;
    decltype(&zip_get_num_entries) entryCount;
    decltype(&zip_stat_index) statIndex;
    decltype(&zip_fopen_index) openIndex;
    decltype(&zip_fread) read;
    decltype(&zip_fclose) close;
    decltype(&zip_file_get_error) fileError;
    QString loadError;  // empty once every function above is bound
};

TZipFunctions LoadZipLibrary() {
    // The interface of libzip 1.x, whose shared object is version 4 (Debian's libzip4); the
    // unversioned name is there wherever the headers this was built with are.
    TSharedLibrary library{"libzip.so.4", "libzip.so"};
    TZipFunctions f;
    library.Bind("zip_error_init", f.errorInit);
    library.Bind("zip_error_fini", f.errorFini);
    library.Bind("zip_error_set", f.errorSet);
    library.Bind("zip_error_strerror", f.errorText);
    library.Bind("zip_error_code_zip", f.errorCode);
    library.Bind("zip_source_buffer_create", f.sourceFromBuffer);
    library.Bind("zip_source_free", f.sourceFree);
    library.Bind("zip_open_from_source", f.openFromSource);
    library.Bind("zip_discard", f.discard);
    library.Bind("zip_get_error", f.archiveError);
    library.Bind("zip_get_num_entries", f.entryCount);
    library.Bind("zip_stat_index", f.statIndex);
    library.Bind("zip_fopen_index", f.openIndex);
    library.Bind("zip_fread", f.read);
    library.Bind("zip_fclose", f.close);
    library.Bind("zip_file_get_error", f.fileError);
    f.loadError = library.Error();
    return f;
}

const TZipFunctions& ZipLibrary() {
    static const TZipFunctions functions = LoadZipLibrary();
    return functions;
}

}  // namespace

QByteArray Unzip(const QByteArray& bytes, const QString& name) {
    const TZipFunctions& zip = ZipLibrary();
    if (!zip.loadError.isEmpty())
        throw PuzzleRefusal(name, QStringLiteral("it is a zip archive, and the zip library cannot "
                                                 "be loaded to read it (%1)")
                                      .arg(zip.loadError));
    zip_error_t error;
    zip.errorInit(&error);
    auto fail = [&](const QString& what) {
        const QString reason = QString::fromUtf8(zip.errorText(&error));
        zip.errorFini(&error);
        return PuzzleRefusal(name, QStringLiteral("%1 (%2)").arg(what, reason));
    };
    zip_source_t* source =
        zip.sourceFromBuffer(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) throw fail(QStringLiteral("it cannot be read as a zip archive"));
    zip_t* archive = zip.openFromSource(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip.sourceFree(source);
        throw fail(QStringLiteral("it is not a readable zip archive"));
    }
    const std::unique_ptr<zip_t, decltype(zip.discard)> closer(archive, zip.discard);
    const zip_int64_t count = zip.entryCount(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        if (zip.statIndex(archive, zip_uint64_t(i), 0, &info) != 0) continue;
        const QByteArray entry(info.name ? info.name : "");
        if (entry.endsWith('/')) continue;
        if ((info.valid & ZIP_STAT_SIZE) && info.size > zip_uint64_t(kMaxForeignFileSize))
            throw PuzzleRefusal(name, QStringLiteral("the puzzle inside the zip archive is larger "
                                                     "than %1 MB")
                                          .arg(kMaxForeignFileSize >> 20));
        zip_file_t* file = zip.openIndex(archive, zip_uint64_t(i), 0);
        if (!file) {
            zip.errorSet(&error, zip.errorCode(zip.archiveError(archive)), 0);
            throw fail(QStringLiteral("the puzzle inside the zip archive cannot be read"));
        }
        QByteArray xml;
        char buffer[65536];
        zip_int64_t n = 0;
        // The stored size may lie; the limit holds for what comes out.
        while ((n = zip.read(file, buffer, sizeof buffer)) > 0) {
            xml.append(buffer, qsizetype(n));
            if (xml.size() > kMaxForeignFileSize) {
                zip.close(file);
                throw PuzzleRefusal(name, QStringLiteral("the puzzle inside the zip archive is "
                                                         "larger than %1 MB")
                                              .arg(kMaxForeignFileSize >> 20));
            }
        }
        if (n < 0) {
            zip.errorSet(&error, zip.errorCode(zip.fileError(file)), 0);
            zip.close(file);
            throw fail(QStringLiteral("the puzzle inside the zip archive is damaged"));
        }
        zip.close(file);
        zip.errorFini(&error);
        return xml;
    }
    zip.errorFini(&error);
    throw PuzzleRefusal(name, QStringLiteral("the zip archive holds no file"));
}

}  // namespace plenwick
