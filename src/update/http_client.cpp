/*
 * Runs one blocking libcurl transfer per call and feeds the answer to the caller's BodyHandler. A
 * Transfer on the stack of http_get is shared by the header, body and progress callbacks, which
 * run inside curl_easy_perform on the calling thread. The header callback works out which response
 * is the final one and announces it before body data is passed on, while the progress callback
 * watches for silence. Callbacks can only tell libcurl to stop, so they leave the reason in the
 * Transfer and http_get turns it into the returned error.
 */
#include "update/http_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "common/https_options.h"

namespace update {
namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    CURL *curl = nullptr;
    BodyHandler *handler = nullptr;
    std::chrono::milliseconds timeout {};
    bool response_started = false;
    bool location_seen = false;
    std::optional<std::string> handler_error;
    // Empty until the first header or body data arrives or on_progress first sees the connection
    // up, so the time spent connecting does not count as silence.
    std::optional<Clock::time_point> last_data;
    bool stalled = false;
};

// Only `data` is folded, so `prefix` must be given in lower case. The size test comes first
// because libcurl's header data is not null-terminated.
bool starts_with_nocase(const char *data, std::size_t size, std::string_view prefix)
{
    if (size < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(data[i])) != prefix[i])
            return false;
    return true;
}

bool start_response(Transfer &t)
{
    if (t.response_started)
        return true;
    // Set before the handler runs, so on_response is called at most once even when it fails; later
    // calls just return true.
    t.response_started = true;
    std::optional<std::uint64_t> length;
    curl_off_t cl = -1;
    // libcurl reports -1 for an unknown length, which becomes an empty optional, while 0 is passed
    // on as a real length.
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl) == CURLE_OK && cl >= 0)
        length = static_cast<std::uint64_t>(cl);
    if (t.handler->on_response) {
        // Nothing may unwind through the client's C frames.
        try {
            auto r = t.handler->on_response(length);
            if (!r) {
                t.handler_error = r.error();
                return false;
            }
        } catch (const std::exception &e) {
            t.handler_error = e.what();
            return false;
        }
    }
    return true;
}

// libcurl calls this once per header line, for every response in a redirect chain. Returning
// anything but the line's size aborts the transfer.
std::size_t on_header(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &t = *static_cast<Transfer *>(user);
    const std::size_t n = size * count;
    t.last_data = Clock::now();
    if (starts_with_nocase(data, n, "http/")) {
        t.location_seen = false; // a new response begins
        return n;
    }
    if (starts_with_nocase(data, n, "location:"))
        t.location_seen = true;
    // The blank line closes a header block; only then is it known whether a Location came with the
    // status. A bare line feed is accepted as well.
    const bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (!blank)
        return n;
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    // Interim answers and redirects that will be followed are not the response.
    if (code >= 100 && code < 200)
        return n;
    // A 3xx without Location cannot be followed and so counts as final: a 302 with Location is
    // skipped, a 304 without one is announced.
    if (code >= 300 && code < 400 && t.location_seen)
        return n;
    return start_response(t) ? n : 0;
}

std::size_t on_body(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &t = *static_cast<Transfer *>(user);
    const std::size_t n = size * count;
    t.last_data = Clock::now();
    if (!start_response(t))
        return 0;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data);
    // The buffer size set in http_get is only a request to libcurl, so the promised limit is kept
    // here: 20000 bytes go out as 8192, 8192 and 3616.
    for (std::size_t done = 0; done < n;) {
        const std::size_t piece = std::min(body_piece_size, n - done);
        if (t.handler->on_data) {
            try {
                auto r = t.handler->on_data({ bytes + done, piece });
                if (!r) {
                    t.handler_error = r.error();
                    return 0;
                }
            } catch (const std::exception &e) {
                t.handler_error = e.what();
                return 0;
            }
        }
        done += piece;
    }
    return n;
}

// Ends a transfer that has received nothing for the time-out once connected;
// connecting has its own limit.
int on_progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto &t = *static_cast<Transfer *>(user);
    // Stays 0 until the TLS handshake is complete; until then CURLOPT_CONNECTTIMEOUT_MS is the
    // limit that applies.
    curl_off_t connected = 0;
    curl_easy_getinfo(t.curl, CURLINFO_APPCONNECT_TIME_T, &connected);
    if (connected <= 0)
        return 0;
    const auto now = Clock::now();
    if (!t.last_data)
        t.last_data = now;
    if (now - *t.last_data > t.timeout) {
        // The non-zero return makes libcurl give a general "aborted" code; this flag lets http_get
        // report the time-out instead.
        t.stalled = true;
        return 1;
    }
    return 0;
}

std::string timeout_text(std::chrono::milliseconds limit)
{
    const auto ms = static_cast<long long>(limit.count());
    // Whole seconds read as seconds, so 30000 gives "30 s", while 1500 stays "1500 ms".
    if (ms % 1000 == 0)
        return fmt::format("brak danych od serwera przez {} s", ms / 1000);
    return fmt::format("brak danych od serwera przez {} ms", ms);
}

void global_init()
{
    // Global set-up has to precede the first handle; call_once makes threads that arrive together
    // wait for the one doing it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

tl::expected<void, std::string> http_get(const std::string &url, const HttpSettings &settings, BodyHandler &handler)
{
    global_init();
    CURL *curl = curl_easy_init();
    if (!curl)
        return tl::unexpected(std::string("the HTTP client cannot be created"));
    Transfer t;
    t.curl = curl;
    t.handler = &handler;
    t.timeout = settings.timeout;
    // Starts empty, so an empty buffer after the transfer means libcurl left no detail and the
    // general text for the code is used.
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    tlg::set_secure_https_options(curl, settings.ca_file);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.timeout.count()));
    // A proxy's tunnel answer is not the server's response.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(body_piece_size));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Progress calls are off by default; without this on_progress would never run and a silent
    // server would not be noticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl_easy_perform(curl);
    // Gives on_response its call when neither callback announced a response. It must stay before
    // the cleanup, because start_response queries the handle.
    if (code == CURLE_OK && !t.response_started && !start_response(t))
        code = CURLE_WRITE_ERROR;
    curl_easy_cleanup(curl);

    // The order matters: a stop asked for by a callback also sets a general libcurl code, so the
    // recorded reasons are looked at first.
    if (t.handler_error)
        return tl::unexpected(*t.handler_error);
    if (t.stalled)
        return tl::unexpected(timeout_text(settings.timeout));
    if (code != CURLE_OK) {
        return tl::unexpected(std::string(error[0] != '\0' ? error : curl_easy_strerror(code)));
    }
    return {};
}

tl::expected<std::string, std::string> http_get_text(const std::string &url, const HttpSettings &settings)
{
    std::string body;
    BodyHandler handler;
    // Only on_data is set; start_response skips the empty on_response.
    handler.on_data = [&](std::span<const std::uint8_t> bytes) -> tl::expected<void, std::string> {
        body.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        return {};
    };
    auto r = http_get(url, settings, handler);
    if (!r)
        return tl::unexpected(r.error());
    return body;
}

} // namespace update
