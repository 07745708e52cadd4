// The libraries loaded when a puzzle first needs them, taken away for real: the reader runs with
// a folder searched before the system's, where an empty file has the library's name, so that
// loading it fails as it does for a broken or missing installation.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "child_process.h"

using namespace plenwick::failure;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = PLENWICK_SOURCE_DIR;

// What the reader says of each file, one line each, with `soname` missing.
std::vector<std::string> ReadWithout(const char* soname, const std::vector<fs::path>& files) {
    const fs::path folder =
        fs::temp_directory_path() / ("plenwick-missing-" + std::to_string(getpid()));
    fs::create_directories(folder);
    WriteFile(folder / soname, "");
    TArgs args{"env", "LD_LIBRARY_PATH=" + folder.string(), PLENWICK_PUZZLE_READER};
    for (const fs::path& file : files) args.push_back(file.string());
    const TResult run = RunToEnd(args);
    fs::remove_all(folder);
    if (run.code != 0) return {"cannot run without it: " + run.err};
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(MissingLibrary, RefusesOnlyThePuzzlesThatNeedIt) {
    const std::vector<fs::path> files = {kSource / "Data/Starter.qxv", kSource / "Data/Sandy.puz",
                                         kSource / "Data/Sandy.ipuz", kSource / "Data/Sandy.jpz",
                                         kSource / "fuzz/corpus/fuzz_jpz/sandy-zipped.jpz"};
    const struct {
        const char* soname;
        const char* refusal;
        std::vector<bool> opens;
    } cases[] = {
        {"libzip.so.4",
         "and libzip, which reads those, cannot be loaded (",
         {true, true, true, true, false}},
        {"libxml2.so.2",
         "and libxml2, which reads that, cannot be loaded (",
         {true, true, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soname);
        const std::vector<std::string> lines = ReadWithout(c.soname, files);
        ASSERT_EQ(lines.size(), files.size()) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].filename().string());
            if (c.opens[i]) {
                EXPECT_EQ(lines[i], "opened");
            } else {  // the loader's own words follow, naming the file
                EXPECT_TRUE(lines[i].find(c.refusal) != std::string::npos &&
                            lines[i].find(std::string(c.soname) + ": ") != std::string::npos)
                    << lines[i];
            }
        }
    }
}
