/*
 * Carries HTTP requests from the main thread to a worker thread that runs them through libcurl,
 * and brings the outcome back through the main-thread queue. enqueue() files the callbacks in a
 * Table under a new id, then hands the worker a job; the worker turns jobs into Transfers, drives
 * them and posts completions. A callback is looked up, taken out and run only when its completion
 * is drained, so an entry missing from the Table means the request was cancelled. The threads
 * share the job and cancel lists and the stop flag, under a mutex; the Table's contents stay with
 * the main thread.
 */
#include "platform/net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/log.hpp"
#include "platform/core/main_queue.hpp"

namespace platform {

namespace {

// Query strings and user-info can carry tokens; log lines only ever show scheme, host and path.
std::string redactUrl(const std::string& url) {
    // The query goes first, so a '/' or '@' inside it cannot mislead the searches below. For
    // example "u:p@h/a?k=1" becomes "u:p@h/a", the path starts at 5, the '@' is at 3, and erasing
    // 4 characters from 0 leaves "h/a".
    std::string out = url.substr(0, url.find_first_of("?#"));
    const auto scheme = out.find("://");
    const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto pathStart = out.find('/', hostStart);
    const auto at = out.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    return out;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool validMethod(const std::string& method) {
    return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string trim(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            Log::error("http: libcurl could not be initialised; every request will fail");
    });
}


} // namespace

std::string HttpResponse::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsNoCase(key, name)) return value;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Main-thread side. Completions look their callback up here when they are drained, so a cancel
// (which erases the entry, also on the main thread) can never race with a delivery.

struct HttpClient::Pending {
    Callback onResponse;
    ImageCallback onImage;
    bool wantsImage = false;
};

struct HttpClient::Table {
    std::unordered_map<RequestId, Pending> pending;
};

// ---------------------------------------------------------------------------------------------
// Transfer side: one thread running libcurl's multi loop.

class HttpClient::Worker {
public:
    struct Job {
        RequestId id = 0;
        HttpRequest request;
        bool decodeImage = false;
    };

    Worker(MainThreadQueue& queue, const HttpClientOptions& options, std::weak_ptr<Table> table)
        : queue_(queue), options_(options), table_(std::move(table)) {
        initCurlOnce();
        multi_ = curl_multi_init();
        if (!multi_) {
            Log::error("http: could not create a transfer handle; every request will fail");
            return;
        }
        // curl sizes its connection cache from the handles currently added, and we remove each
        // handle when it finishes, so a burst would otherwise close most of its connections
        // and pay for new ones (and new TLS handshakes) on the next burst.
        if (options_.keepConnections > 0)
            curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, long(options_.keepConnections));
        thread_ = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            // stop_ is set under the lock run() reads it with; the wakeup then ends a poll that
            // could otherwise sleep for up to a second. The multi handle is freed only after the
            // join, because the worker uses it until run() returns.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        if (multi_) curl_multi_wakeup(multi_);
        if (thread_.joinable()) thread_.join();
        if (multi_) curl_multi_cleanup(multi_);
    }

    void submit(Job job) {
        if (!multi_) {
            HttpResponse response;
            response.isNetworkError = true;
            response.error = "HTTP client is not available";
            deliver(job.id, std::move(response), std::nullopt);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(job));
        }
        // curl_multi_wakeup may be called from another thread while the worker uses the handle,
        // unlike the other multi functions. If the worker is not polling yet, its next poll
        // returns at once, so a job added between its swap and its poll does not wait.
        curl_multi_wakeup(multi_);
    }

    void cancel(RequestId id) {
        if (!multi_) return;
        {
            std::lock_guard lock(mutex_);
            cancels_.push_back(id);
        }
        curl_multi_wakeup(multi_);
    }

