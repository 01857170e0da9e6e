#pragma once

#include <string>

namespace envio {

// Spanish texts the program says about send runs, in the code page of the journals and the database.
std::string noOriginText(); // a run without an origin company
// An action refused before "Conectar"; `action` is UTF-8 source text, "enviar" for a send run.
std::string notConnectedText(const char* action = "enviar");
// An action refused while a send run is in progress; `action` is already in the code page. With a plural
// object ("abrir los eventos pendientes") the verb agrees: "No se pueden abrir...".
std::string busyText(const char* action, bool pluralObject = false);
// "Grabar" stopped at a destination row the database refused, named by its Id and company code (code-page
// texts); the database's own message follows.
std::string refusedRowText(const std::string& id, const std::string& code, const std::string& serverText);
// "Grabar" stopped at the delete of a destination row the database refused.
std::string refusedDeleteText(const std::string& serverText);

// Error journal lines of a destination given up for the run, `location` its database location.
std::string unreachableText(const std::string& location);
std::string silentServerText(const std::string& location, const std::string& host, int seconds);
// "el servidor H no respondió en N segundos"
std::string silenceText(const std::string& host, int seconds);
std::string linkLostText(const std::string& location, const std::string& serverText);
// The run abandoned because the origin's link was lost or its server went silent.
std::string originLostText(const std::string& serverText);
std::string originSilentText(const std::string& host, int seconds);

} // namespace envio
