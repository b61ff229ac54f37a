#pragma once
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tidewind::test {

// A local web-form endpoint: keeps every posted body and answers with the chosen status.
class FormServer {
public:
    explicit FormServer(int status = 200) : _status(status) {
        _server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            _bodies.push_back(req.body);
            _contentTypes.push_back(req.get_header_value("Content-Type"));
            res.status = _status;
            res.set_content("ok", "text/plain");
        });
        // A form that moved: the post is sent on to /form with the given redirect status.
        _server.Post(R"(/moved/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_header("Location", "/form");
        });
        // What a moved form's page answers to a bare GET (the old client sent that, without the answer).
        _server.Get("/form", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            ++_gets;
            res.status = 200;
            res.set_content("form page", "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::yield();
    }
    ~FormServer() {
        _server.stop();
        _thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/form"; }
    // An address that redirects to Url() with `status`.
    std::string MovedUrl(int status) const {
        return "http://127.0.0.1:" + std::to_string(_port) + "/moved/" + std::to_string(status);
    }
    int Gets() const {
        std::lock_guard lock(_mutex);
        return _gets;
    }
    void SetStatus(int status) {
        std::lock_guard lock(_mutex);
        _status = status;
    }
    std::vector<std::string> Bodies() const {
        std::lock_guard lock(_mutex);
        return _bodies;
    }
    std::vector<std::string> ContentTypes() const {
        std::lock_guard lock(_mutex);
        return _contentTypes;
    }

private:
    httplib::Server _server;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::vector<std::string> _bodies, _contentTypes;
    int _status;
    int _gets = 0;
    int _port = 0;
};

// The form fields of a posted body, decoded, in their order.
inline std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body) {
    auto unescape = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') {
                out += ' ';
            } else if (s[i] == '%' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        size_t eq = pair.find('=');
        fields.emplace_back(unescape(pair.substr(0, eq)),
                            eq == std::string::npos ? "" : unescape(pair.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

}  // namespace tidewind::test
