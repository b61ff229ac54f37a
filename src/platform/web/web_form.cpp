#include "platform/web/web_form.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <mutex>

namespace tidewind::platform {

std::string WebForm::EncodeComponent(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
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
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return url.size() > (head.rfind("https://", 0) == 0 ? 8u : 7u);
}

struct WebFormRequest::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string body;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

namespace {
size_t DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

WebFormRequest::WebFormRequest(std::string url, const WebForm& form) {
    if (!IsPostableUrl(url)) {
        Finish(false, 0, url.empty() ? "no form address configured" : "not an http or https address");
        return;
    }
    GlobalInit();
    _transfer = std::make_unique<Transfer>();
    auto& t = *_transfer;
    t.body = form.Encode();
    t.multi = curl_multi_init();
    t.easy = curl_easy_init();
    if (!t.multi || !t.easy) {
        Finish(false, 0, "could not start the request");
        return;
    }
    curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
    // the form's answer never takes us anywhere but another web address
    curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(t.easy, CURLOPT_MAXREDIRS, 5L);
    // A moved form still gets the post: followed as a bare GET it would "succeed" with the answer
    // never sent. A 303 is the server saying the post was taken; its page is fetched as usual.
    curl_easy_setopt(t.easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    curl_easy_setopt(t.easy, CURLOPT_POST, 1L);
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, t.body.c_str());
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.body.size()));
    curl_easy_setopt(t.easy, CURLOPT_TIMEOUT, TimeoutSeconds);
    curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, t.error);
    curl_multi_add_handle(t.multi, t.easy);
}

WebFormRequest::~WebFormRequest() = default;

bool WebFormRequest::Poll() {
    if (_done) return true;
    auto& t = *_transfer;
    int running = 0;
    if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
        Finish(false, 0, "the request failed");
        return true;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(t.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURLcode code = msg->data.result;
        if (code != CURLE_OK) {
            Finish(false, 0, t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code)));
            return true;
        }
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300)
            Finish(true, status, {});
        else
            Finish(false, status, fmt::format("HTTP {}", status));
        return true;
    }
    return false;
}

void WebFormRequest::Finish(bool success, long status, std::string error) {
    _done = true;
    _result = {success, status, std::move(error)};
    // the handles go now: a finished request holds no connection
    _transfer.reset();
}

}  // namespace tidewind::platform
