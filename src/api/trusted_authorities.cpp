#include "api/trusted_authorities.h"

#include <cstdlib>
#include <filesystem>

#include "api/curl_api.h"

void set_trusted_authorities(CURL* handle) {
    std::error_code ignored;
    const char* folder = std::getenv("SSL_CERT_DIR");
    const bool own_folder = folder != nullptr && std::filesystem::is_directory(folder, ignored);
    if (own_folder) curl().easy_setopt(handle, CURLOPT_CAPATH, folder);
    const char* file = std::getenv("SSL_CERT_FILE");
    if (file != nullptr && std::filesystem::is_regular_file(file, ignored))
        curl().easy_setopt(handle, CURLOPT_CAINFO, file);
    else if (curl().easy_getinfo(handle, CURLINFO_CAINFO, &file) != CURLE_OK || file == nullptr ||
             !std::filesystem::is_regular_file(file, ignored))
        return;
    if (!own_folder) curl().easy_setopt(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
}
