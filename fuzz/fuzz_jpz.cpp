// Feeds arbitrary bytes to the Jpz reader; see format_checks.h for what must hold. The reader
// leaves plain files to pugixml and the rest to libxml2: every input is also read with libxml2
// alone, and the two must agree on the puzzle or on the refusal, word for word.

#include "format_checks.h"
#include "formats/jpzfile.h"
#include "formats/jpzparsing.h"

namespace {

using plenwick::TPuzzle;

// Backs the check that both parsers give the same puzzle. It compares play state such as the
// cursor and the paths as well as the puzzle itself, so a field added to TPuzzle must be added
// here too, or a difference in it goes unnoticed.
bool Same(const TPuzzle& a, const TPuzzle& b) {
    return a.rows == b.rows && a.columns == b.columns && a.solution == b.solution &&
           a.entries == b.entries && a.dottedLeftEdges == b.dottedLeftEdges &&
           a.dottedTopEdges == b.dottedTopEdges && a.words == b.words && a.clues == b.clues &&
           a.alphabet == b.alphabet && a.format == b.format && a.title == b.title &&
           a.author == b.author && a.copyright == b.copyright && a.notes == b.notes &&
           a.cellNumbers == b.cellNumbers && a.circledCells == b.circledCells &&
           a.clueNumbers == b.clueNumbers && a.answersLocked == b.answersLocked &&
           a.lockedAnswersChecksum == b.lockedAnswersChecksum &&
           a.openingWarnings == b.openingWarnings && a.storedFill == b.storedFill &&
           a.cursor == b.cursor && a.direction == b.direction && a.markEntries == b.markEntries &&
           a.solved == b.solved && a.blinkTick == b.blinkTick && a.puzzlePath == b.puzzlePath &&
           a.progressPath == b.progressPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using plenwick::detail::TJpzParser;
    constexpr const char* kHarness = "fuzz_jpz";
    TPuzzle fastest;
    QString fastestRefusal;
    plenwick::fuzz::Run(
        kHarness, data, size, plenwick::TPuzzleFormat::Jpz,
        [&](const QByteArray& bytes, const QString& name) {
            // Records the message for the comparison below, then rethrows so that Run still sees
            // the refusal as the reader raised it.
            try {
                fastest = TPuzzle(plenwick::detail::ReadJpzBytes(bytes, name, TJpzParser::Fastest));
            } catch (const plenwick::TError& e) {
                fastestRefusal = e.message();
                throw;
            }
            // Hands over a copy, so that fastest stays whole for Same.
            return plenwick::TPuzzleContent(fastest);
        });

    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Starts from Previous() where fastest starts from a default puzzle, so a field that
    // assignment failed to replace could show up in Same.
    TPuzzle libxml2 = plenwick::fuzz::Previous();
    QString libxml2Refusal;
    try {
        libxml2 = TPuzzle(plenwick::detail::ReadJpzBytes(bytes, QStringLiteral("fuzz.file"),
                                                         TJpzParser::LibXml2));
    } catch (const plenwick::TError& e) {
        libxml2Refusal = e.message();
    }
    // An empty message stands for acceptance, so this also catches an input that one parser
    // accepts and the other refuses.
    if (fastestRefusal != libxml2Refusal) {
        std::fprintf(stderr, "fastest: %s\nlibxml2: %s\n", qPrintable(fastestRefusal),
                     qPrintable(libxml2Refusal));
        plenwick::fuzz::Fail(kHarness, "the two parsers disagree on the refusal");
    }
    // The refusals are equal by now, so an empty one means both parsers accepted. After a refusal
    // the two puzzles still hold their different starting values and must not be compared.
    if (libxml2Refusal.isEmpty() && !Same(fastest, libxml2))
        plenwick::fuzz::Fail(kHarness, "the two parsers read different puzzles");
    return 0;
}
