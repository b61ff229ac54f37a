/*
 * Encodes form fields and posts them with libcurl, which is loaded at the first request that
 * passes the address check. The constructor sets up a transfer, and each Poll advances it a little
 * until Finish stores the result and releases the handles. Failures during setup go through Finish
 * too, so such a request is done from the start and Poll simply returns true. The caller has to
 * keep polling, since nothing else moves the transfer on.
 */
#include "platform/web/web_form.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>

#include "platform/system/shared_library.h"

namespace tidewind::platform {

std::string WebForm::EncodeComponent(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Bytes are read as unsigned so that the shift and mask give indexes from 0 to 15. The text "a
    // b&é" becomes "a+b%26%C3%A9", the last letter being two bytes in UTF-8.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

std::string WebForm::Encode() const {
    std::string out;
    for (const auto& [key, value] : _fields) {
        // Empty only before the first field, because each field adds at least its '='. A form
        // without fields encodes to empty text.
        if (!out.empty()) out += '&';
        out += EncodeComponent(key);
        out += '=';
        out += EncodeComponent(value);
    }
    return out;
}

bool WebFormRequest::IsPostableUrl(std::string_view url) {
    auto lower = [](std::string_view s) {
        std::string r(s);
        for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return r;
    };
    std::string head = lower(url.substr(0, 8));
    bool scheme = head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
    if (!scheme) return false;
    // Spaces, control characters and DEL are refused anywhere in the address, line breaks
    // included; bytes above 127 pass.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return url.size() > (head.rfind("https://", 0) == 0 ? 8u : 7u);
}

namespace {
// Reports all bytes as taken, since libcurl aborts the transfer on a smaller count. Without this
// callback it would write the answer to standard output.
size_t DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The library's functions, bound and the library set up at the first request; none when it could
// not be opened.
struct CurlApi {
    // decltype takes only the type from the header, so these pointers don't make the program link
    // against libcurl.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAdd = nullptr;
    decltype(&curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    std::string error;
};
const CurlApi& Curl() {
    // Runs once per process, and a failure is remembered as well: later requests get the same
    // error without another attempt.
    static const CurlApi api = [] {
        CurlApi a;
        // Static because the bound pointers are valid only while the library stays open.
        static SharedLibrary lib("libcurl.so.4");
        bool bound =
            lib.Bind("curl_global_init", a.globalInit) && lib.Bind("curl_multi_init", a.multiInit) &&
            lib.Bind("curl_multi_cleanup", a.multiCleanup) && lib.Bind("curl_multi_add_handle", a.multiAdd) &&
            lib.Bind("curl_multi_remove_handle", a.multiRemove) &&
            lib.Bind("curl_multi_perform", a.multiPerform) &&
            lib.Bind("curl_multi_info_read", a.multiInfoRead) && lib.Bind("curl_easy_init", a.easyInit) &&
            lib.Bind("curl_easy_cleanup", a.easyCleanup) && lib.Bind("curl_easy_setopt", a.easySetopt) &&
            lib.Bind("curl_easy_getinfo", a.easyGetinfo) && lib.Bind("curl_easy_strerror", a.easyStrerror);
        if (!bound || a.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            std::string why = bound ? "it did not start" : lib.Error();
            // Drops pointers bound before the failure, so a null multiInit is a sufficient test
            // for the whole set.
            a = CurlApi{}, a.error = why;
        }
        return a;
    }();
    return api;
}
}  // namespace

struct WebFormRequest::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // The body and the error buffer live beside the handles because libcurl keeps pointers to both
    // and does not copy them.
    std::string body;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        const auto& curl = Curl();
        // The easy handle must leave the multi handle before either is cleaned up. The null checks
        // cover a setup in which only one of them was created.
        if (multi && easy) curl.multiRemove(multi, easy);
        if (easy) curl.easyCleanup(easy);
        if (multi) curl.multiCleanup(multi);
    }
};

WebFormRequest::WebFormRequest(std::string url, const WebForm& form) {
    if (!IsPostableUrl(url)) {
        Finish(false, 0, url.empty() ? "no form address configured" : "not an http or https address");
        return;
    }
    const auto& curl = Curl();
    if (!curl.multiInit) {
        Finish(false, 0, "the web library could not be opened: " + curl.error);
        return;
    }
    _transfer = std::make_unique<Transfer>();
    auto& t = *_transfer;
    t.body = form.Encode();
    t.multi = curl.multiInit();
    t.easy = curl.easyInit();
    if (!t.multi || !t.easy) {
        Finish(false, 0, "could not start the request");
        return;
    }
    curl.easySetopt(t.easy, CURLOPT_URL, url.c_str());
    // the form's answer never takes us anywhere but another web address
    curl.easySetopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easySetopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easySetopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easySetopt(t.easy, CURLOPT_MAXREDIRS, 5L);
    // A moved form still gets the post: followed as a bare GET it would "succeed" with the answer
    // never sent. A 303 is the server saying the post was taken; its page is fetched as usual.
    curl.easySetopt(t.easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    curl.easySetopt(t.easy, CURLOPT_POST, 1L);
    // The body must be complete by now and stay unchanged until the transfer ends. The explicit
    // size spares libcurl from measuring the text itself.
    curl.easySetopt(t.easy, CURLOPT_POSTFIELDS, t.body.c_str());
    curl.easySetopt(t.easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.body.size()));
    curl.easySetopt(t.easy, CURLOPT_TIMEOUT, TimeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl.easySetopt(t.easy, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(t.easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl.easySetopt(t.easy, CURLOPT_ERRORBUFFER, t.error);
    curl.multiAdd(t.multi, t.easy);
}

WebFormRequest::~WebFormRequest() = default;

bool WebFormRequest::Poll() {
    // Must come first, as a finished request has no transfer left to refer to.
    if (_done) return true;
    auto& t = *_transfer;
    const auto& curl = Curl();
    int running = 0;
    if (curl.multiPerform(t.multi, &running) != CURLM_OK) {
        Finish(false, 0, "the request failed");
        return true;
    }
    int queued = 0;
    while (CURLMsg* msg = curl.multiInfoRead(t.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURLcode code = msg->data.result;
        if (code != CURLE_OK) {
            // The detailed message is preferred, with the general text for the code when the
            // buffer is empty. Either is copied into a string first, because Finish frees the
            // buffer.
            Finish(false, 0, t.error[0] ? std::string(t.error) : std::string(curl.easyStrerror(code)));
            return true;
        }
        long status = 0;
        // With redirects followed, this is the status of the last response. A 204 counts as
        // success, while a 404 ends as "HTTP 404".
        curl.easyGetinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300)
            Finish(true, status, {});
        else
            Finish(false, status, fmt::format("HTTP {}", status));
        return true;
    }
    return false;
}

// Destroys the transfer, so callers must return without touching their reference to it. The error
// is taken by value because its source may lie inside that transfer.
void WebFormRequest::Finish(bool success, long status, std::string error) {
    _done = true;
    _result = {success, status, std::move(error)};
    // the handles go now: a finished request holds no connection
    _transfer.reset();
}

}  // namespace tidewind::platform
