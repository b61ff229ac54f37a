#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tidewind::engine {

// Turns sprite files (PNG or SVG) into pixels on a thread of its own, so no frame waits while a
// picture is rasterised. The game thread asks, takes what is finished and hands it to the driver.
class SpriteDecoder {
public:
    // A decoded picture: RGBA bytes in GL's row order (bottom row first), `width` x `height`, inside
    // a border of `kBorder` pixels that repeats the picture's edge, so a packed copy filters at its
    // edges as a texture of its own does.
    struct Picture {
        std::string name;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;  // (width + 2 kBorder) x (height + 2 kBorder)
        bool failed = false;        // the file could not be read; `error` says why
        std::string error;
        int stride() const { return width + 2 * kBorder; }
    };
    static constexpr int kBorder = 1;

    SpriteDecoder();
    ~SpriteDecoder();
    SpriteDecoder(const SpriteDecoder&) = delete;
    SpriteDecoder& operator=(const SpriteDecoder&) = delete;

    // Queues the file for the picture `name`; `urgent` ones (wanted by a frame now) go before the
    // ones asked for ahead of time.
    void Request(std::string name, std::string file, bool urgent);
    // Moves the finished pictures into `out` (cleared first); never waits.
    void TakeFinished(std::vector<Picture>& out);
    // Moves a queued picture before the ones asked for ahead of time: a frame wants it now.
    void Hurry(std::string_view name);
    // Waits until every picture asked for so far is finished.
    void WaitIdle();
    // Pictures asked for and not yet taken.
    int Outstanding() const;

    // Reads one file as the thread does; for callers that want the picture now.
    static Picture Decode(const std::string& name, const std::string& file);

private:
    struct Job {
        std::string name, file;
    };
    void Run();

    mutable std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<Job> _urgent, _ahead;
    std::vector<Picture> _finished;
    int _outstanding = 0;
    bool _busy = false, _stop = false;
    std::thread _thread;
};

}  // namespace tidewind::engine
