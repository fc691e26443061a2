#pragma once
// The request and answer the reward server's handlers see, free of whichever HTTP library carries
// them: the transport fills a Request, the handlers fill a Response, the transport writes it.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reward_server::http {

// Header names compare without case, as HTTP wants.
inline bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
               return lower(x) == lower(y);
           });
}

// Headers in arrival order; a name may occur more than once.
class Headers {
public:
    void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

    std::size_t count(std::string_view name) const {
        return std::size_t(std::count_if(fields_.begin(), fields_.end(), [&](const auto& f) { return sameName(f.first, name); }));
    }
    bool has(std::string_view name) const { return count(name) > 0; }
    // The first value under that name, or "" when there is none.
    const std::string& value(std::string_view name) const {
        static const std::string kNone;
        for (const auto& f : fields_)
            if (sameName(f.first, name)) return f.second;
        return kNone;
    }
    void remove(std::string_view name) {
        std::erase_if(fields_, [&](const auto& f) { return sameName(f.first, name); });
    }
    const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }
    bool empty() const { return fields_.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
    std::string method;        // "GET", "POST", ...
    std::string path;          // decoded path, without the query
    std::string query;         // the raw text after '?', if any
    Headers headers;
    std::string body;
    std::string remoteAddress; // the peer's IP address as text

    const std::string& header(std::string_view name) const { return headers.value(name); }
    std::size_t headerCount(std::string_view name) const { return headers.count(name); }
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    Headers headers; // beyond Content-Type and Content-Length

    void set(int code, std::string text, std::string type) {
        status = code;
        body = std::move(text);
        contentType = std::move(type);
    }
};

} // namespace reward_server::http
