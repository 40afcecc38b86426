#include "tinfo_library.h"

#include <dlfcn.h>

namespace {

template <typename Function> bool bind(void* handle, const char* name, Function& f) {
    f = reinterpret_cast<Function>(dlsym(handle, name));
    return f != nullptr;
}

TinfoLibrary lib;

bool load() {
    void* handle = dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    const bool bound =
        bind(handle, "setupterm", lib.setupterm) && bind(handle, "set_curterm", lib.setCurterm) &&
        bind(handle, "del_curterm", lib.delCurterm) && bind(handle, "tigetflag", lib.tigetflag) &&
        bind(handle, "tigetstr", lib.tigetstr) && bind(handle, "tiparm", lib.tiparm) &&
        bind(handle, "use_extended_names", lib.useExtendedNames);
    if (!bound)
        dlclose(handle);
    return bound;
}

} // namespace

const TinfoLibrary* loadTinfoLibrary() {
    static const bool loaded = load();
    return loaded ? &lib : nullptr;
}
