// Feeds arbitrary bytes to the Jpz reader; see format_checks.h for what must hold.

#include "format_checks.h"
#include "formats/jpzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plenwick::fuzz::Run("fuzz_jpz", data, size, plenwick::TPuzzleFormat::Jpz,
                        plenwick::ReadJpzBytes);
    return 0;
}
