#include "results/run_results.h"

#include "platform/path.h"

namespace orv {
namespace {

// The name with every character that could lead a path out of its directory, or make it
// hidden, replaced by '_'.
std::string usableFileName(std::string name) {
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
    }
    if (!name.empty() && name[0] == '.') name[0] = '_';
    return name;
}

}  // namespace

std::string RunResults::sessionFileName(const SessionRecord& session) {
    std::string name = usableFileName(session.sessionName);
    if (name.empty()) {
        // The session directory's own name: the last part of its path.
        std::string dir = session.sessionPath;
        while (!dir.empty() && dir.back() == platform::kPathSeparator) dir.pop_back();
        name = usableFileName(dir.substr(dir.find_last_of(platform::kPathSeparator) + 1));
        if (name.empty()) name.assign(1, '_');
    }
    if (name != session.sessionName) {
        out.print("ERR: Session name of %s cannot be used as a file name - using \"%s\"\r\n",
                  session.sessionPath.c_str(), name.c_str());
    }
    if (taken_.contains(name)) {
        std::string numbered;
        for (unsigned n = 2; numbered.empty() || taken_.contains(numbered); ++n) {
            numbered.assign(name).append(1, '_').append(std::to_string(n));
        }
        out.print(
            "ERR: Session name \"%s\" already used in this run - results of %s named "
            "\"%s\"\r\n",
            name.c_str(), session.sessionPath.c_str(), numbered.c_str());
        name = std::move(numbered);
    }
    taken_.insert(name);
    record.beginSession(name, session);
    return name;
}

}  // namespace orv
