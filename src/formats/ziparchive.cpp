#include "formats/ziparchive.h"

#include <zip.h>

#include <memory>

#include "formats/formatrules.h"
#include "storage/sharedlibrary.h"

namespace plenwick {

namespace {

// The part of libzip's interface that reading one file from memory takes.
#define PLENWICK_ZIP_FUNCTIONS(X) \
    X(zip_error_init)             \
    X(zip_error_fini)             \
    X(zip_error_set)              \
    X(zip_error_strerror)         \
    X(zip_error_code_zip)         \
    X(zip_source_buffer_create)   \
    X(zip_source_free)            \
    X(zip_open_from_source)       \
    X(zip_discard)                \
    X(zip_get_error)              \
    X(zip_get_num_entries)        \
    X(zip_stat_index)             \
    X(zip_fopen_index)            \
    X(zip_fread)                  \
    X(zip_fclose)                 \
    X(zip_file_get_error)
PLENWICK_LATE_LIBRARY(TZipLibrary, PLENWICK_ZIP_FUNCTIONS)

const TZipLibrary& ZipLibrary() {
    // The interface of libzip 1.x, whose shared object is version 4 (Debian's libzip4); the
    // unversioned name is there wherever the headers this was built with are.
    static const TZipLibrary library = LoadLateLibrary<TZipLibrary>({"libzip.so.4", "libzip.so"});
    return library;
}

}  // namespace

QByteArray Unzip(const QByteArray& bytes, const QString& name) {
    const TZipLibrary& zip = ZipLibrary();
    if (!zip.loadError.isEmpty())
        throw PuzzleRefusal(name, QStringLiteral("it is a zip archive, and libzip, which reads "
                                                 "those, cannot be loaded (%1)")
                                      .arg(zip.loadError));
    zip_error_t error;
    zip.zip_error_init(&error);
    auto fail = [&](const QString& what) {
        const QString reason = QString::fromUtf8(zip.zip_error_strerror(&error));
        zip.zip_error_fini(&error);
        return PuzzleRefusal(name, QStringLiteral("%1 (%2)").arg(what, reason));
    };
    zip_source_t* source =
        zip.zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) throw fail(QStringLiteral("it cannot be read as a zip archive"));
    zip_t* archive = zip.zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip.zip_source_free(source);
        throw fail(QStringLiteral("it is not a readable zip archive"));
    }
    const std::unique_ptr<zip_t, decltype(zip.zip_discard)> closer(archive, zip.zip_discard);
    const zip_int64_t count = zip.zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        if (zip.zip_stat_index(archive, zip_uint64_t(i), 0, &info) != 0) continue;
        const QByteArray entry(info.name ? info.name : "");
        if (entry.endsWith('/')) continue;
        if ((info.valid & ZIP_STAT_SIZE) && info.size > zip_uint64_t(kMaxForeignFileSize))
            throw PuzzleRefusal(name, QStringLiteral("the puzzle inside the zip archive is larger "
                                                     "than %1 MB")
                                          .arg(kMaxForeignFileSize >> 20));
        zip_file_t* file = zip.zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) {
            zip.zip_error_set(&error, zip.zip_error_code_zip(zip.zip_get_error(archive)), 0);
            throw fail(QStringLiteral("the puzzle inside the zip archive cannot be read"));
        }
        QByteArray xml;
        char buffer[65536];
        zip_int64_t n = 0;
        // The stored size may lie; the limit holds for what comes out.
        while ((n = zip.zip_fread(file, buffer, sizeof buffer)) > 0) {
            xml.append(buffer, qsizetype(n));
            if (xml.size() > kMaxForeignFileSize) {
                zip.zip_fclose(file);
                throw PuzzleRefusal(name, QStringLiteral("the puzzle inside the zip archive is "
                                                         "larger than %1 MB")
                                              .arg(kMaxForeignFileSize >> 20));
            }
        }
        if (n < 0) {
            zip.zip_error_set(&error, zip.zip_error_code_zip(zip.zip_file_get_error(file)), 0);
            zip.zip_fclose(file);
            throw fail(QStringLiteral("the puzzle inside the zip archive is damaged"));
        }
        zip.zip_fclose(file);
        zip.zip_error_fini(&error);
        return xml;
    }
    zip.zip_error_fini(&error);
    throw PuzzleRefusal(name, QStringLiteral("the zip archive holds no file"));
}

}  // namespace plenwick
