/*
 * Implements the shared test helpers: temporary directories, raw file input and output, and
 * in-process runs of the tool with its output captured by a platform::Console. runTool builds a
 * C-style argv and calls orv::runOrvCmd directly. ToolTest::run puts the session and output
 * directories from its TempDir in front of the options and then hands them to runTool.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "app/run_state.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/path.h"

namespace testing_support {

namespace fs = std::filesystem;

// A random name, retried until create_directory makes a new directory: no two tests running
// at once (ctest -j) can share one.
TempDir::TempDir() {
    const fs::path base = fs::temp_directory_path();
    std::mt19937_64 random{std::random_device{}()};
    // create_directory returns false when the name already exists, so a collision just draws
    // another name; after 100 failures the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("orv_test_" + std::to_string(random()));
        // Canonical as the tool resolves directories, so that paths the tool prints can be
        // compared with paths built from this one.
        if (fs::create_directory(candidate) &&
            platform::canonicalDirectory(candidate.make_preferred().string(), path_))
            return;
    }
    throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& relative) const {
    return native(path_ + "/" + relative);
}

std::string native(std::string path) {
    std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
    return path;
}

unsigned resultFileError(const std::string& path) {
    int error = 0;
    // A valid handle means the path could be created, so there is no error code to return.
    if (platform::createResultFile(path, &error).valid())
        throw std::runtime_error(path + " could be created");
    return static_cast<unsigned>(error);
}

void makeDirs(const std::string& path) { fs::create_directories(path); }

void writeFile(const std::string& path, const std::string& content) {
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    // Binary mode keeps the CR LF endings the builders write byte for byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> listNames(const std::string& dir) {
    std::vector<std::string> names;
    // Sorting makes the result independent of the order in which the file system returns entries.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

RunResult runTool(const std::vector<std::string>& args, int vectorStartupStatus) {
    orv::RunEnvironment environment;
    environment.vectorStartupStatus = vectorStartupStatus;
    return runTool(args, environment);
}

RunResult runTool(const std::vector<std::string>& args, const orv::RunEnvironment& environment) {
    std::vector<const char*> argv{"orv_cmd"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // The null entry ends argv like a real main's; the argc passed below counts the program name
    // but not this entry.
    argv.push_back(nullptr);
    RunResult r;
    platform::Console console(&r.output);
    orv::RunEnvironment env = environment;
    // The environment is copied so that the caller's copy stays unchanged while the pause is set
    // to zero.
    env.filterErrorPause = std::chrono::milliseconds(0);
    r.status = orv::runOrvCmd(static_cast<int>(argv.size() - 1), argv.data(), console, env);
    return r;
}

RunResult ToolTest::run(const std::vector<std::string>& options, const std::string& output,
                        const orv::RunEnvironment& environment) const {
    // -s and -d always come first, followed by the test's own options in the order given.
    std::vector<std::string> args{"-s", sessions(), "-d", output.empty() ? out() : output};
    args.insert(args.end(), options.begin(), options.end());
    return runTool(args, environment);
}

CurrentDirGuard::CurrentDirGuard() : saved_(fs::current_path().string()) {}
CurrentDirGuard::~CurrentDirGuard() {
    std::error_code ec;
    // A failure to restore is ignored so that the destructor cannot throw.
    fs::current_path(saved_, ec);
}

std::string progressBytes(const std::vector<float>& percents) {
    std::string out;
    for (const float percent : percents) {
        // Each message is 12 bytes: u32 code 0, u32 length 12, then the float, so {50, 100} gives
        // 24 bytes.
        const std::uint32_t head[2] = {0, 12};
        out.append(reinterpret_cast<const char*>(head), sizeof head);
        out.append(reinterpret_cast<const char*>(&percent), sizeof percent);
    }
    return out;
}

}  // namespace testing_support
