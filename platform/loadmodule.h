// Optional parts built as shared modules, loaded when first needed so that
// a start does not pay for them.
#pragma once

#include <dlfcn.h>

#include <cstdio>

namespace plat {

// The address of `symbol` in the module at `path`, which stays loaded;
// null when either cannot be had, the loader's reason then on standard
// error under `what`.
inline void* LoadModuleSymbol(const char* path, const char* symbol, const char* what) {
    void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    void* address = module ? ::dlsym(module, symbol) : nullptr;
    if (!address) std::fprintf(stderr, "kestrova: %s cannot be loaded: %s\n", what, ::dlerror());
    return address;
}

}  // namespace plat
