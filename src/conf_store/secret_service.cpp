/*
 * Performs one keyring operation per call by opening libsecret at run time and calling it through
 * looked-up function pointers. Each entry point passes a lambda to a common wrapper, which loads
 * the library, runs the lambda and turns exceptions into a failed reply. Inside, an attribute
 * table selects the item, and the result or the GLib error is copied into a reply before the
 * library's memory is released.
 */
#include "conf_store/secret_service.h"

#include <dlfcn.h>
#include <libsecret/secret.h>

#include <stdexcept>
#include <string>

namespace {

SecretSchema make_schema() {
    SecretSchema schema{};
    schema.name = "org.vantle.AccessToken";
    schema.flags = SECRET_SCHEMA_NONE;
    // The other attribute slots stay zeroed by the initialization above, and the first one with a
    // null name ends the list for libsecret.
    schema.attributes[0] = {"api_type", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

// With no flags set, libsecret matches on the schema name as well as the attributes, so changing
// the name would leave items already stored unfound.
const SecretSchema kSchema = make_schema();

// The functions of libsecret and of the GLib it brings, found in the opened library.
struct Library {
    // decltype takes only the type from the header and makes no reference for the linker, so the
    // program starts without libsecret installed.
    decltype(&g_hash_table_new) hash_table_new = nullptr;
    decltype(&g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&g_str_hash) str_hash = nullptr;
    decltype(&g_str_equal) str_equal = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&secret_password_lookupv_sync) lookup = nullptr;
    decltype(&secret_password_storev_sync) store = nullptr;
    decltype(&secret_password_clearv_sync) clear = nullptr;
    decltype(&secret_password_free) password_free = nullptr;
};

template <typename Function>
void bind(void* library, const char* name, Function& function) {
    // dlsym on this handle also searches the library's dependencies, which is how the g_ functions
    // are found.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) throw std::runtime_error(std::string("libsecret lacks ") + name);
}

Library open_library() {
    // RTLD_NOW resolves symbols here, so a broken installation fails as a load error and not in
    // the middle of a call. The handle stays open, as the pointers in `api` depend on it.
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(std::string("cannot load libsecret: ") + dlerror());
    Library api;
    bind(library, "g_hash_table_new", api.hash_table_new);
    bind(library, "g_hash_table_insert", api.hash_table_insert);
    bind(library, "g_hash_table_unref", api.hash_table_unref);
    bind(library, "g_str_hash", api.str_hash);
    bind(library, "g_str_equal", api.str_equal);
    bind(library, "g_error_free", api.error_free);
    bind(library, "secret_password_lookupv_sync", api.lookup);
    bind(library, "secret_password_storev_sync", api.store);
    bind(library, "secret_password_clearv_sync", api.clear);
    bind(library, "secret_password_free", api.password_free);
    return api;
}

// The attributes that find the item of `api_type`, held for one call.
class Attributes {
public:
    // The table is made without destroy functions and only borrows its key and value. type_
    // therefore keeps a NUL-terminated copy of the view for as long as the table lives.
    Attributes(const Library& api, std::string_view api_type) : api_(api), type_(api_type) {
        table_ = api_.hash_table_new(api_.str_hash, api_.str_equal);
        api_.hash_table_insert(table_, const_cast<char*>("api_type"), type_.data());
    }
    ~Attributes() { api_.hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* table() const { return table_; }

private:
    const Library& api_;
    std::string type_;
    GHashTable* table_;
};

// Takes ownership of `error`: the message is copied into the reply before the error is freed.
SecretReply failed(const Library& api, GError* error) {
    SecretReply reply{SecretReply::State::failed, error != nullptr ? error->message : "the keyring refused"};
    if (error != nullptr) api.error_free(error);
    return reply;
}

template <typename Call>
SecretReply guarded(Call call) {
    try {
        return call(open_library());
    } catch (const std::exception& e) {
        return {SecretReply::State::failed, e.what()};
    }
}

}  // namespace

SecretReply secret_lookup(std::string_view api_type) {
    return guarded([&](const Library& api) {
        Attributes attributes(api, api_type);
        GError* error = nullptr;
        gchar* found = api.lookup(&kSchema, attributes.table(), nullptr, &error);
        // A null result means either a failure or no item, so the error is tested first.
        if (error != nullptr) return failed(api, error);
        if (found == nullptr) return SecretReply{SecretReply::State::absent, ""};
        // Copies the secret into the reply, since password_free wipes and releases the library's
        // buffer.
        SecretReply reply{SecretReply::State::done, found};
        api.password_free(found);
        return reply;
    });
}

SecretReply secret_store(std::string_view api_type, std::string_view token) {
    return guarded([&](const Library& api) {
        Attributes attributes(api, api_type);
        const std::string label = "vantle: access token for " + std::string(api_type);
        // A view need not end in NUL, so the token is copied to get a C string.
        const std::string secret(token);
        GError* error = nullptr;
        if (!api.store(&kSchema, attributes.table(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                       &error))
            return failed(api, error);
        return SecretReply{SecretReply::State::done, ""};
    });
}

SecretReply secret_clear(std::string_view api_type) {
    return guarded([&](const Library& api) {
        Attributes attributes(api, api_type);
        GError* error = nullptr;
        const bool cleared = api.clear(&kSchema, attributes.table(), nullptr, &error);
        // False from clear also covers both a failure and nothing to remove; only without an error
        // does it mean absent.
        if (error != nullptr) return failed(api, error);
        return SecretReply{cleared ? SecretReply::State::done : SecretReply::State::absent, ""};
    });
}