private:
    // One request in progress. It lives behind a unique_ptr because curl keeps raw pointers to it,
    // to its error buffer and to the request body, so it must stay at one address until release()
    // has run.
    struct Transfer {
        RequestId id = 0;
        HttpRequest request; // owns the body curl sends from
        bool decodeImage = false;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        std::string body;
        HttpHeaders headers;
        std::size_t limit = 0;
        bool overLimit = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    // Receives the body in pieces, after curl has undone any content encoding, so the limit
    // applies to the decoded size. With a limit of 100 and 90 bytes held, 10 more are accepted and
    // 11 are refused.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->body.size() + n > t->limit) {
            t->overLimit = true;
            return 0; // makes curl stop with a write error
        }
        t->body.append(data, n);
        return n;
    }

    // Called once per complete header line. "Content-Type: text/html" plus CR LF is split at the
    // first colon and stored as "Content-Type" and "text/html"; the blank line ending the headers
    // has no colon and is skipped. Returning anything but n would make curl abort the transfer.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string line(data, n);
        // Each status line starts a new response (redirects, 100 Continue): keep only the last.
        if (line.rfind("HTTP/", 0) == 0) {
            t->headers.clear();
            return n;
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos && colon > 0)
            t->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        return n;
    }

    // The worker's loop: take over new jobs and cancels, advance the transfers, finish those that
    // are done, then sleep until there is activity, a wakeup or the timeout. The active map is
    // local to this thread and needs no lock.
    void run() {
        std::unordered_map<RequestId, std::unique_ptr<Transfer>> active;
        for (;;) {
            std::vector<Job> jobs;
            std::vector<RequestId> cancels;
            {
                // Swapping empties the shared lists in one short step, so the main thread is not
                // held up while transfers are set up. When stop_ is seen, jobs still in incoming_
                // are dropped without starting.
                std::lock_guard lock(mutex_);
                if (stop_) break;
                jobs.swap(incoming_);
                cancels.swap(cancels_);
            }
            for (auto& job : jobs) {
                const RequestId id = job.id;
                if (auto transfer = start(std::move(job))) active.emplace(id, std::move(transfer));
            }
            // After starting: a cancel can arrive in the same batch as its request.
            for (RequestId id : cancels) {
                // An id may be missing because its transfer already finished or never started;
                // such a cancel is ignored.
                if (auto it = active.find(id); it != active.end()) {
                    release(*it->second);
                    active.erase(it);
                }
            }

            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                if (!t) continue;
                // The id is copied and msg read before release(): removing the handle invalidates
                // msg, and erasing the entry destroys t.
                const RequestId id = t->id;
                finish(*t, msg->data.result);
                release(*t);
                active.erase(id);
            }
            // curl shortens the wait itself when one of its own timers is due sooner.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // Reached only on shutdown. No completions are posted for these transfers, but curl must
        // let go of them before the multi handle is cleaned up.
        for (auto& [id, transfer] : active) release(*transfer);
    }

    // Builds a curl handle from a job and adds it to the multi handle. Returns null when that
    // fails, after posting the failure, so the caller has nothing to track or release.
    std::unique_ptr<Transfer> start(Job job) {
        auto t = std::make_unique<Transfer>();
        t->id = job.id;
        t->request = std::move(job.request);
        t->decodeImage = job.decodeImage;
        t->limit = options_.maxResponseBytes;
        const HttpRequest& req = t->request;

        if (!validMethod(req.method)) {
            Log::error(cat("http: refusing request with method \"", req.method, "\""));
            fail(*t, "invalid HTTP method");
            return nullptr;
        }
        t->easy = curl_easy_init();
        if (!t->easy) {
            fail(*t, "could not create a transfer");
            return nullptr;
        }
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        // Keeps curl from using signals for its timeouts, which is not safe in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // every encoding this libcurl decodes
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        if (req.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(req.timeoutMs));
        if (options_.connectTimeoutMs > 0)
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeoutMs));
        if (!options_.userAgent.empty())
            curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());

        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, options_.verifyTls ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, options_.verifyTls ? 2L : 0L);
        if (!options_.caFile.empty()) {
            // CAINFO alone would replace the system bundle; the hashed system directory keeps
            // the public roots trusted beside the extra certificate.
            curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
            if (!systemCaPathKnown_) {
                char* path = nullptr;
                if (curl_easy_getinfo(e, CURLINFO_CAPATH, &path) == CURLE_OK && path)
                    systemCaPath_ = path;
                systemCaPathKnown_ = true;
            }
            if (!systemCaPath_.empty()) curl_easy_setopt(e, CURLOPT_CAPATH, systemCaPath_.c_str());
        }

        // A line break would let one entry turn into several header lines, and a colon in the name
        // would shift where the value starts. Only the bad entry is dropped; the request still
        // goes out.
        for (const auto& [name, value] : req.headers) {
            if (name.empty() || hasLineBreak(name) || hasLineBreak(value) ||
                name.find(':') != std::string::npos) {
                Log::warning(cat("http: dropped malformed request header \"",
                                 hasLineBreak(name) ? std::string("?") : name, "\""));
                continue;
            }
            // "Name;" is curl's way of sending a header with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            // The list keeps its own copy of the string, so line may go out of scope, but curl
            // does not copy the list: it must live until release().
            t->headerList = curl_slist_append(t->headerList, line.c_str());
        }

        if (req.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (req.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            // POST takes its verb from CURLOPT_POSTFIELDS; other verbs need the override, which
            // replaces only the word sent. A PUT with a body is thus a POST transfer under another
            // name, and a DELETE without one is a GET transfer. A body on GET or HEAD is ignored.
            if (req.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
            if (req.method == "POST" || !req.body.empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
                // Waiting for "100 Continue" would add a round trip (or a one-second stall).
                t->headerList = curl_slist_append(t->headerList, "Expect:");
            }
        }
        if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        // On failure the handle was not added, so this path cleans up itself instead of calling
        // release(), which would first remove it from the multi handle.
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            fail(*t, "could not start the transfer");
            curl_easy_cleanup(e);
            t->easy = nullptr;
            curl_slist_free_all(t->headerList);
            t->headerList = nullptr;
            return nullptr;
        }
        return t;
    }

    // Detaches the handle before cleaning it up, and frees the header list last because the handle
    // refers to it. The pointers are cleared, so a second call does nothing.
    void release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi_, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    void fail(const Transfer& t, const std::string& reason) {
        HttpResponse response;
        response.isNetworkError = true;
        response.error = reason;
        deliver(t.id, std::move(response), std::nullopt);
    }

    void finish(Transfer& t, CURLcode result) {
        HttpResponse response;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response.status);
        curl_easy_getinfo(t.easy, CURLINFO_TOTAL_TIME, &response.seconds);
        const std::string where = cat(t.request.method, " ", redactUrl(t.request.url));
        if (result != CURLE_OK) {
            response.isNetworkError = true;
            // For an oversized body curl itself would report only a write error, so the reason is
            // given here. Otherwise the error buffer comes first, being more specific than the
            // generic text for the code.
            if (t.overLimit)
                response.error = cat("response larger than ", t.limit, " bytes");
            else
                response.error = t.errorBuffer[0] ? std::string(t.errorBuffer)
                                                  : std::string(curl_easy_strerror(result));
            // A half-received body is of no use to anyone.
            response.headers = std::move(t.headers);
            Log::warning(cat("http: ", where, " failed: ", response.error));
            deliver(t.id, std::move(response), std::nullopt);
            return;
        }
        response.text = std::move(t.body);
        response.headers = std::move(t.headers);
        if (response.status >= 400) {
            response.isHttpError = true;
            response.error = cat("HTTP status ", response.status);
            Log::warning(cat("http: ", where, " answered ", response.status));
        }
        std::optional<DecodedImage> image;
        // Decoding here keeps a large picture from costing the frame loop several milliseconds.
        if (t.decodeImage && response.ok()) image = decodeImage(response.text, redactUrl(t.request.url));
        deliver(t.id, std::move(response), std::move(image));
    }

    void deliver(RequestId id, HttpResponse response, std::optional<DecodedImage> image) {
        auto shared = std::make_shared<std::pair<HttpResponse, std::optional<DecodedImage>>>(
            std::move(response), std::move(image));
        queue_.post([table = table_, id, shared] {
            // Runs on the main thread. The locked pointer keeps the Table alive during the
            // callback, even if the callback destroys the client.
            auto live = table.lock();
            if (!live) return; // the client is gone
            auto it = live->pending.find(id);
            if (it == live->pending.end()) return; // cancelled
            // The entry leaves the Table before the callback runs, so the callback may send or
            // cancel requests, and inFlight() no longer counts this one.
            Pending pending = std::move(it->second);
            live->pending.erase(it);
            if (pending.wantsImage) {
                if (pending.onImage) pending.onImage(std::move(shared->second));
            } else if (pending.onResponse) {
                pending.onResponse(shared->first);
            }
        });
    }

    MainThreadQueue& queue_;
    const HttpClientOptions options_;
    const std::weak_ptr<Table> table_;
    CURLM* multi_ = nullptr;

    std::mutex mutex_;
    std::vector<Job> incoming_;
    std::vector<RequestId> cancels_;
    bool stop_ = false;

    // Worker-thread only.
    std::string systemCaPath_;
    bool systemCaPathKnown_ = false;

    std::thread thread_;
};

