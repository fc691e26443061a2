/*
 * Serves the operators' web console: sign-in, lists of withdrawals, devices and anomalies, an
 * audit trail, and the forms that close withdrawals or change a device's status. A request goes
 * through Console::handle into Impl::handle, which sets the headers, serves the style and icon,
 * handles sign-in, then demands a live session and, for a POST, its CSRF token before it picks a
 * page or action. Pages read from the ConsoleStore and build HTML as strings; actions change data
 * through the RewardStore, write an audit entry and redirect to a page that shows a notice. What
 * belongs to one request travels in a Context, while the dashboard figures are shared between
 * requests behind a mutex. start() must bind before it runs the server thread, and stop() must end
 * the server before it joins that thread.
 */
#include "server/console.hpp"

#include <charconv>
#include <chrono>
#include <mutex>

#include "platform/core/log.hpp"
#include "server/cli.hpp"
#include "server/console_html.hpp"
#include "server/console_store.hpp"
#include "server/http_server.hpp"
#include "server/log_text.hpp"
#include "server/reward_store.hpp"

namespace reward_server {

using platform::cat;
using platform::Log;
using namespace console;

namespace {

// The two cookies have separate lives. The session cookie covers the whole site for as long as a
// session may last; the login cookie covers only /login, for ten minutes, and is removed once the
// operator has signed in.
constexpr const char* kSessionCookie = "orchard_console";
constexpr const char* kLoginCookie = "orchard_console_login";
// Also the test for a further page: a list that comes back with exactly this many rows gets an
// Older link. When the last page happens to be full, that link leads to an empty list.
constexpr std::size_t kPageSize = 50;
// Counted in bytes, for both withdrawal and device notes. A longer note is refused with the
// bad-request notice rather than cut, so the audit trail does not hold half a reason.
constexpr std::size_t kNoteLimit = 500;

// Declared here and defined at the end, so the long stylesheet does not stand in front of the
// code. Both unnamed namespaces are one namespace within this translation unit. The array has no
// size yet at this point, so it can be used as a pointer but not with sizeof.
extern const char kStyle[];
const char kIcon[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\"><circle cx=\"16\" cy=\"18\" "
                     "r=\"12\" fill=\"#2f6f4f\"/><path d=\"M16 6c2-4 6-5 9-4-1 4-4 6-9 6z\" fill=\"#6ca98a\"/></svg>";

// Accepts only a whole positive decimal number and answers 0 for anything else: "12" gives 12,
// while "", "12a", "-3", " 12" and a number too big for 64 bits give 0. Callers rely on 0 meaning
// no id, or, for paging, the newest page.
std::int64_t parseId(const std::string& text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && v > 0 ? v : 0;
}

// A missing field and an empty one both come back as an empty string, so callers need only one
// test. Looking up with find leaves the map as it was, which operator[] would not.
std::string field(const std::map<std::string, std::string>& fields, const char* name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// The match is exact, and every other country, an unknown or empty one included, is shown in
// dollars. It chooses a symbol only; no amount is converted.
std::string currency(const std::string& country) { return country == "China" ? "¥" : "$"; }

std::string statusBadge(UserStatus s) {
    return std::string("<span class=\"badge status-") + statusName(s) + "\">" + statusName(s) + "</span>";
}

// Only the visible label of an open withdrawal changes to "pending". The class still comes from
// stateName, because the stylesheet's state- rules select on it.
std::string stateBadge(WithdrawalState s) {
    const char* label = s == WithdrawalState::Open ? "pending" : stateName(s);
    return std::string("<span class=\"badge state-") + stateName(s) + "\">" + label + "</span>";
}

// The id is encoded twice over for two places: urlEncode for the query string, where & or # would
// end the value, and escape for the text between the tags. Swapping them would break the link or
// the page.
std::string deviceLink(const std::string& id) {
    return "<a class=\"mono\" href=\"/device?id=" + urlEncode(id) + "\">" + escape(id) + "</a>";
}

// Messages a redirect may ask for: chosen from this table, never text from the request.
const char* notice(const std::string& key) {
    // The keys are what the actions put after "notice=" in their redirects, so a new outcome needs
    // an entry here or the operator sees no message. A key that reports a problem must also be
    // listed in noticeBox, which decides the colour.
    static const std::pair<const char*, const char*> kNotices[] = {
        {"paid", "The withdrawal is marked paid."},
        {"rejected", "The withdrawal is rejected."},
        {"not-open", "That withdrawal is no longer pending: nothing was changed."},
        {"flagged", "The device is flagged: its next call gets the warning screen."},
        {"blocked", "The device is blocked."},
        {"unflagged", "The device is back to normal service."},
        {"failed", "The change could not be stored. Nothing was changed; try again."},
        {"bad-request", "That change was not understood. Nothing was changed."},
    };
    for (const auto& [k, text] : kNotices)
        if (key == k) return text;
    // An unknown or missing key shows no box at all, so a made-up address cannot put words on the
    // page.
    return nullptr;
}

} // namespace

std::string consoleAddressProblem(const std::string& host, bool tls) {
    if (tls || isLoopbackHost(host)) return {};
    return cat("the console would send operators' passwords and sessions in the clear on ", host,
               ": serve it over HTTPS, or on a loopback address");
}

// Being nested in Console, it may use the private options_ and store_ through the reference. One
// Impl serves all requests, so whatever belongs to a single request must go in Context and not in
// a member here; the dashboard cache is the exception and has its own mutex.
struct Console::Impl {
    Impl(Console& c, RewardStore& r) : console(c), rewards(r) {}

    Console& console;
    RewardStore& rewards;

    // Lives for one call of handle() and holds references to that call's request and response, so
    // it must not be kept. Query and form stay separate maps: actions read only the form, which
    // means that values in a link's address cannot stand in for posted ones.
    struct Context {
        const http::Request& request;
        http::Response& response;
        std::map<std::string, std::string> query;
        std::map<std::string, std::string> form;
        // The hash of the session cookie, not the cookie itself. It is the key of the session's
        // row, which signedIn() and logout() use to touch or delete it.
        std::string sessionHash;
        SessionRow session;
    };

    // Seconds since the Unix epoch, from the clock in the options if one is set. Sessions,
    // lockout, audit entries and the dashboard cache all read time here, so a substituted clock
    // moves them together.
    std::int64_t now() const {
        if (console.options_.clock) return console.options_.clock();
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // An empty value with a maxAge of 0 makes the browser drop the cookie, but only if the path is
    // the one it was set with; that is why the login cookie names /login both times. Secure is
    // added only under TLS, since a browser may not send such a cookie back over plain HTTP on a
    // loopback address. The name and value go in as they are and must not contain a semicolon.
    std::string cookie(const char* name, const std::string& value, std::int64_t maxAge, const char* path = "/") const {
        std::string c = cat(name, "=", value, "; Path=", path, "; HttpOnly; SameSite=Strict; Max-Age=", maxAge);
        if (console.options_.tls) c += "; Secure";
        return c;
    }

    // Status 303 makes the browser fetch the target with GET, so reloading the page after an
    // action does not post the form again.
    static void redirect(http::Response& res, const std::string& to) {
        res.set(303, "", "text/plain; charset=utf-8");
        res.headers.add("Location", to);
    }

    // Logs the refusal and answers with a small page. The method, path and address come from the
    // client and pass through logSafe before they reach the log. It calls page() and not html(),
    // because there may be no session to take a name and CSRF token from.
    void refuse(Context& c, int status, const char* why) {
        Log::warning(cat("console: refused ", logSafe(c.request.method), " ", logSafe(c.request.path), " from ",
                         logSafe(c.request.remoteAddress), ": ", why));
        c.response.set(status, page("Refused", "", cat("<section class=\"panel\"><h1>Not allowed</h1><p>", escape(why),
                                                        ". Nothing was changed.</p><p><a href=\"/\">Back to the console</a>"
                                                        "</p></section>")),
                       "text/html; charset=utf-8");
    }

    // The order of the checks is the access rule: what stands above signedIn() is open to
    // everyone, what stands below needs a session, and the POST branch also needs the CSRF token.
    // A new page or action belongs below the check that it requires.
    void handle(const http::Request& req, http::Response& res) {
        // Nothing may load except styles and images from this server. Scripts, inline style
        // attributes and inline style elements are blocked by the browser, so markup added to a
        // page has to work with classes from /console.css and plain forms.
        res.headers.add("Content-Security-Policy", "default-src 'none'; style-src 'self'; img-src 'self'; "
                                                   "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
        res.headers.add("X-Content-Type-Options", "nosniff");
        res.headers.add("Referrer-Policy", "no-referrer");
        res.headers.add("X-Frame-Options", "DENY");
        // The default for every answer, since pages show account data and tokens. The style and
        // icon remove it before they set a lifetime of their own; adding a second value beside it
        // would leave the two in conflict.
        res.headers.add("Cache-Control", "no-store");
        Context c{req, res, formFields(req.query), {}, {}, {}};
        const bool post = req.method == "POST";
        // HEAD passes this test and is then treated like GET. Any other method ends here, before a
        // body is parsed or a session looked up.
        if (!post && req.method != "GET" && req.method != "HEAD") {
            res.set(405, "method not allowed\n", "text/plain; charset=utf-8");
            res.headers.add("Allow", "GET, POST");
            return;
        }
        if (post) c.form = formFields(req.body);
        if (req.path == "/console.css") {
            res.headers.remove("Cache-Control");
            res.headers.add("Cache-Control", "max-age=300");
            res.set(200, kStyle, "text/css; charset=utf-8");
            return;
        }
        if (req.path == "/favicon.svg" || req.path == "/favicon.ico") {
            res.headers.remove("Cache-Control");
            res.headers.add("Cache-Control", "max-age=86400");
            res.set(200, kIcon, "image/svg+xml");
            return;
        }
        // Must come before the session check: signedIn() fails for a visitor who has yet to sign
        // in, and the redirect to /login would then lead back to itself. The stylesheet and icon
        // stand above it for the same visitor.
        if (req.path == "/login") return post ? login(c) : loginPage(c, nullptr);
        // A page view without a session is sent to the sign-in form. A POST is refused instead,
        // because the redirect would drop the submitted change and the operator could take it for
        // done.
        if (!signedIn(c)) {
            if (post) return refuse(c, 403, "no valid session");
            return redirect(res, "/login");
        }
        if (post) {
            // One check for every action below it, sign-out included. The token is the one stored
            // with the session and put into each form by csrfField(), so a form on another site,
            // which cannot read it, is refused even if the cookie came along.
            if (!sameSecret(field(c.form, "csrf"), c.session.csrfToken)) return refuse(c, 403, "no valid CSRF token");
            if (req.path == "/logout") return logout(c);
            if (req.path == "/withdrawals/pay") return closeWithdrawal(c, WithdrawalState::Paid);
            if (req.path == "/withdrawals/reject") return closeWithdrawal(c, WithdrawalState::Rejected);
            if (req.path == "/devices/status") return setDeviceStatus(c);
            return refuse(c, 404, "no such action");
        }
        if (req.path == "/") return dashboard(c);
        if (req.path == "/withdrawals") return withdrawalsPage(c);
        if (req.path == "/withdrawal") return withdrawalPage(c);
        if (req.path == "/devices") return devicesPage(c);
        if (req.path == "/device") return devicePage(c);
        if (req.path == "/anomalies") return anomaliesPage(c);
        if (req.path == "/audit") return auditPage(c);
        html(c, 404, "Not found", "", "<section class=\"panel\"><h1>No such page</h1><p><a href=\"/\">Dashboard</a></p></section>");
    }

    // ---- sessions ----

    bool signedIn(Context& c) {
        // Turns the cookie into a session: the length is checked, the value hashed, the row
        // fetched by the hash, and its age tested. On success the row is copied into the context,
        // which the CSRF check, the page header and the audit entries then read.
        const auto jar = cookies(c.request.header("Cookie"));
        auto it = jar.find(kSessionCookie);
        // A session token is 64 characters, from randomToken(32), just as randomToken(16) gives
        // the 32 that loginPage() checks for. Another length cannot be a session and is dropped
        // without a hash or a query.
        if (it == jar.end() || it->second.size() != 64) return false;
        // The store knows sessions by this hash only, so a row read from it does not reveal a
        // value that could be sent as the cookie.
        c.sessionHash = sha256Hex(it->second);
        auto s = console.store_->session(c.sessionHash);
        if (!s) return false;
        const std::int64_t t = now();
        // Both ages count: the time since sign-in and the time since the last recorded use. A
        // session that is over is deleted when it is next presented; those that are not presented
        // again are left to the sweep in login().
        if (!console.options_.session.alive(s->createdAt, s->lastSeen, t)) {
            console.store_->deleteSession(c.sessionHash);
            return false;
        }
        // Renewed at most once a minute: a page view need not be a write.
        if (t - s->lastSeen >= 60) console.store_->touchSession(c.sessionHash, t);
        c.session = *s;
        return true;
    }

    void loginPage(Context& c, const char* problem, int status = 200, const std::string& name = {}) {
        // The form carries a token that must match a cookie of its own, so another site cannot
        // sign the operator's browser into an account of its choosing.
        // A login page opened again (another tab, a reload) keeps the token the browser holds.
        const auto jar = cookies(c.request.header("Cookie"));
        auto held = jar.find(kLoginCookie);
        // The cookie's value is put into the form below without escaping, so it is kept only if it
        // has the exact shape of a token: 32 characters, all of them lowercase hex. Anything else
        // is replaced by a new one.
        const bool reuse = held != jar.end() && held->second.size() == 32 &&
                           held->second.find_first_not_of("0123456789abcdef") == std::string::npos;
        const std::string token = reuse ? held->second : randomToken(16);
        // Sent again even when the token is kept, which starts its 600 seconds anew, so a form
        // opened in a second tab also extends the first.
        c.response.headers.add("Set-Cookie", cookie(kLoginCookie, token, 600, "/login"));
        std::string body = "<section class=\"login\"><h1>Orchard Run</h1><p class=\"muted\">Operator console</p>";
        // The problem text and the name typed last are both escaped. A failed attempt fills the
        // name in again, the password stays empty.
        if (problem) body += cat("<p class=\"notice error\" role=\"alert\">", escape(problem), "</p>");
        body += cat("<form method=\"post\" action=\"/login\"><input type=\"hidden\" name=\"login_token\" value=\"", token,
                    "\"><label>Name<input name=\"name\" autocomplete=\"username\" required autofocus "
                    "maxlength=\"64\" value=\"", escape(name), "\"></label><label>Password<input type=\"password\" name=\"password\" "
                    "autocomplete=\"current-password\" required></label><button class=\"primary\" type=\"submit\">"
                    "Sign in</button></form></section>");
        c.response.set(status, page("Sign in", "", body, false), "text/html; charset=utf-8");
    }

    // The steps run from cheap to costly: the login token, the lockout, the operator's row, the
    // password hash, and last the new session. Each failure shows the form again with its own
    // status: 403, 429, 503 or 401.
    void login(Context& c) {
        const auto jar = cookies(c.request.header("Cookie"));
        auto it = jar.find(kLoginCookie);
        const std::string token = field(c.form, "login_token");
        // The hidden field must equal the cookie. An empty token is refused on its own, because an
        // empty cookie and an empty field would otherwise be equal.
        if (it == jar.end() || token.empty() || !sameSecret(it->second, token)) {
            Log::warning(cat("console: refused a login from ", logSafe(c.request.remoteAddress), ": no valid login token"));
            return loginPage(c, "The sign-in form had expired. Please sign in again.", 403);
        }
        const std::string name = field(c.form, "name"), password = field(c.form, "password");
        const std::int64_t t = now();
        const auto& rule = console.options_.lockout;
        // Only a valid operator name is looked up or counted. Any other name gets 0 failures here,
        // skips the row lookup, and still ends at the same "Wrong name or password" after the same
        // hash. A negative count stands for a failed query and must not be read as "no failures".
        const std::int64_t failures = validOperatorName(name) ? console.store_->failuresSince(name, rule.since(t)) : 0;
        if (failures < 0) return loginPage(c, "The console cannot reach its database. Try again shortly.", 503);
        // Tested before the password, so during a lockout even the right password is refused and
        // the answer tells nothing about it. A refused attempt is not recorded as another failure.
        if (rule.locked(failures)) {
            Log::warning(cat("console: refused a login for ", logSafe(name), " from ", logSafe(c.request.remoteAddress),
                             ": locked after repeated failures"));
            return loginPage(c, "Too many failed sign-ins for this name. Wait a few minutes and try again.", 429, name);
        }
        bool failed = false;
        std::optional<OperatorRow> op;
        if (validOperatorName(name)) op = console.store_->findOperator(name, failed);
        if (failed) return loginPage(c, "The console cannot reach its database. Try again shortly.", 503);
        // An unknown name costs the same hash as a known one, so timing does not tell them apart.
        static const std::string kDummy = hashPassword("not a password");
        // The hash has to come first: with op.has_value() on the left, && would skip it for an
        // unknown name and answer faster. The second test is needed as well, since typing "not a
        // password" for an unknown name does match the dummy hash.
        const bool ok = verifyPassword(password, op ? op->passwordHash : kDummy) && op.has_value();
        if (!ok) {
            // Recorded under the name, with the address kept alongside; the count read above is by
            // name alone, whichever address the attempts came from.
            if (validOperatorName(name)) console.store_->recordFailure(name, c.request.remoteAddress, t);
            // Drops the failures of every name that have left the lockout window. They no longer
            // count for failuresSince(), so this only keeps the table small.
            console.store_->forgetFailuresBefore(rule.since(t));
            Log::warning(cat("console: failed login for ", logSafe(name), " from ", logSafe(c.request.remoteAddress)));
            return loginPage(c, "Wrong name or password.", 401, name);
        }
        // Two independent values: the first goes to the browser as the cookie, the second into the
        // forms. A page therefore shows the CSRF token without giving away the session.
        const std::string sessionToken = randomToken(32), csrf = randomToken(32);
        // An empty token means that none could be made, and it must not become a session. The row
        // gets the hash of the token, and the cookie is added only after the row exists. Creation
        // and last use both start at t.
        if (sessionToken.empty() || csrf.empty() ||
            !console.store_->createSession(sha256Hex(sessionToken), SessionRow{op->name, csrf, t, t}))
            return loginPage(c, "The console cannot reach its database. Try again shortly.", 503);
        // A successful sign-in clears earlier mistakes, so that a few typos today do not add up
        // with later ones to a lockout.
        console.store_->clearFailures(name);
        // Sweeps out sessions that began more than maxSeconds ago, such as those whose browser was
        // closed without signing out.
        console.store_->deleteSessionsBefore(t - console.options_.session.maxSeconds);
        Log::info(cat("console: ", logSafe(op->name), " signed in from ", logSafe(c.request.remoteAddress)));
        // The browser keeps the cookie for the longest time a session can last. Whether it still
        // works is decided by signedIn(), which also looks at the last use.
        c.response.headers.add("Set-Cookie", cookie(kSessionCookie, sessionToken, console.options_.session.maxSeconds));
        c.response.headers.add("Set-Cookie", cookie(kLoginCookie, "", 0, "/login"));
        redirect(c.response, "/");
    }

    // Deleting the stored row is what ends the session; the expired cookie only tidies the
    // browser. handle() has already checked the CSRF token, so another site cannot sign an
    // operator out.
    void logout(Context& c) {
        console.store_->deleteSession(c.sessionHash);
        c.response.headers.add("Set-Cookie", cookie(kSessionCookie, "", 0));
        redirect(c.response, "/login");
    }

    // ---- changes ----

    // Writes the audit entry for a change that was made; a failure to do so is an error in the
    // log, since the change itself already reached the players.
    void audit(Context& c, const std::string& action, const std::string& target, const std::string& note) {
        // The target text doubles as a lookup key: "withdrawal 12" or "device abc". The pages ask
        // auditTrail() for the same text and auditTable() turns the two prefixes into links, so a
        // change of wording here must be made in all of those places.
        AuditRow a{0, now(), c.session.operatorName, action, target, note, c.request.remoteAddress};
        if (!console.store_->audit(a))
            Log::error(cat("console: the audit entry for ", logSafe(c.session.operatorName), " ", action, " ",
                           logSafe(target), " could not be written"));
        // Logged whether or not the entry was stored, so the log still shows who did what. The
        // note is not part of this line.
        Log::info(cat("console: ", logSafe(c.session.operatorName), " ", action, " ", logSafe(target)));
    }

    // Serves both Pay and Reject; handle() picks the state by path. The change is tried first and
    // judged by the reward store, and only a change that was made is audited.
    void closeWithdrawal(Context& c, WithdrawalState state) {
        const std::int64_t id = parseId(field(c.form, "id"));
        std::string note = field(c.form, "note");
        // An id of 0 is parseId's answer to a missing or malformed number. The request is turned
        // away before either store is asked.
        if (id == 0 || note.size() > kNoteLimit) return redirect(c.response, "/withdrawals?notice=bad-request");
        // Ends in "?" or "&" so that the notice can simply be appended: "/withdrawals?notice=paid"
        // from the list, "/withdrawal?id=12&notice=paid" from the page of number 12. The "from"
        // field only chooses between these two and is not used as an address itself.
        const std::string back = field(c.form, "from") == "list" ? "/withdrawals?" : cat("/withdrawal?id=", id, "&");
        if (!rewards.closeWithdrawal(id, state, now())) {
            // Not open (paid or rejected already, perhaps by another operator) or a failure:
            // either way nothing changed.
            auto w = console.store_->withdrawal(id);
            // Only a row that was found and is closed gives "not-open". A row that is still open,
            // or that could not be read, gives "failed", which invites the operator to try again.
            return redirect(c.response, back + (w && w->state != WithdrawalState::Open ? "notice=not-open" : "notice=failed"));
        }
        audit(c, state == WithdrawalState::Paid ? "paid withdrawal" : "rejected withdrawal", cat("withdrawal ", id), note);
        redirect(c.response, back + (state == WithdrawalState::Paid ? "notice=paid" : "notice=rejected"));
    }

    void setDeviceStatus(Context& c) {
        const std::string device = field(c.form, "id"), to = field(c.form, "to"), note = field(c.form, "note");
        UserStatus status;
        // One word with two uses: it is the notice key in the redirect and the verb in the audit
        // entry, as in "notice=flagged" and "flagged device". Each branch below sets it together
        // with the status or returns, so neither is read unset.
        const char* done;
        if (to == "flag") status = UserStatus::Flagged, done = "flagged";
        else if (to == "block") status = UserStatus::Blocked, done = "blocked";
        else if (to == "unflag") status = UserStatus::Normal, done = "unflagged";
        else return redirect(c.response, "/devices?notice=bad-request");
        // The admin command's rule for a device id.
        if (device.empty() || device.size() > 128 || note.size() > kNoteLimit)
            return redirect(c.response, "/devices?notice=bad-request");
        // The device goes through urlEncode, so an id with & or # stays one value and cannot add
        // parameters to the address.
        const std::string back = "/device?id=" + urlEncode(device) + "&notice=";
        if (!rewards.setStatus(device, status, now())) return redirect(c.response, back + "failed");
        audit(c, cat(done, " device"), "device " + device, note);
        redirect(c.response, back + done);
    }

    // ---- pages ----

    std::string page(const std::string& title, const std::string& current, const std::string& body,
                     bool signedInPage = true, const std::string& csrf = {}) const {
        // Only the title is escaped here. The body goes in as markup, so callers must already have
        // escaped every value in it. The csrf argument is also markup: html() passes the whole
        // sign-out form, not a bare token.
        std::string out = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                          "content=\"width=device-width, initial-scale=1\"><title>" +
                          escape(title) + " · Orchard Run console</title><link rel=\"stylesheet\" href=\"/console.css\"><link rel=\"icon\" href=\"/favicon.svg\" type=\"image/svg+xml\">"
                                          "</head><body>";
        // Left out for the sign-in form, whose visitor could not open any of these links.
        if (signedInPage) {
            out += "<header class=\"top\"><a class=\"brand\" href=\"/\">Orchard Run <span>operator console</span></a><nav>";
            const std::pair<const char*, const char*> links[] = {{"/", "Dashboard"},
                                                                  {"/withdrawals", "Withdrawals"},
                                                                  {"/devices", "Devices"},
                                                                  {"/anomalies", "Anomalies"},
                                                                  {"/audit", "Audit trail"}};
            // A page is highlighted when it passes the same path as its link. Detail pages pass
            // their list's path, so /device lights up Devices; an empty string lights up none.
            for (const auto& [href, label] : links)
                out += cat("<a href=\"", href, "\"", current == href ? " class=\"current\" aria-current=\"page\"" : "", ">",
                           label, "</a>");
            out += "</nav>" + csrf + "</header>";
        }
        return out + "<main>" + body + "</main></body></html>";
    }

    // For signed-in pages only, since the header takes the operator's name and CSRF token from the
    // session. Signing out is a form and not a link, because handle() accepts /logout only as a
    // POST.
    void html(Context& c, int status, const std::string& title, const std::string& current, const std::string& body) {
        const std::string who =
            cat("<form class=\"who\" method=\"post\" action=\"/logout\"><span>", escape(c.session.operatorName),
                "</span>", csrfField(c), "<button type=\"submit\" class=\"link\">Sign out</button></form>");
        c.response.set(status, page(title, current, body, true, who), "text/html; charset=utf-8");
    }

    // Every form that posts to an action must contain this field, or handle() refuses it with 403.
    // The search forms use GET and do without it.
    static std::string csrfField(const Context& c) {
        return "<input type=\"hidden\" name=\"csrf\" value=\"" + escape(c.session.csrfToken) + "\">";
    }

    std::string noticeBox(const Context& c) const {
        const char* text = notice(field(c.query, "notice"));
        if (!text) return {};
        const std::string key = field(c.query, "notice");
        // These keys must match those in notice() that report a problem. One left out here would
        // still show its text, but in the colours of a success.
        const bool bad = key == "not-open" || key == "failed" || key == "bad-request";
        return cat("<p class=\"notice", bad ? " error" : "", "\" role=\"status\">", text, "</p>");
    }

    // One form with two targets: Pay uses the form's own action, and Reject overrides it with
    // formaction, so both send the same id and note. Enter in the note field presses the first
    // submit button, so the order of the two matters. A closed withdrawal gets no form.
    std::string withdrawalActions(const Context& c, const WithdrawalRow& w, bool fromList) const {
        if (w.state != WithdrawalState::Open) return {};
        return cat("<form class=\"actions\" method=\"post\" action=\"/withdrawals/pay\">", csrfField(c),
                   "<input type=\"hidden\" name=\"id\" value=\"", w.id, "\">",
                   fromList ? "<input type=\"hidden\" name=\"from\" value=\"list\">" : "",
                   "<input name=\"note\" maxlength=\"500\" placeholder=\"Note (payment reference, reason)\" "
                   "aria-label=\"Note for withdrawal ",
                   w.id, "\"><button class=\"pay\" type=\"submit\" name=\"do\" value=\"pay\">Pay</button>"
                         "<button class=\"reject\" type=\"submit\" formaction=\"/withdrawals/reject\">Reject</button></form>");
    }

    // Each button carries its own "to" value, and the browser sends only that of the button
    // pressed. The current status is not offered: a normal device gets Flag and Block, a flagged
    // one Block and Unflag, a blocked one Flag and Unflag.
    std::string statusActions(const Context& c, const std::string& device, UserStatus current) const {
        std::string out = cat("<form class=\"actions\" method=\"post\" action=\"/devices/status\">", csrfField(c),
                              "<input type=\"hidden\" name=\"id\" value=\"", escape(device), "\">"
                              "<input name=\"note\" maxlength=\"500\" placeholder=\"Reason\" aria-label=\"Reason\">");
        if (current != UserStatus::Flagged)
            out += "<button class=\"flag\" type=\"submit\" name=\"to\" value=\"flag\">Flag</button>";
        if (current != UserStatus::Blocked)
            out += "<button class=\"block\" type=\"submit\" name=\"to\" value=\"block\">Block</button>";
        if (current != UserStatus::Normal)
            out += "<button type=\"submit\" name=\"to\" value=\"unflag\">Unflag</button>";
        return out + "</form>";
    }

    // The per-day figures read every sync of the last 30 days: computed at most once a minute,
    // however often operators open the dashboard.
    std::mutex dashboardMutex;
    // The time of the last computation, in seconds. It belongs to the cache below and, like it,
    // may be touched only while dashboardMutex is held.
    std::int64_t dashboardAt = 0;
    std::vector<DayFigures> dashboardCache;

    std::vector<DayFigures> dashboardDays() {
        const std::int64_t t = now();
        // Held through the query as well, so two requests do not compute the figures at once. The
        // result is returned as a copy, which the caller can read after the lock is gone.
        std::lock_guard lock(dashboardMutex);
        // An empty cache is computed again on the next view, without waiting out the minute. The
        // last test is for a clock that was set back: without it the old figures would stay until
        // the clock had caught up.
        if (dashboardCache.empty() || t - dashboardAt >= 60 || t < dashboardAt) {
            // Whole days since the epoch, in UTC. For t = 1700000000 this is 19675, and the query
            // asks for days 19646 to 19675, which is thirty with both ends counted.
            const std::int64_t today = t / 86400;
            dashboardCache = console.store_->perDay(today - 29, today);
            dashboardAt = t;
        }
        return dashboardCache;
    }

    void dashboard(Context& c) {
        const auto days = dashboardDays();
        std::vector<ChartBar> syncs, active, cards, withdrawals;
        for (const auto& d : days) {
            // Skips five characters and keeps the next five: of a text that begins with 2024-03-07
            // this leaves 03-07, short enough for an axis.
            const std::string label = when(d.day * 86400).substr(5, 5);
            syncs.push_back({label, d.syncs});
            active.push_back({label, d.activeDevices});
            cards.push_back({label, d.cardsCredited});
            // The third value is the part of the bar that was paid; the chart draws it dark on top
            // of the total.
            withdrawals.push_back({label, d.withdrawals, d.paid});
        }
        const auto& last = days.back();
        std::string body = noticeBox(c) + "<h1>Dashboard</h1><div class=\"tiles\">";
        // Puts its arguments into the markup as they are, which suits the fixed texts used below.
        // A label or address taken from data would need escaping first.
        auto tile = [&](const std::string& label, std::int64_t value, const std::string& href) {
            body += cat("<a class=\"tile\" href=\"", href, "\"><span class=\"value\">", value, "</span><span class=\"label\">",
                        label, "</span></a>");
        };
        // The pending count and the anomaly count are read on each view, while the figures for
        // today come from the cache and may be up to a minute old.
        tile("pending withdrawals", console.store_->pendingCount(), "/withdrawals?state=open");
        tile("syncs today (UTC)", last.syncs, "/devices");
        tile("active devices today", last.activeDevices, "/devices");
        tile("anomalies found by the fraud guard", console.store_->anomalyCount(), "/anomalies");
        body += "</div><div class=\"charts\">";
        body += "<figure class=\"panel\">" + barChart("Syncs per day", syncs) + "</figure>";
        body += "<figure class=\"panel\">" + barChart("Active devices per day", active) + "</figure>";
        body += "<figure class=\"panel\">" + barChart("Cards credited per day", cards) + "</figure>";
        body += "<figure class=\"panel\">" + barChart("Withdrawals per day (dark: paid)", withdrawals, "paid") +
                "</figure></div><p class=\"muted\">Last 30 days, by UTC date; the charts are at most a minute old.</p>";
        html(c, 200, "Dashboard", "/", body);
    }

    void withdrawalsPage(Context& c) {
        // No state, or an empty one, means the pending list, which is also where the actions
        // return to. After the checks below the text can only be one of four words.
        const std::string stateText = field(c.query, "state").empty() ? "open" : field(c.query, "state");
        WithdrawalQuery q;
        if (stateText == "open") q.state = WithdrawalState::Open;
        else if (stateText == "paid") q.state = WithdrawalState::Paid;
        else if (stateText == "rejected") q.state = WithdrawalState::Rejected;
        else if (stateText != "all") return html(c, 400, "Withdrawals", "/withdrawals", "<p>Unknown state.</p>");
        q.search = field(c.query, "q");
        if (q.search.size() > 256) q.search.resize(256);
        // Paging goes by id and not by offset: the next page begins below the last row shown, so
        // withdrawals that arrive in the meantime do not shift rows from one page to another. A
        // missing or malformed value gives 0, the newest page.
        q.beforeId = parseId(field(c.query, "before"));
        q.limit = kPageSize;
        const auto rows = console.store_->withdrawals(q);
        // Only the pending count: it comes from the index of states, where counting the paid
        // would read nearly every row on each view.
        const std::int64_t pending = console.store_->pendingCount();

        std::string body = noticeBox(c) + "<h1>Withdrawals</h1><div class=\"toolbar\"><nav class=\"tabs\">";
        // The keys are the same four words that the state parameter accepts, and the comparison
        // with stateText marks the tab in use. Each tab keeps the search but starts again from the
        // newest row.
        const std::pair<const char*, const char*> tabs[] = {
            {"open", "Pending"}, {"paid", "Paid"}, {"rejected", "Rejected"}, {"all", "All"}};
        for (const auto& [key, label] : tabs)
            body += cat("<a href=\"/withdrawals?state=", key, q.search.empty() ? "" : "&amp;q=" + escape(urlEncode(q.search)),
                        "\"", stateText == key ? " class=\"current\"" : "", ">", label,
                        std::string_view(key) == "open" ? cat(" <span class=\"count\">", pending, "</span>") : "",
                        "</a>");
        body += cat("</nav><form class=\"search\" method=\"get\" action=\"/withdrawals\"><input type=\"hidden\" "
                    "name=\"state\" value=\"",
                    escape(stateText), "\"><input type=\"search\" name=\"q\" value=\"", escape(q.search),
                    "\" placeholder=\"Device id, e-mail, account or #\" aria-label=\"Search withdrawals\">"
                    "<button type=\"submit\">Search</button></form></div>");
        if (rows.empty()) {
            body += "<p class=\"empty\">No withdrawals here.</p>";
        } else {
            body += "<table class=\"grid\"><thead><tr><th>#</th><th>Requested (UTC)</th><th>Device</th><th>Pay to</th>"
                    "<th class=\"num\">Amount</th><th>State</th><th>Device history</th><th>Action / closed by</th></tr></thead><tbody>";
            for (const auto& v : rows) {
                const WithdrawalRow& w = v.withdrawal;
                std::vector<std::int64_t> balances;
                // Each balance is inserted at the front, which reverses the store's order for the
                // sparkline: 30, 20, 10 becomes 10, 20, 30. This is one query for each row, and
                // closedBy() adds another for a closed one, so the page size also limits the
                // number of queries.
                for (const auto& s : console.store_->recentSyncs(w.deviceId, 20)) balances.insert(balances.begin(), s.money);
                body += cat("<tr><td><a href=\"/withdrawal?id=", w.id, "\">", w.id, "</a></td><td>", when(w.at),
                            "</td><td>", deviceLink(w.deviceId), " ", statusBadge(v.status), "</td><td><div>",
                            escape(w.payAccount), "</div><div class=\"muted\">", escape(w.email), "</div></td>",
                            "<td class=\"num\">", currency(w.country), money(w.amount), "</td><td>", stateBadge(w.state),
                            w.closedAt ? "<div class=\"muted\">" + when(w.closedAt) + "</div>" : "", "</td>",
                            "<td class=\"history\">", sparkline(balances), "<div class=\"muted\">", v.syncs, " syncs, now ",
                            currency(w.country), money(v.balance), "</div>",
                            v.anomalies ? cat("<a class=\"badge anomaly\" href=\"/device?id=", urlEncode(w.deviceId),
                                              "#anomalies\">", v.anomalies, v.anomalies == 1 ? " anomaly" : " anomalies",
                                              "</a>")
                                        : std::string(),
                            "</td><td>", w.state == WithdrawalState::Open ? withdrawalActions(c, w, true) : closedBy(w),
                            "</td></tr>");
            }
            body += "</tbody></table>";
        }
        body += "<nav class=\"pager\">";
        // Kept as a plain address with bare ampersands and escaped only where it enters the
        // markup. Escaping it here too would turn & into &amp;amp; and break the links.
        const std::string base = "/withdrawals?state=" + urlEncode(stateText) + (q.search.empty() ? "" : "&q=" + urlEncode(q.search));
        if (q.beforeId) body += "<a href=\"" + escape(base) + "\">Newest</a>";
        if (rows.size() == kPageSize) body += cat("<a href=\"", escape(base), "&amp;before=", rows.back().withdrawal.id, "\">Older</a>");
        body += "</nav>";
        html(c, 200, "Withdrawals", "/withdrawals", body);
    }

    // Who closed a withdrawal from the console, and their note.
    std::string closedBy(const WithdrawalRow& w) const {
        // The target must be spelled as closeWithdrawal() gives it to audit(), "withdrawal 12" for
        // id 12. The limit of 1 fetches a single entry, and an empty answer is shown as closed
        // outside the console.
        const auto last = console.store_->auditTrail(cat("withdrawal ", w.id), 0, 1);
        if (last.empty()) return "<span class=\"muted\">closed outside the console</span>";
        return cat("<div>", escape(last[0].operatorName), "</div><div class=\"muted note\">", escape(last[0].note), "</div>");
    }

    // The country argument sets the currency sign for the whole table, so the amounts stay
    // comparable even if a single sync names another country in its own column.
    std::string syncTable(const std::vector<SyncRecord>& syncs, const std::string& country) const {
        if (syncs.empty()) return "<p class=\"empty\">No syncs yet.</p>";
        std::string out = "<table class=\"grid compact\"><thead><tr><th>At (UTC)</th><th>Country</th><th>Version</th>"
                          "<th class=\"num\">Reported</th><th class=\"num\">Kept</th><th class=\"num\">Cards</th>"
                          "<th class=\"num\">Videos</th><th class=\"num\">Minutes</th><th class=\"num\">Day</th>"
                          "<th class=\"num\">Day's cards</th></tr></thead><tbody>";
        // A row is highlighted when the amount kept differs from the amount reported, which is
        // where an operator should look first.
        for (const auto& s : syncs)
            out += cat("<tr", s.reportedMoney != s.money ? " class=\"warn\"" : "", "><td>", when(s.at), "</td><td>",
                       escape(s.country), "</td><td>", escape(s.version), "</td><td class=\"num\">",
                       currency(country), money(s.reportedMoney), "</td><td class=\"num\">", currency(country),
                       money(s.money), "</td><td class=\"num\">", s.reward_count, "</td><td class=\"num\">", s.video_count,
                       "</td><td class=\"num\">", s.duration, "</td><td class=\"num\">", s.day_count,
                       "</td><td class=\"num\">", s.day.reward_count, "</td></tr>");
        return out + "</tbody></table>";
    }

    // withDevice adds the device column to the heading and to each row; the two tests must agree
    // or the columns shift. Pages about a single device leave it out.
    std::string anomalyTable(const std::vector<AnomalyRow>& rows, bool withDevice) const {
        if (rows.empty()) return "<p class=\"empty\">No anomalies.</p>";
        std::string out = cat("<table class=\"grid compact\"><thead><tr><th>#</th><th>At (UTC)</th>",
                              withDevice ? "<th>Device</th>" : "", "<th>Kind</th><th class=\"num\">Before</th>"
                              "<th class=\"num\">Reported</th><th class=\"num\">Allowed</th><th class=\"num\">After</th>"
                              "</tr></thead><tbody>");
        // The last column is the elapsed time in whole hours and minutes, with the seconds
        // dropped: 5430 seconds give 1 h 30 min.
        for (const auto& a : rows)
            out += cat("<tr><td>", a.id, "</td><td>", when(a.at), "</td>", withDevice ? "<td>" + deviceLink(a.deviceId) + "</td>" : "",
                       "<td><span class=\"badge anomaly\">", escape(a.kind), "</span></td><td class=\"num\">",
                       money(a.previousMoney), "</td><td class=\"num\">", money(a.reportedMoney), "</td><td class=\"num\">",
                       money(a.allowedMoney), "</td><td class=\"num\">", a.elapsedSeconds / 3600, " h ",
                       a.elapsedSeconds % 3600 / 60, " min</td></tr>");
        return out + "</tbody></table>";
    }

    std::string auditTable(const std::vector<AuditRow>& rows) const {
        if (rows.empty()) return "<p class=\"empty\">Nothing recorded yet.</p>";
        std::string out = "<table class=\"grid compact\"><thead><tr><th>#</th><th>When (UTC)</th><th>Operator</th>"
                          "<th>Did</th><th>To</th><th>Note</th><th>From</th></tr></thead><tbody>";
        for (const auto& a : rows) {
            std::string target = escape(a.target);
            // rfind with position 0 tests for a prefix. The numbers 7 and 11 are the lengths of
            // "device " and "withdrawal " with their spaces, so "withdrawal 12" leaves "12". The
            // withdrawal link is built from the parsed number, not from the stored text; any other
            // target is shown as plain escaped text.
            if (a.target.rfind("device ", 0) == 0) target = "device " + deviceLink(a.target.substr(7));
            else if (a.target.rfind("withdrawal ", 0) == 0)
                target = cat("<a href=\"/withdrawal?id=", parseId(a.target.substr(11)), "\">", escape(a.target), "</a>");
            out += cat("<tr><td>", a.id, "</td><td>", when(a.at), "</td><td>", escape(a.operatorName), "</td><td>",
                       escape(a.action), "</td><td>", target, "</td><td class=\"note\">", escape(a.note), "</td><td class=\"mono\">",
                       escape(a.address), "</td></tr>");
        }
        return out + "</tbody></table>";
    }

    std::string withdrawalTable(const std::vector<WithdrawalRow>& rows) const {
        if (rows.empty()) return "<p class=\"empty\">No withdrawals.</p>";
        std::string out = "<table class=\"grid compact\"><thead><tr><th>#</th><th>Requested (UTC)</th><th>Pay to</th>"
                          "<th class=\"num\">Amount</th><th>State</th></tr></thead><tbody>";
        for (const auto& w : rows)
            out += cat("<tr><td><a href=\"/withdrawal?id=", w.id, "\">", w.id, "</a></td><td>", when(w.at), "</td><td>",
                       escape(w.payAccount), " <span class=\"muted\">", escape(w.email), "</span></td><td class=\"num\">",
                       currency(w.country), money(w.amount), "</td><td>", stateBadge(w.state), "</td></tr>");
        return out + "</tbody></table>";
    }

    std::string deviceCard(Context& c, const std::string& deviceId, const std::optional<UserRow>& u) const {
        // A device without a row is shown as normal and still gets the status buttons, so the form
        // offers Flag and Block for it.
        const UserStatus status = u ? u->status : UserStatus::Normal;
        std::string out = cat("<section class=\"panel\"><h2>Device ", deviceLink(deviceId), " ", statusBadge(status), "</h2>");
        if (u) {
            out += cat("<dl class=\"facts\"><dt>Balance</dt><dd>", currency(u->country), money(u->money),
                       "</dd><dt>Country</dt><dd>", escape(u->country), "</dd><dt>Version</dt><dd>", escape(u->version),
                       "</dd><dt>Cards</dt><dd>", u->reward_count, "</dd><dt>Videos</dt><dd>", u->video_count,
                       "</dd><dt>Syncs</dt><dd>", u->syncs, "</dd><dt>Days played</dt><dd>", u->day_count,
                       "</dd><dt>First seen</dt><dd>", when(u->firstSeen), "</dd><dt>Last seen</dt><dd>", when(u->lastSeen),
                       "</dd><dt>Invite</dt><dd class=\"mono\">", escape(u->invite), "</dd></dl>");
        } else {
            out += "<p class=\"muted\">This device has never called the server.</p>";
        }
        return out + statusActions(c, deviceId, status) + "</section>";
    }

    void withdrawalPage(Context& c) {
        const std::int64_t id = parseId(field(c.query, "id"));
        // An id of 0, from a missing or malformed parameter, is not looked up. It ends in the same
        // 404 as a number that does not exist.
        auto w = id ? console.store_->withdrawal(id) : std::nullopt;
        if (!w) return html(c, 404, "Withdrawal", "/withdrawals", "<section class=\"panel\"><h1>No such withdrawal</h1></section>");
        const auto user = console.store_->user(w->deviceId);
        // Everything below is keyed by the withdrawal itself or by its device id, so the operator
        // sees the request, its notes and the device's record together before paying. Each list
        // has a fixed limit and no paging.
        std::string body = noticeBox(c) + cat("<h1>Withdrawal #", w->id, " ", stateBadge(w->state), "</h1>");
        body += cat("<div class=\"columns\"><section class=\"panel\"><h2>Request</h2><dl class=\"facts\"><dt>Amount</dt><dd "
                    "class=\"amount\">",
                    currency(w->country), money(w->amount), "</dd><dt>Pay account</dt><dd>", escape(w->payAccount),
                    "</dd><dt>E-mail</dt><dd>", escape(w->email), "</dd><dt>Country</dt><dd>", escape(w->country),
                    "</dd><dt>Requested</dt><dd>", when(w->at), "</dd><dt>Closed</dt><dd>", when(w->closedAt), "</dd></dl>",
                    withdrawalActions(c, *w, false), "</section>", deviceCard(c, w->deviceId, user), "</div>");
        body += "<section class=\"panel\"><h2>Notes and changes</h2>" +
                auditTable(console.store_->auditTrail(cat("withdrawal ", w->id), 0, 50)) + "</section>";
        body += "<section class=\"panel\" id=\"anomalies\"><h2>Anomalies of this device</h2>" +
                anomalyTable(console.store_->anomalies(w->deviceId, 0, 50), false) + "</section>";
        body += "<section class=\"panel\"><h2>Recent syncs</h2>" +
                syncTable(console.store_->recentSyncs(w->deviceId, 30), w->country) + "</section>";
        body += "<section class=\"panel\"><h2>This device's withdrawals</h2>" +
                withdrawalTable(console.store_->deviceWithdrawals(w->deviceId, 50)) + "</section>";
        html(c, 200, cat("Withdrawal ", w->id), "/withdrawals", body);
    }

    void devicesPage(Context& c) {
        std::string q = field(c.query, "q");
        // The same 128 bytes that devicePage() and setDeviceStatus() allow for a device id; a
        // longer text could not match a device that those pages accept.
        if (q.size() > 128) q.resize(128);
        if (!q.empty()) {
            // An exact id goes straight to the device.
            if (console.store_->user(q)) return redirect(c.response, "/device?id=" + urlEncode(q));
        }
        // Reached with an empty search or one that is not a complete id. The empty text is passed
        // on as it is, for the list shown when the page is first opened.
        const auto rows = console.store_->devices(q, kPageSize);
        std::string body = noticeBox(c) + cat("<h1>Devices</h1><div class=\"toolbar\"><form class=\"search\" method=\"get\" "
                                              "action=\"/devices\"><input type=\"search\" name=\"q\" value=\"",
                                              escape(q), "\" placeholder=\"Device id or its beginning\" aria-label=\"Search "
                                                         "devices\"><button type=\"submit\">Search</button></form></div>");
        if (rows.empty()) body += "<p class=\"empty\">No devices found.</p>";
        else {
            body += "<table class=\"grid\"><thead><tr><th>Device</th><th>Status</th><th>Country</th><th class=\"num\">Balance"
                    "</th><th class=\"num\">Cards</th><th class=\"num\">Syncs</th><th>Last seen (UTC)</th></tr></thead><tbody>";
            for (const auto& u : rows)
                body += cat("<tr><td>", deviceLink(u.deviceId), "</td><td>", statusBadge(u.status), "</td><td>",
                            escape(u.country), "</td><td class=\"num\">", currency(u.country), money(u.money),
                            "</td><td class=\"num\">", u.reward_count, "</td><td class=\"num\">", u.syncs, "</td><td>",
                            when(u.lastSeen), "</td></tr>");
            body += "</tbody></table>";
            // This list has no Older link, so a full page asks for a narrower search. The 50 in
            // the text repeats kPageSize and has to change with it.
            if (rows.size() == kPageSize) body += "<p class=\"muted\">The first 50 shown: narrow the search.</p>";
        }
        html(c, 200, "Devices", "/devices", body);
    }

    void devicePage(Context& c) {
        const std::string id = field(c.query, "id");
        // The length rule of setDeviceStatus(), so that the form on this page can be accepted. An
        // id that passes but is unknown still gets a page, with empty lists and the status
        // buttons.
        if (id.empty() || id.size() > 128) return redirect(c.response, "/devices");
        const auto user = console.store_->user(id);
        std::string body = noticeBox(c) + "<h1>Device</h1>" + deviceCard(c, id, user);
        body += "<section class=\"panel\"><h2>Withdrawals</h2>" + withdrawalTable(console.store_->deviceWithdrawals(id, 50)) +
                "</section>";
        body += "<section class=\"panel\" id=\"anomalies\"><h2>Anomalies</h2>" +
                anomalyTable(console.store_->anomalies(id, 0, 50), false) + "</section>";
        // Without a row for the device the country is empty, and currency() then shows dollars.
        body += "<section class=\"panel\"><h2>Recent syncs</h2>" +
                syncTable(console.store_->recentSyncs(id, 50), user ? user->country : "") + "</section>";
        body += "<section class=\"panel\"><h2>Changes by operators</h2>" +
                auditTable(console.store_->auditTrail("device " + id, 0, 50)) + "</section>";
        html(c, 200, "Device " + id, "/devices", body);
    }

    void anomaliesPage(Context& c) {
        const std::int64_t before = parseId(field(c.query, "before"));
        // The empty device id asks for the anomalies of all devices, which is why the table is
        // drawn with its device column. The position works as on the withdrawals list: 0 starts
        // from the newest, otherwise below the given id.
        const auto rows = console.store_->anomalies("", before, kPageSize);
        std::string body = "<h1>Anomalies</h1><p class=\"muted\">Syncs the fraud guard objected to; it flagged their "
                           "devices. Open a device to unflag or block it.</p>" +
                           anomalyTable(rows, true) + "<nav class=\"pager\">";
        if (before) body += "<a href=\"/anomalies\">Newest</a>";
        if (rows.size() == kPageSize) body += cat("<a href=\"/anomalies?before=", rows.back().id, "\">Older</a>");
        html(c, 200, "Anomalies", "/anomalies", body + "</nav>");
    }

    void auditPage(Context& c) {
        const std::int64_t before = parseId(field(c.query, "before"));
        // Here too the empty text means every target, where the detail pages pass a single one.
        // The Older link continues below the last id shown.
        const auto rows = console.store_->auditTrail("", before, kPageSize);
        std::string body = "<h1>Audit trail</h1><p class=\"muted\">Every change made from this console: who, what, when.</p>" +
                           auditTable(rows) + "<nav class=\"pager\">";
        if (before) body += "<a href=\"/audit\">Newest</a>";
        if (rows.size() == kPageSize) body += cat("<a href=\"/audit?before=", rows.back().id, "\">Older</a>");
        html(c, 200, "Audit trail", "/audit", body + "</nav>");
    }
};

// Impl keeps a reference to this Console, so the object must stay at its address once built. It
// also keeps a reference to the reward store, which must outlive the console; the console store is
// owned.
Console::Console(ConsoleOptions options, RewardStore& rewards, std::unique_ptr<ConsoleStore> store)
    : options_(std::move(options)), store_(std::move(store)), impl_(new Impl(*this, rewards)) {}

// The server's threads use this object, so they must be finished before its members go. Destroying
// a thread that is still joinable would also end the program.
Console::~Console() { stop(); }

// Works without start(): a caller can pass a request in directly, and the server's callback takes
// the same path.
void Console::handle(const http::Request& request, http::Response& response) { impl_->handle(request, response); }

// Returns true only when the server is running. Address and binding problems are logged and leave
// no thread behind, so the caller needs only the result.
bool Console::start() {
    if (auto problem = consoleAddressProblem(options_.host, options_.tls); !problem.empty()) {
        Log::error(cat("console: ", problem));
        return false;
    }
    http::TransportOptions t;
    t.host = options_.host;
    t.port = options_.port;
    t.tls = options_.tls;
    t.certFile = options_.certFile;
    t.keyFile = options_.keyFile;
    t.ioThreads = 1;
    // Handlers may therefore run side by side, which is the reason for the lock around the
    // dashboard cache. The limits are small because the visitors are operators, not players.
    t.workerThreads = 4;
    t.maxConnectionsPerAddress = 64;
    t.maxConnections = 256;
    t.idleTimeout = std::chrono::seconds(30);
    http_ = std::make_unique<http::Server>(
        t, [this](const http::Request& req, http::Response& res) { handle(req, res); },
        [](const http::Request&) { return true; });
    std::string problem;
    if (!http_->bind(problem)) {
        Log::error(cat("console: ", problem));
        // Dropping the server that could not bind leaves stop() with nothing to do.
        http_.reset();
        return false;
    }
    // Read back after binding, because port 0 in the options lets the system choose one. baseUrl()
    // uses this value and is of use only from here on.
    port_ = http_->port();
    thread_ = std::thread([this] { http_->run(); });
    // run() keeps its thread until the server stops, so success shows only in running(). The wait
    // is at most five seconds, on the steady clock so that a change of the system time cannot
    // stretch it. If the time runs out the thread is still there, and stop() has to join it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http_->running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Log::info(cat("console: serving ", baseUrl()));
    return http_->running();
}

// The order matters: run() returns because of stop(), so joining first would wait without end. The
// two tests allow a call before start() or after a failed one, and a second call does not join
// again.
void Console::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string Console::baseUrl() const {
    const bool v6 = options_.host.find(':') != std::string::npos;
    return cat(options_.tls ? "https://" : "http://", v6 ? "[" : "", options_.host, v6 ? "]" : "", ":", port_);
}

namespace {

// The text served as /console.css, which browsers may keep for five minutes, so a change can take
// that long to show. The status- and state- classes have to match what statusName() and
// stateName() return, since the badges build their class names from them. The raw string ends at
// the first closing bracket followed by css and a quote, so the rules must not contain that
// sequence.
const char kStyle[] = R"css(
:root { --ink: #1d2430; --muted: #667085; --line: #e3e7ee; --bg: #f5f7fa; --panel: #fff; --accent: #2f6f4f;
  --accent-ink: #fff; --warn: #b54708; --bad: #b42318; --good: #067647; font-size: 15px; }
* { box-sizing: border-box; }
body { margin: 0; font-family: system-ui, -apple-system, "Segoe UI", "DejaVu Sans", sans-serif; color: var(--ink);
  background: var(--bg); line-height: 1.4; }
a { color: #1f5fbf; text-decoration: none; } a:hover { text-decoration: underline; }
header.top { display: flex; align-items: center; gap: 24px; padding: 0 24px; height: 52px; background: #17324d; color: #fff; }
header.top .brand { color: #fff; font-weight: 700; font-size: 1.05rem; white-space: nowrap; }
header.top .brand span { font-weight: 400; opacity: .75; margin-left: 4px; }
header.top nav { display: flex; gap: 4px; flex: 1; }
header.top nav a { color: #d5e2f0; padding: 6px 12px; border-radius: 6px; }
header.top nav a.current, header.top nav a:hover { background: rgba(255,255,255,.14); color: #fff; text-decoration: none; }
form.who { display: flex; align-items: center; gap: 10px; color: #d5e2f0; }
button.link { background: none; border: 1px solid rgba(255,255,255,.35); color: #fff; padding: 4px 10px; }
main { max-width: 1280px; margin: 0 auto; padding: 20px 24px 48px; }
h1 { font-size: 1.45rem; margin: 4px 0 16px; } h2 { font-size: 1.1rem; margin: 0 0 12px; }
.muted { color: var(--muted); font-size: .9em; }
.mono, code { font-family: "DejaVu Sans Mono", ui-monospace, monospace; font-size: .92em; }
.panel { background: var(--panel); border: 1px solid var(--line); border-radius: 10px; padding: 16px 18px; margin: 0 0 16px; }
.columns { display: grid; grid-template-columns: 1fr 1fr; gap: 16px; } .columns .panel { margin: 0 0 16px; }
.tiles { display: grid; grid-template-columns: repeat(4, 1fr); gap: 14px; margin-bottom: 16px; }
.tile { background: var(--panel); border: 1px solid var(--line); border-radius: 10px; padding: 14px 16px; color: var(--ink); }
.tile .value { display: block; font-size: 1.8rem; font-weight: 700; } .tile .label { color: var(--muted); }
.charts { display: grid; grid-template-columns: 1fr 1fr; gap: 16px; } .charts figure { margin: 0; }
svg.chart { width: 100%; height: auto; font-size: 11px; }
svg.chart .chart-title { font-size: 14px; font-weight: 600; fill: var(--ink); }
svg.chart .chart-total, svg.chart .axis { fill: var(--muted); }
svg.chart .grid { stroke: var(--line); } svg.chart .baseline { stroke: #98a2b3; }
svg.chart .bar { fill: #6ca98a; } svg.chart .bar-part { fill: #2f6f4f; }
svg.spark polyline { fill: none; stroke: #1f5fbf; stroke-width: 1.5; }
.toolbar { display: flex; justify-content: space-between; align-items: center; gap: 16px; margin-bottom: 12px; flex-wrap: wrap; }
.tabs { display: flex; gap: 4px; } .tabs a { padding: 6px 12px; border-radius: 6px; color: var(--ink); border: 1px solid var(--line); background: #fff; }
.tabs a.current { background: var(--ink); color: #fff; border-color: var(--ink); }
.tabs .count { display: inline-block; min-width: 1.6em; padding: 0 6px; margin-left: 4px; border-radius: 10px; background: rgba(0,0,0,.08); font-size: .85em; text-align: center; }
.tabs a.current .count { background: rgba(255,255,255,.2); }
form.search { display: flex; gap: 6px; } form.search input { width: 300px; }
input { font: inherit; padding: 6px 9px; border: 1px solid #cfd5df; border-radius: 6px; background: #fff; }
button { font: inherit; padding: 6px 12px; border-radius: 6px; border: 1px solid #cfd5df; background: #fff; cursor: pointer; white-space: nowrap; }
button:hover { filter: brightness(.96); }
button.primary, button.pay { background: var(--accent); border-color: var(--accent); color: var(--accent-ink); font-weight: 600; }
button.reject, button.block { background: #fff; border-color: var(--bad); color: var(--bad); font-weight: 600; }
button.flag { background: #fff; border-color: var(--warn); color: var(--warn); font-weight: 600; }
form.actions { display: flex; gap: 6px; align-items: center; flex-wrap: wrap; margin-top: 8px; }
table form.actions { margin: 0; flex-wrap: nowrap; } table form.actions input { width: 150px; }
table.grid { width: 100%; border-collapse: collapse; background: var(--panel); border: 1px solid var(--line); border-radius: 10px; overflow: hidden; }
table.grid th { text-align: left; font-weight: 600; color: var(--muted); font-size: .85em; background: #f0f3f7; padding: 8px 10px; border-bottom: 1px solid var(--line); }
table.grid td { padding: 8px 10px; border-bottom: 1px solid var(--line); vertical-align: top; overflow-wrap: anywhere; }
table.grid tr:last-child td { border-bottom: 0; } table.grid tbody tr:hover { background: #f8fafc; }
table.compact td, table.compact th { padding: 5px 8px; font-size: .92em; }
.panel table.grid { border: 0; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.note { max-width: 360px; } tr.warn td { background: #fff6ed; }
td.history { min-width: 140px; }
.badge { display: inline-block; padding: 1px 8px; border-radius: 10px; font-size: .8em; font-weight: 600; border: 1px solid transparent; white-space: nowrap; }
.status-normal { background: #ecfdf3; color: var(--good); } .status-flagged { background: #fffaeb; color: var(--warn); border-color: #fedf89; }
.status-blocked { background: #fef3f2; color: var(--bad); border-color: #fecdca; }
.state-open { background: #eff4ff; color: #1f5fbf; } .state-paid { background: #ecfdf3; color: var(--good); }
.state-rejected { background: #fef3f2; color: var(--bad); } .state-superseded { background: #f2f4f7; color: var(--muted); }
.anomaly { background: #fef3f2; color: var(--bad); }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 4px 16px; margin: 0 0 8px; }
dl.facts dt { color: var(--muted); } dl.facts dd { margin: 0; overflow-wrap: anywhere; } dd.amount { font-size: 1.3rem; font-weight: 700; }
.notice { background: #ecfdf3; border: 1px solid #abefc6; color: var(--good); padding: 10px 14px; border-radius: 8px; }
.notice.error { background: #fef3f2; border-color: #fecdca; color: var(--bad); }
.empty { color: var(--muted); padding: 16px; background: var(--panel); border: 1px dashed var(--line); border-radius: 10px; }
.pager { display: flex; gap: 12px; margin-top: 12px; } .pager a { padding: 6px 12px; border: 1px solid var(--line); border-radius: 6px; background: #fff; }
section.login { max-width: 360px; margin: 80px auto; background: var(--panel); border: 1px solid var(--line); border-radius: 12px; padding: 28px; }
section.login h1 { margin: 0; } section.login form { display: grid; gap: 14px; margin-top: 18px; }
section.login label { display: grid; gap: 4px; color: var(--muted); font-size: .9em; } section.login input { font-size: 1rem; }
@media (max-width: 900px) { .columns, .charts { grid-template-columns: 1fr; } .tiles { grid-template-columns: 1fr 1fr; } }
)css";

} // namespace

} // namespace reward_server
