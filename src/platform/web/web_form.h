#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewind::platform {

// The fields of a web form, posted in the order they were added.
class WebForm {
public:
    void AddField(std::string key, std::string value) {
        _fields.emplace_back(std::move(key), std::move(value));
    }
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return _fields; }
    // application/x-www-form-urlencoded: "k=v&k=v", spaces as '+', every other byte outside
    // the unreserved set (letters, digits, "-._*") as %XX of its UTF-8 byte.
    std::string Encode() const;
    static std::string EncodeComponent(std::string_view text);

private:
    std::vector<std::pair<std::string, std::string>> _fields;
};

struct WebFormResult {
    // The server answered with a 2xx status.
    bool Success = false;
    long Status = 0;
    // Why it failed: the transfer's error or the status; empty on success.
    std::string Error;
};

// One URL-encoded POST, driven from the main thread: Poll() advances the transfer without
// blocking and says whether it has ended. Only http and https addresses are contacted.
class WebFormRequest {
public:
    static constexpr long TimeoutSeconds = 30;

    WebFormRequest(std::string url, const WebForm& form);
    ~WebFormRequest();
    WebFormRequest(const WebFormRequest&) = delete;
    WebFormRequest& operator=(const WebFormRequest&) = delete;

    bool Poll();
    bool IsDone() const { return _done; }
    const WebFormResult& Result() const { return _result; }

    static bool IsPostableUrl(std::string_view url);

private:
    void Finish(bool success, long status, std::string error);

    struct Transfer;
    std::unique_ptr<Transfer> _transfer;
    bool _done = false;
    WebFormResult _result;
};

}  // namespace tidewind::platform
