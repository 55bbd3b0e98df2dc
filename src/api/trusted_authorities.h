#pragma once

#include <curl/curl.h>

// SSL_CERT_FILE (a file) and SSL_CERT_DIR (a folder) name the certificate authorities to trust
// instead of the system's, as OpenSSL-based tools take them; verification itself is never off.
void set_trusted_authorities(CURL* handle);
