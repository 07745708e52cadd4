#pragma once

#include <dlfcn.h>

#include <QString>
#include <initializer_list>

namespace plenwick {

// A library loaded when something rare first needs it rather than at every start, and kept for
// the rest of the run. Its functions are listed once, as a list macro of their names as the
// library's headers declare them, and become members of a table of that name and type:
//
//   #define PLENWICK_ZIP_FUNCTIONS(X) X(zip_open) X(zip_close)
//   PLENWICK_LATE_LIBRARY(TZipLibrary, PLENWICK_ZIP_FUNCTIONS)
//   const TZipLibrary& zip = LoadLateLibrary<TZipLibrary>({"libzip.so.4", "libzip.so"});
//   if (zip.loadError.isEmpty()) zip.zip_open(...);
//
// LoadLateLibrary tries each file name in turn, the versioned name of the interface the
// headers describe first. The first failure is kept in the loader's words (which name the
// file), for the message that goes without what the library would have done.
#define PLENWICK_LATE_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
#define PLENWICK_LATE_FUNCTION_BINDING(name) library.Bind(#name, table.name);
#define PLENWICK_LATE_LIBRARY(Table, FUNCTIONS)                                  \
    struct Table {                                                               \
        FUNCTIONS(PLENWICK_LATE_FUNCTION_POINTER)                                \
        QString loadError; /* empty once every function above is bound */        \
        static void BindAll(::plenwick::TSharedLibrary& library, Table& table) { \
            FUNCTIONS(PLENWICK_LATE_FUNCTION_BINDING)                            \
        }                                                                        \
    };

class TSharedLibrary {
  public:
    explicit TSharedLibrary(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if ((handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL))) return;
            if (error_.isEmpty()) error_ = QString::fromLocal8Bit(dlerror());
        }
    }

    template <typename Function>
    void Bind(const char* symbol, Function& function) {
        function = nullptr;
        if (!handle_) return;
        function = reinterpret_cast<Function>(dlsym(handle_, symbol));
        if (!function && error_.isEmpty()) error_ = QString::fromLocal8Bit(dlerror());
    }

    // Empty when the library and every function asked for are there.
    const QString& Error() const { return error_; }

  private:
    void* handle_ = nullptr;
    QString error_;  // the first name's failure, or the first function's
};

// The table of a library made by PLENWICK_LATE_LIBRARY, loaded now; its loadError says why when
// the library or any of its functions is missing.
template <typename Table>
Table LoadLateLibrary(std::initializer_list<const char*> names) {
    TSharedLibrary library(names);
    Table table;
    Table::BindAll(library, table);
    table.loadError = library.Error();
    return table;
}

}  // namespace plenwick
