#pragma once
// A file of JSON lines appended in the background: append() only queues the finished line and a
// worker thread writes it (flushed line by line), so a slow disk never costs a frame. The outside
// services' records (analytics.jsonl, ads.jsonl) are written through it. Destruction writes
// whatever is still queued.
#include <memory>
#include <string>

namespace platform {

class JsonLinesFile {
public:
    // The directory is created when missing, on the worker.
    JsonLinesFile(std::string dir, std::string fileName);
    ~JsonLinesFile();
    JsonLinesFile(const JsonLinesFile&) = delete;
    JsonLinesFile& operator=(const JsonLinesFile&) = delete;

    // One line without its newline.
    void append(std::string line);
    // Waits until every line queued so far is written (or dropped). For tests and shutdown,
    // never for the frame loop.
    void flush();
    // True once the file could not be opened or written; later lines are dropped.
    bool failed() const;
    const std::string& path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
