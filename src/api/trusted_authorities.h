#pragma once

#include <curl/curl.h>

// SSL_CERT_FILE (a file) and SSL_CERT_DIR (a folder) name the certificate authorities to trust
// instead of the system's, as OpenSSL-based tools take them; verification itself is never off.
// Unless a folder is named, the authorities come from the one file alone (the system's bundle,
// which holds every authority of its folder): libcurl then builds their store once and hands it
// to every further connection of the run, which otherwise reads and parses the file again.
void set_trusted_authorities(CURL* handle);
