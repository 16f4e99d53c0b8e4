// A small JSON reader for the tests of report.json: objects, arrays, strings (with the
// escapes the writer uses), numbers, true, false, null. Throws on malformed text.
#pragma once

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace report_test {

// One parsed value: `type` says which field is filled, and a number is kept only as its text in
// `raw`, never converted.
struct Json {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool b = false;
    std::string str, raw;  // raw: a number's text as written
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // Throws both when the value is not an object and when the key is absent, so a test fails
    // instead of reading an empty value.
    const Json& operator[](const std::string& key) const {
        const auto it = members.find(key);
        if (type != Object || it == members.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }
    // Indexing past the end throws std::out_of_range from vector::at.
    const Json& operator[](std::size_t i) const { return items.at(i); }
    bool isNull() const { return type == Null; }
};

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}
    Json parse() {
        Json v = value();
        // The comma operator skips trailing whitespace first, so anything left after the value is
        // an error.
        if (skip(), i_ != s_.size()) fail();
        return v;
    }

private:
    [[noreturn]] void fail() { throw std::runtime_error("bad JSON at " + std::to_string(i_)); }
    void skip() {
        while (i_ < s_.size() && std::string(" \n\r\t").find(s_[i_]) != std::string::npos) ++i_;
    }
    // Whitespace is skipped before the test, and the character is consumed only when it matches.
    bool eat(char c) { return skip(), i_ < s_.size() && s_[i_] == c ? (++i_, true) : false; }
    void expect(char c) {
        if (!eat(c)) fail();
    }
    // Does not skip whitespace; value() calls eat() first, which already did. The added length is
    // nonzero, so a match returns true.
    bool word(const std::string& w) { return s_.compare(i_, w.size(), w) == 0 && (i_ += w.size()); }
    std::string string() {
        expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\' && s_.at(i_ + 1) == 'u') {
                out += static_cast<char>(std::strtol(s_.substr(i_ + 2, 4).c_str(), nullptr, 16));
                i_ += 6;
            } else {
                out += s_[i_] == '\\' ? s_.at(++i_) : s_[i_];
                ++i_;
            }
        }
        expect('"');
        return out;
    }
    Json value() {
        Json v;
        if (eat('{')) {
            v.type = Json::Object;
            if (eat('}')) return v;
            do {
                std::string k = string();
                expect(':');
                v.members[k] = value();
            } while (eat(','));
            expect('}');
        } else if (eat('[')) {
            v.type = Json::Array;
            if (eat(']')) return v;
            do v.items.push_back(value());
            while (eat(','));
            expect(']');
        } else if (i_ < s_.size() && s_[i_] == '"') {
            v.type = Json::String;
            v.str = string();
        } else if (word("true") || word("false")) {
            v.type = Json::Bool;
            // The character two back is 'u' after "true" and 's' after "false".
            v.b = s_[i_ - 2] == 'u';
        } else if (!word("null")) {
            const char* start = s_.c_str() + i_;
            char* end = nullptr;
            std::strtod(start, &end);
            if (end == start) fail();
            v.type = Json::Number;
            v.raw.assign(start, static_cast<std::size_t>(end - start));
            i_ += v.raw.size();
        }
        return v;
    }
    // A reference, so the text must outlive the parser; parseJson's argument does for the whole
    // call.
    const std::string& s_;
    std::size_t i_ = 0;
};

inline Json parseJson(const std::string& text) { return JsonParser(text).parse(); }

}  // namespace report_test
