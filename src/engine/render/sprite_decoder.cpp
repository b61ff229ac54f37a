/*
 * Runs one worker thread that takes jobs from two queues, urgent first, decodes each file and
 * collects the pictures until the game thread takes them. One mutex guards the queues, the
 * finished list, the counter and both flags, but is released while a file decodes. _wake tells the
 * worker of a job or of the stop, and _idle tells WaitIdle that nothing is left. Decode uses no
 * members, so it can also run on the caller's thread.
 */
#include "engine/render/sprite_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tidewind::engine {

// _thread is the last member declared, so the mutex, conditions and queues exist before Run
// starts; keep it last.
SpriteDecoder::SpriteDecoder() : _thread([this] { Run(); }) {}

// Jobs still queued are dropped, but join waits for a picture already being decoded.
SpriteDecoder::~SpriteDecoder() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void SpriteDecoder::Request(std::string name, std::string file, bool urgent) {
    {
        std::lock_guard lock(_mutex);
        (urgent ? _urgent : _ahead).push_back({std::move(name), std::move(file)});
        // Falls again only in TakeFinished, so it counts queued, decoding and finished pictures
        // alike.
        ++_outstanding;
    }
    _wake.notify_one();
}

void SpriteDecoder::TakeFinished(std::vector<Picture>& out) {
    out.clear();
    std::lock_guard lock(_mutex);
    if (_finished.empty()) return;
    // `out` is empty by now, so the worker's list gets its old storage to refill.
    std::swap(out, _finished);
    _outstanding -= static_cast<int>(out.size());
}

void SpriteDecoder::Hurry(std::string_view name) {
    std::lock_guard lock(_mutex);
    auto it = std::find_if(_ahead.begin(), _ahead.end(), [&](const Job& j) { return j.name == name; });
    // Already urgent, being decoded, finished or never asked for: nothing to move.
    if (it == _ahead.end()) return;
    _urgent.push_back(std::move(*it));
    _ahead.erase(it);
}

void SpriteDecoder::WaitIdle() {
    std::unique_lock lock(_mutex);
    // Empty queues are not enough: the last job has left its queue while it is still decoding.
    _idle.wait(lock, [this] { return _urgent.empty() && _ahead.empty() && !_busy; });
}

int SpriteDecoder::Outstanding() const {
    std::lock_guard lock(_mutex);
    return _outstanding;
}

void SpriteDecoder::Run() {
    // SDL keeps per-thread state (its error text) for a thread it did not start; this one frees it.
    struct ThreadState {
        ~ThreadState() { SDL_TLSCleanup(); }
    } threadState;
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_urgent.empty() || !_ahead.empty(); });
        if (_stop) return;
        auto& queue = _urgent.empty() ? _ahead : _urgent;
        Job job = std::move(queue.front());
        queue.pop_front();
        _busy = true;
        lock.unlock();
        Picture picture = Decode(job.name, job.file);
        lock.lock();
        // Stored under the same lock that clears _busy, so whoever WaitIdle releases finds the
        // picture in the list.
        _finished.push_back(std::move(picture));
        _busy = false;
        if (_urgent.empty() && _ahead.empty()) _idle.notify_all();
    }
}

SpriteDecoder::Picture SpriteDecoder::Decode(const std::string& name, const std::string& file) {
    Picture p;
    p.name = name;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    // On little-endian machines this format lies in memory as R, G, B, A bytes.
    SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!rgba || rgba->w <= 0 || rgba->h <= 0) {
        p.failed = true;
        p.error = IMG_GetError();
        if (rgba) SDL_FreeSurface(rgba);
        return p;
    }
    p.width = rgba->w;
    p.height = rgba->h;
    const int stride = p.stride(), rows = p.height + 2 * kBorder;
    // A 4 x 3 picture gets a stride of 6 and 5 rows, so 120 bytes.
    p.rgba.resize(static_cast<size_t>(stride) * rows * 4);
    auto row = [&](int r) { return &p.rgba[static_cast<size_t>(r) * stride * 4]; };
    // The file's top row is GL's last; each row's first and last pixel repeat into the border.
    for (int y = 0; y < p.height; ++y) {
        // With height 3, file row 0 lands in row 3 and file row 2 in row 1.
        uint8_t* out = row(p.height - 1 - y + kBorder);
        // Steps by pitch, since a surface's rows may be padded beyond width * 4.
        const uint8_t* in = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        std::memcpy(out + kBorder * 4, in, static_cast<size_t>(p.width) * 4);
        for (int b = 0; b < kBorder; ++b) {
            std::memcpy(out + b * 4, in, 4);
            std::memcpy(out + (kBorder + p.width + b) * 4, in + (p.width - 1) * 4, 4);
        }
    }
    SDL_FreeSurface(rgba);
    // and the first and last rows into the border above and below
    for (int b = 0; b < kBorder; ++b) {
        // Copies whole rows with their side borders already filled, which also fills the corners;
        // this must stay after the loop above.
        std::memcpy(row(b), row(kBorder), static_cast<size_t>(stride) * 4);
        std::memcpy(row(kBorder + p.height + b), row(kBorder + p.height - 1),
                    static_cast<size_t>(stride) * 4);
    }
    return p;
}

}  // namespace tidewind::engine
