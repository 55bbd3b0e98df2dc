/*
 * Applies the certificate authorities named in the environment to a curl handle, each variable
 * independently of the other.
 */
#include "api/trusted_authorities.h"

#include <cstdlib>
#include <filesystem>

#include "api/curl_api.h"

void set_trusted_authorities(CURL* handle) {
    // Passed so that a failed file check counts as false instead of throwing.
    std::error_code ignored;
    const char* file = std::getenv("SSL_CERT_FILE");
    if (file != nullptr && std::filesystem::is_regular_file(file, ignored))
        curl().easy_setopt(handle, CURLOPT_CAINFO, file);
    const char* folder = std::getenv("SSL_CERT_DIR");
    if (folder != nullptr && std::filesystem::is_directory(folder, ignored))
        curl().easy_setopt(handle, CURLOPT_CAPATH, folder);
}
