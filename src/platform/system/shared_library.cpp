/*
 * Opens a library with dlopen, looks up names in it on request and closes it on destruction, after
 * which pointers obtained from it must not be used.
 */
#include "platform/system/shared_library.h"

#include <dlfcn.h>

namespace tidewind::platform {

SharedLibrary::SharedLibrary(const char* file) : _handle(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (!_handle) {
        const char* why = dlerror();
        _error = why ? why : file;
    }
}

SharedLibrary::~SharedLibrary() {
    if (_handle) dlclose(_handle);
}

void* SharedLibrary::Find(const char* symbol) {
    if (!_handle) return nullptr;
    // Clears an older error, so the text read after a failed lookup belongs to this symbol.
    dlerror();
    void* found = dlsym(_handle, symbol);
    if (!found) {
        const char* why = dlerror();
        _error = why ? why : symbol;
    }
    return found;
}

}  // namespace tidewind::platform
