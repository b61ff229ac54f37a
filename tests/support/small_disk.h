#pragma once
// Real storage faults for the save tests: a small RAM disk that can be filled up, and a folder
// seen read-only through a bind mount. Both need the right to mount (root here); a test without
// it skips. Every mount goes when its holder does, so none is left behind.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/private_data_dir.h"

namespace tidewind::test {

// A tmpfs of `bytes` at a fresh scratch folder.
class SmallDisk {
public:
    SmallDisk(const std::string& name, size_t bytes) : _path(ScratchDir(name).string()) {
        std::filesystem::create_directories(_path);
        std::string options = "size=" + std::to_string(bytes);
        _mounted = mount("tmpfs", _path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (_mounted) umount2(_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return _mounted; }
    const std::string& Path() const { return _path; }
    // Takes every byte left; Free gives them back.
    void Fill() {
        int fd = open((_path + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) return;
        std::vector<char> block(64 * 1024, 'x');
        for (size_t size = block.size(); size > 0;)
            if (write(fd, block.data(), size) < 0) size /= 2;
        close(fd);
    }
    void Free() { std::filesystem::remove(_path + "/filler"); }

private:
    std::string _path;
    bool _mounted = false;
};

// `source` seen read-only at a fresh scratch folder (as a folder the game may not write).
class ReadOnlyView {
public:
    ReadOnlyView(const std::string& name, const std::string& source) : _path(ScratchDir(name).string()) {
        std::filesystem::create_directories(_path);
        _mounted = mount(source.c_str(), _path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, _path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyView() { umount2(_path.c_str(), MNT_DETACH); }
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;

    bool Mounted() const { return _mounted; }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
    bool _mounted = false;
};

}  // namespace tidewind::test