// ---------------------------------------------------------------------------------------------

HttpClient::HttpClient(MainThreadQueue& queue, HttpClientOptions options)
    : queue_(queue), table_(std::make_shared<Table>()) {
    if (!options.verifyTls)
        Log::warning("http: TLS certificate checks are OFF for this client; use only against "
                     "a test server");
    if (!options.caFile.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(options.caFile, ec))
            Log::warning(cat("http: extra CA file ", options.caFile,
                             " does not exist; TLS connections relying on it will fail"));
    }
    worker_ = std::make_unique<Worker>(queue_, options, table_);
}

HttpClient::~HttpClient() {
    worker_.reset(); // joins: nothing is posted after this line
    table_.reset();  // completions still queued find no table and do nothing
}

// Common path for plain and image requests. The callbacks are filed before the job is submitted,
// so a completion has an entry to find unless the request was cancelled. Ids count up from 1 and
// are not reused.
RequestId HttpClient::enqueue(HttpRequest request, bool decodeImage, Callback onResponse,
                              ImageCallback onImage) {
    const RequestId id = nextId_++;
    Pending pending;
    pending.onResponse = std::move(onResponse);
    pending.onImage = std::move(onImage);
    pending.wantsImage = decodeImage;
    table_->pending.emplace(id, std::move(pending));
    worker_->submit(Worker::Job{id, std::move(request), decodeImage});
    return id;
}

RequestId HttpClient::send(HttpRequest request, Callback callback) {
    return enqueue(std::move(request), false, std::move(callback), nullptr);
}

RequestId HttpClient::get(const std::string& url, const HttpHeaders& headers, Callback callback) {
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = headers;
    return send(std::move(request), std::move(callback));
}

RequestId HttpClient::post(const std::string& url, const HttpHeaders& headers,
                           const std::string& body, Callback callback) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = headers;
    request.body = body;
    return send(std::move(request), std::move(callback));
}

RequestId HttpClient::downloadImage(const std::string& url, ImageCallback callback) {
    HttpRequest request;
    request.url = url;
    return enqueue(std::move(request), true, nullptr, std::move(callback));
}

bool HttpClient::cancel(RequestId id) {
    // Erasing the entry is what guarantees the callback will not run; telling the worker only
    // stops the transfer early. An id that is unknown, already cancelled or already delivered
    // returns false, even from inside its own callback.
    if (table_->pending.erase(id) == 0) return false;
    worker_->cancel(id);
    return true;
}

std::size_t HttpClient::inFlight() const { return table_->pending.size(); }

} // namespace platform
