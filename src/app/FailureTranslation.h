#pragma once

#include <QString>
#include <exception>
#include <string>

namespace envio {

// The text shown to the operator for a failure nobody else handled. The message is in code-page bytes.
// A rejected user name or password, a database file that cannot be opened and a server that cannot be
// reached get a Spanish explanation; so do a database another program holds open without sharing it and a
// permission the user lacks, with the server's own text after the explanation. Every other failure is shown
// whole after a Spanish prefix.
QString translateFailure(const std::string& message);
// The same for a failure as it was raised: a server that was found and then said nothing within the network
// wait is told as such ("El servidor … no respondió en N segundos."), not as one that cannot be found.
QString translateFailure(const std::exception& failure);

} // namespace envio
