#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace plenwick::testing {

// File permissions are checked against "nobody" while it lives, when the tests run as root,
// who would read and write anything. Only this thread is affected.
class TUnprivilegedFiles {
  public:
    TUnprivilegedFiles() {
        if (geteuid() == 0) {
            setfsgid(65534);
            setfsuid(65534);
        }
    }
    ~TUnprivilegedFiles() {
        if (geteuid() == 0) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    TUnprivilegedFiles(const TUnprivilegedFiles&) = delete;
    TUnprivilegedFiles& operator=(const TUnprivilegedFiles&) = delete;
};

}  // namespace plenwick::testing
