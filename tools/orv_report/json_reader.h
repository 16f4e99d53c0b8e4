// A small JSON reader: objects, arrays, strings, numbers, true, false, null. It reads the
// run records orv_cmd leaves in its output directory (and, in the tests, report.json). A
// \u00XX escape below 0x100 gives that byte back, as the run record writes bytes outside
// ASCII that way.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv_report {

struct Json {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool b = false;
    double number = 0;
    std::string str, raw;  // raw: a number's text as written
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // The member, or nullptr (also when this is not an object).
    const Json* find(const std::string& key) const;
    // The member; throws std::out_of_range when there is none.
    const Json& operator[](const std::string& key) const;
    const Json& operator[](std::size_t i) const { return items.at(i); }
    bool isNull() const { return type == Null; }
};

// nullopt for text that is not one JSON value (trailing white space allowed).
std::optional<Json> parseJson(std::string_view text);

}  // namespace orv_report
