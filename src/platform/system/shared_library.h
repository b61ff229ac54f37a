#pragma once
#include <string>

namespace tidewind::platform {

// A system library opened when first needed rather than at start-up: the libraries behind the
// web form and the desktop notifications bring dozens more with them that most runs never use.
class SharedLibrary {
public:
    // Null handle when the library is not installed; `Error` says why.
    explicit SharedLibrary(const char* file);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const { return _handle != nullptr; }
    const std::string& Error() const { return _error; }

    // Points `fn` at the library's function of that name; false (and `Error` set) when it lacks it.
    template <class F>
    bool Bind(const char* symbol, F*& fn) {
        fn = reinterpret_cast<F*>(Find(symbol));
        return fn != nullptr;
    }

private:
    void* Find(const char* symbol);

    void* _handle = nullptr;
    std::string _error;
};

}  // namespace tidewind::platform
