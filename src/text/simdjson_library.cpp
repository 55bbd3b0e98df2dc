#include "text/simdjson_library.h"

#include <dlfcn.h>

#include <simdjson.h>

#include <stdexcept>
#include <string>

#ifndef VANTLE_SIMDJSON_SONAME
#define VANTLE_SIMDJSON_SONAME "libsimdjson.so.14"
#endif

namespace {

using ActiveImplementation = simdjson::internal::atomic_ptr<const simdjson::implementation>& (*)();
using ValidateUtf8 = bool (*)(const char*, size_t) noexcept;

struct Library {
    ActiveImplementation active_implementation = nullptr;
    ValidateUtf8 validate_utf8 = nullptr;
};

template <typename Function>
void bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) throw std::runtime_error(std::string(VANTLE_SIMDJSON_SONAME " lacks ") + name);
}

Library open_library() {
    void* library = dlopen(VANTLE_SIMDJSON_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(std::string("cannot load the JSON reader: ") + dlerror());
    Library api;
    // The two functions of the library that the program's inlined parts of simdjson call; the
    // rest of the library is reached through the implementation's virtual functions.
    bind(library, "_ZN8simdjson25get_active_implementationEv", api.active_implementation);
    bind(library, sizeof(size_t) == 8 ? "_ZN8simdjson13validate_utf8EPKcm" : "_ZN8simdjson13validate_utf8EPKcj",
         api.validate_utf8);
    return api;
}

const Library& library() {
    static const Library api = open_library();
    return api;
}

}  // namespace

bool is_valid_utf8_answer(std::string_view text) { return library().validate_utf8(text.data(), text.size()); }

// The program links no simdjson library: these stand in for the library's own functions and call
// them once it is opened.
namespace simdjson {

internal::atomic_ptr<const implementation>& get_active_implementation() {
    return library().active_implementation();
}

bool validate_utf8(const char* buf, size_t len) noexcept { return library().validate_utf8(buf, len); }

}  // namespace simdjson
