/*
 * Parses one JSON text into a Json tree by recursive descent. Parser keeps the text and a read
 * index that each helper advances. value picks an object, array, string, literal or number from
 * the next character, and eat or skip pass white space first. parseJson runs value from depth 0
 * and then requires atEnd.
 */
#include "json_reader.h"

#include <cstdlib>

namespace orv_report {
namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    bool value(Json& v, int depth) {
        // Caps nesting at 64 levels, so deeply nested input fails instead of exhausting the stack.
        if (depth > 64) return false;
        if (eat('{')) {
            v.type = Json::Object;
            if (eat('}')) return true;
            do {
                std::string key;
                // operator[] creates the entry, so a repeated key parses again into the same
                // member instead of adding a second one.
                if (!string(key) || !eat(':') || !value(v.members[key], depth + 1)) return false;
            } while (eat(','));
            return eat('}');
        }
        if (eat('[')) {
            v.type = Json::Array;
            if (eat(']')) return true;
            do {
                if (!value(v.items.emplace_back(), depth + 1)) return false;
            } while (eat(','));
            return eat(']');
        }
        skip();
        if (i_ < s_.size() && s_[i_] == '"') {
            v.type = Json::String;
            return string(v.str);
        }
        if (word("true") || word("false")) {
            v.type = Json::Bool;
            // Both words end in 'e', but only "true" has 'u' before it, so "false" (ending "se")
            // gives false.
            v.b = s_[i_ - 1] == 'e' && s_[i_ - 2] == 'u';
            return true;
        }
        // null leaves v at its default type, Null.
        if (word("null")) return true;
        std::size_t end = i_;
        // Takes the longest run of number characters, and strtod must then use all of it, so
        // "1.2.3" stops at the second '.' and fails.
        while (end < s_.size() &&
               std::string_view("+-.0123456789eE").find(s_[end]) != std::string_view::npos)
            ++end;
        if (end == i_) return false;
        v.type = Json::Number;
        v.raw = s_.substr(i_, end - i_);
        char* stop = nullptr;
        v.number = std::strtod(v.raw.c_str(), &stop);
        i_ = end;
        return stop == v.raw.c_str() + v.raw.size();
    }
    bool atEnd() {
        skip();
        return i_ == s_.size();
    }

private:
    void skip() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    bool eat(char c) {
        skip();
        if (i_ >= s_.size() || s_[i_] != c) return false;
        ++i_;
        return true;
    }
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    // Code points below 0x100 become one raw byte rather than UTF-8. Larger ones take two or three
    // UTF-8 bytes, e.g. 0x3A9 gives 0xCE 0xA9.
    static void utf8(std::string& out, unsigned long c) {
        if (c < 0x100) {  // the byte itself (see the header)
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    bool string(std::string& out) {
        if (!eat('"')) return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] != '\\') {
                out += s_[i_++];
                continue;
            }
            // A backslash as the last character is an unterminated escape.
            if (++i_ >= s_.size()) return false;
            const char e = s_[i_++];
            if (e == 'u') {
                if (i_ + 4 > s_.size()) return false;
                const std::string hex(s_.substr(i_, 4));
                char* stop = nullptr;
                const unsigned long c = std::strtoul(hex.c_str(), &stop, 16);
                // All four characters must be hex digits.
                if (stop != hex.c_str() + 4) return false;
                utf8(out, c);
                i_ += 4;
            } else {
                // from and to line up by position: 'n' is at index 5 in both, giving '\n'.
                const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
                const std::size_t at = from.find(e);
                if (at == std::string_view::npos) return false;
                out += to[at];
            }
        }
        // Running out of text before a closing quote makes this eat fail.
        return eat('"');
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

const Json* Json::find(const std::string& key) const {
    const auto it = members.find(key);
    // Gives nullptr for a non-object even if members holds the key.
    return type == Object && it != members.end() ? &it->second : nullptr;
}

const Json& Json::operator[](const std::string& key) const {
    const Json* j = find(key);
    if (!j) throw std::out_of_range("no member " + key);
    return *j;
}

std::optional<Json> parseJson(std::string_view text) {
    Parser p(text);
    Json v;
    // atEnd rejects anything but white space after the first value, e.g. "1 2".
    if (!p.value(v, 0) || !p.atEnd()) return std::nullopt;
    return v;
}

}  // namespace orv_report
