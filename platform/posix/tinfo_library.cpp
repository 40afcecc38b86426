#include "tinfo_library.h"

#include "loaded_symbol.h"

namespace {

TinfoLibrary lib;

bool load() {
    void* handle = dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    const bool bound = bindSymbol(handle, "setupterm", lib.setupterm) &&
                       bindSymbol(handle, "set_curterm", lib.setCurterm) &&
                       bindSymbol(handle, "del_curterm", lib.delCurterm) &&
                       bindSymbol(handle, "tigetflag", lib.tigetflag) &&
                       bindSymbol(handle, "tigetstr", lib.tigetstr) &&
                       bindSymbol(handle, "tiparm", lib.tiparm) &&
                       bindSymbol(handle, "use_extended_names", lib.useExtendedNames);
    if (!bound)
        dlclose(handle);
    return bound;
}

} // namespace

const TinfoLibrary* loadTinfoLibrary() {
    static const bool loaded = load();
    return loaded ? &lib : nullptr;
}
