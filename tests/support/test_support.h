// Helpers shared by the tests: temporary directories, files, and runs of the tool.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_state.h"

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with everything in
// it when the object goes away.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const { return path_; }
    // path()/relative, with this platform's separators (as native() gives them).
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// `path` with every '/' turned into this platform's separator: a path as the tool prints it
// when it builds the path itself.
std::string native(std::string path);

// The error code the platform reports when `path` cannot be created as a result file (the
// number messages such as "Unable to open %s : %u" carry). Throws when it can be created.
unsigned resultFileError(const std::string& path);

// Makes a FIFO at `path`; false on a platform whose file system has none (the caller then
// leaves out the case that needs it).
bool makeFifo(const std::string& path);
// Makes a symbolic link at `link` to `target`; false where tests cannot make links.
bool makeSymlink(const std::string& target, const std::string& link);

// A file of `size` bytes that takes no disk space (its length set, nothing written).
void makeSparseFile(const std::string& path, unsigned long long size);

// Creates the parent directories as needed.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
void makeDirs(const std::string& path);
bool exists(const std::string& path);
// Names in a directory, sorted.
std::vector<std::string> listNames(const std::string& dir);

struct RunResult {
    int status = 0;
    std::string output;
};

// Runs the tool in this process with the given arguments (program name added), capturing
// everything it prints. Analysis workers run without the filter-error pause.
RunResult runTool(const std::vector<std::string>& args, int vectorStartupStatus = 0);
RunResult runTool(const std::vector<std::string>& args, const orv::RunEnvironment& environment);

// The progress messages of `percents`, in order: 12 bytes each, little-endian u32 code 0, u32
// length 12, f32 percent.
std::string progressBytes(const std::vector<float>& percents);

// A test that runs the tool over the sessions it writes under sessions().
class ToolTest : public ::testing::Test {
protected:
    std::string sessions() const { return dir_ / "sessions"; }
    std::string out() const { return dir_ / "out"; }
    // "-s sessions() -d output" (out() when empty) followed by the options.
    RunResult run(const std::vector<std::string>& options, const std::string& output = "",
                  const orv::RunEnvironment& environment = {}) const;

    TempDir dir_;
};

// Restores the current directory when it goes out of scope.
class CurrentDirGuard {
public:
    CurrentDirGuard();
    ~CurrentDirGuard();

private:
    std::string saved_;
};

}  // namespace testing_support
