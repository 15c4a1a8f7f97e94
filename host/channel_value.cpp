#include "channel_value.h"

#include <charconv>
#include <string>

namespace nurv::host {

namespace {

class ValueReader {
public:
    explicit ValueReader(std::string_view text) : text_(text) {}

    std::optional<Json> readWhole() {
        skipBlanks();
        if (at_ == text_.size()) return Json();
        std::optional<Json> value = readValue(0);
        skipBlanks();
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    static constexpr int kMaxDepth = 64;

    void skipBlanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool take(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    std::optional<Json> readValue(int depth) {
        if (depth > kMaxDepth || at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == 'n') return take("null") ? std::optional<Json>(Json()) : std::nullopt;
        if (c == 't') return take("true") ? std::optional<Json>(Json(true)) : std::nullopt;
        if (c == 'f') return take("false") ? std::optional<Json>(Json(false)) : std::nullopt;
        if (c == '"') {
            std::optional<std::string> text = readText();
            if (!text) return std::nullopt;
            return Json(std::move(*text));
        }
        if (c == '[') return readList(depth);
        if (c == '{') return readMap(depth);
        return readNumber();
    }

    std::optional<Json> readNumber() {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '.' ||
                                      text_[at_] == 'e' || text_[at_] == 'E' || text_[at_] == '+' || text_[at_] == '-'))
            ++at_;
        const std::string_view number = text_.substr(start, at_ - start);
        if (number.empty()) return std::nullopt;
        // Integers stay integers; any other number is read by the JSON library.
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), integer);
        if (error == std::errc() && end == number.data() + number.size()) return Json(integer);
        Json parsed = Json::parse(number, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_number()) return std::nullopt;
        return parsed;
    }

    static void appendCodeUnit(std::string& out, char32_t value) {
        // Written as UTF-8 bytes even for a lone surrogate, which the
        // receiving method then finds malformed.
        if (value < 0x80) {
            out += static_cast<char>(value);
        } else if (value < 0x800) {
            out += static_cast<char>(0xC0 | (value >> 6));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            out += static_cast<char>(0xE0 | (value >> 12));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (value >> 18));
            out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
    }

    std::optional<char32_t> readHex4() {
        if (at_ + 4 > text_.size()) return std::nullopt;
        char32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[at_++];
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                value |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                value |= static_cast<char32_t>(h - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }

    std::optional<std::string> readText() {
        ++at_;  // the opening quote
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char e = text_[at_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::optional<char32_t> unit = readHex4();
                    if (!unit) return std::nullopt;
                    char32_t value = *unit;
                    if (value >= 0xD800 && value <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
                        const std::size_t back = at_;
                        at_ += 2;
                        std::optional<char32_t> low = readHex4();
                        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                            value = 0x10000 + ((value - 0xD800) << 10) + (*low - 0xDC00);
                        } else {
                            at_ = back;
                        }
                    }
                    appendCodeUnit(out, value);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<Json> readList(int depth) {
        ++at_;
        Json list = Json::array();
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return list;
        }
        while (true) {
            skipBlanks();
            std::optional<Json> item = readValue(depth + 1);
            if (!item) return std::nullopt;
            list.push_back(std::move(*item));
            skipBlanks();
            if (at_ >= text_.size()) return std::nullopt;
            const char c = text_[at_++];
            if (c == ']') return list;
            if (c != ',') return std::nullopt;
        }
    }

    std::optional<Json> readMap(int depth) {
        ++at_;
        Json map = Json::object();
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return map;
        }
        while (true) {
            skipBlanks();
            if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
            std::optional<std::string> key = readText();
            if (!key) return std::nullopt;
            skipBlanks();
            if (at_ >= text_.size() || text_[at_++] != ':') return std::nullopt;
            skipBlanks();
            std::optional<Json> value = readValue(depth + 1);
            if (!value) return std::nullopt;
            // A key given twice counts once, as in the engine's map value.
            map[*key] = std::move(*value);
            skipBlanks();
            if (at_ >= text_.size()) return std::nullopt;
            const char c = text_[at_++];
            if (c == '}') return map;
            if (c != ',') return std::nullopt;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<Json> readChannelValue(std::string_view text) { return ValueReader(text).readWhole(); }

}  // namespace nurv::host
