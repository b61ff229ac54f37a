#pragma once
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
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
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::yield();
    }
    ~FormServer() {
        _server.stop();
        _thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/form"; }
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
    int _port = 0;
};

}  // namespace tidewind::test
