// The libraries loaded when a puzzle first needs them, taken away for real: in a mount namespace
// of its own, an empty file is mounted over the library's file, and the reader runs there.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <filesystem>

#include "child_process.h"

using namespace plenwick::failure;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = PLENWICK_SOURCE_DIR;

// The file the dynamic loader finds for `soname`, links followed; empty when there is none.
fs::path LibraryFile(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
    std::error_code error;
    return fs::canonical(map->l_name, error);
}

// What the reader says of each file, one line each, with `soname` missing.
std::vector<std::string> ReadWithout(const char* soname, const std::vector<fs::path>& files) {
    const fs::path library = LibraryFile(soname);
    if (library.empty()) return {"no such library here"};
    const fs::path empty =
        fs::temp_directory_path() / ("plenwick-missing-" + std::to_string(getpid()));
    WriteFile(empty, "");
    TArgs args = InPrivateMounts();
    args.insert(args.end(), {"sh", "-c", "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
                             "sh", empty.string(), library.string(), PLENWICK_PUZZLE_READER});
    for (const fs::path& file : files) args.push_back(file.string());
    const TResult run = RunToEnd(args);
    fs::remove(empty);
    if (run.code != 0) return {"cannot run without it: " + run.err};
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(MissingLibrary, RefusesOnlyThePuzzlesThatNeedIt) {
    if (RunToEnd({"unshare", "--help"}).code != 0) GTEST_SKIP() << "no unshare here";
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
        if (lines.size() == 1 && lines[0].rfind("cannot run", 0) == 0 &&
            lines[0].find("mount") != std::string::npos)
            GTEST_SKIP() << "no private mounts here: " << lines[0];
        ASSERT_EQ(lines.size(), files.size()) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].filename().string());
            if (c.opens[i])
                EXPECT_EQ(lines[i], "opened");
            else  // the loader's own words follow, naming the file
                EXPECT_TRUE(lines[i].find(c.refusal) != std::string::npos &&
                            lines[i].find(std::string(c.soname) + ": ") != std::string::npos)
                    << lines[i];
        }
    }
}
