#pragma once
// The system clipboard as plain UTF-8 text. The desktop back end puts SDL's clipboard behind it;
// headless runs (and tests) get one that lives in memory, so copy and paste behave the same.
#include <string>
#include <utility>

namespace platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string text() const = 0;
    virtual void text(std::string utf8) = 0;
};

class MemoryClipboard : public Clipboard {
public:
    std::string text() const override { return text_; }
    void text(std::string utf8) override { text_ = std::move(utf8); }

private:
    std::string text_;
};

} // namespace platform
