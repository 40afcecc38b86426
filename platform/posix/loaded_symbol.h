// A function of a library opened with dlopen, taken by its name.
#pragma once

#include <dlfcn.h>

template <typename Function> bool bindSymbol(void* handle, const char* name, Function& f) {
    f = reinterpret_cast<Function>(dlsym(handle, name));
    return f != nullptr;
}
