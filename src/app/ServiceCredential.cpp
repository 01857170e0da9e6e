/*
 * Joins CREDENTIALS_DIRECTORY and the name with one slash: "/run/creds" and "/run/creds/" with
 * "password" both give "/run/creds/password".
 */
#include "app/ServiceCredential.h"

#include <cstdlib>

namespace envio {

std::optional<std::string> serviceCredentialPath(const std::string& name) {
    const char* directory = std::getenv("CREDENTIALS_DIRECTORY");
    if (!directory || !*directory)
        return std::nullopt;
    std::string path = directory;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

} // namespace envio
