// Feeds arbitrary bytes to the Ipuz reader; see format_checks.h for what must hold.

#include "format_checks.h"
#include "formats/ipuzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plenwick::fuzz::Run("fuzz_ipuz", data, size, plenwick::TPuzzleFormat::Ipuz,
                        plenwick::ReadIpuzBytes);
    return 0;
}
