#pragma once

#include <dlfcn.h>

#include <QString>
#include <initializer_list>

namespace plenwick {

// A library loaded when a rare kind of file first needs it rather than at every start, and kept
// for the rest of the run. Its functions are bound one by one; the first failure is kept, in
// the loader's words, for the message that refuses the file.
class TSharedLibrary {
  public:
    // Tries each name in turn: the versioned name of the interface the headers describe first.
    explicit TSharedLibrary(std::initializer_list<const char*> names) {
        for (const char* name : names)
            if ((handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL))) return;
        error_ = QString::fromLocal8Bit(dlerror());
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
    QString error_;
};

}  // namespace plenwick
