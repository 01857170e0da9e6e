#pragma once

#include <optional>
#include <string>

namespace envio {

// A secret systemd hands the service (LoadCredential=): the file `name` in the directory named by
// CREDENTIALS_DIRECTORY, readable by the service's user only. Nothing when the variable is not set.
std::optional<std::string> serviceCredentialPath(const std::string& name);

} // namespace envio
