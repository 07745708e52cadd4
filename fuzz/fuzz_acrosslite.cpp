// Feeds arbitrary bytes to the AcrossLite reader; see format_checks.h for what must hold.

#include "format_checks.h"
#include "formats/acrosslite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plenwick::fuzz::Run("fuzz_acrosslite", data, size, plenwick::TPuzzleFormat::AcrossLite,
                        plenwick::ReadAcrossLiteBytes);
    return 0;
}
