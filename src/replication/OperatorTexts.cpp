/*
 * Builds the Spanish messages shown to the operator, each fixed phrase converted with ansi and
 * joined to the names, hosts, counts and server texts given. Some messages are built from others:
 * silentServerText joins unreachableText and silenceText, and both refused texts go through
 * notSavedText.
 */
#include "replication/OperatorTexts.h"

#include "base/AnsiCodec.h"

namespace envio {

std::string noOriginText() {
    return ansi("Debe indicar las compañías origen y destino.");
}

std::string notConnectedText(const char* action) {
    return ansi("Debe conectarse a la compañía origen (botón \"Conectar\") antes de ") + ansi(action) + ".";
}

// The verb is singular or plural to agree with the object named in `action`. Unlike
// notConnectedText, `action` is inserted here as given, without ansi.
std::string busyText(const char* action, bool pluralObject) {
    return ansi(pluralObject ? "No se pueden " : "No se puede ") + action +
           ansi(" mientras se envía información; espere a que termine el envío.");
}

std::string unreachableText(const std::string& location) {
    return ansi("No se pudo entablar conexión con la BD ") + location;
}

std::string silenceText(const std::string& host, int seconds) {
    return ansi("el servidor ") + host + ansi(" no respondió en ") + std::to_string(seconds) + " segundos";
}

std::string silentServerText(const std::string& location, const std::string& host, int seconds) {
    return unreachableText(location) + ": " + silenceText(host, seconds);
}

std::string linkLostText(const std::string& location, const std::string& serverText) {
    return ansi("Se perdió la conexión con la BD ") + location + ansi(" durante el envío: ") + serverText;
}

std::string originLostText(const std::string& serverText) {
    return ansi("Se perdió la conexión con la base de datos origen; el envío se abandonó. ") + serverText;
}

std::string originSilentText(const std::string& host, int seconds) {
    return ansi("El servidor de la base de datos origen (") + host + ansi(") no respondió en ") +
           std::to_string(seconds) + ansi(" segundos; el envío se abandonó.");
}

namespace {

// `refused` supplies its own closing punctuation. The server's text follows on a line of its own
// after the reminder that nothing was saved.
std::string notSavedText(const std::string& refused, const std::string& serverText) {
    return ansi("No se grabó la lista de compañías: la base de datos rechazó ") + refused +
           ansi(" Los cambios siguen sin grabar.\n") + serverText;
}

} // namespace

// Only the advice to correct and save again goes through ansi; `id` and `code` are inserted as
// given.
std::string refusedRowText(const std::string& id, const std::string& code, const std::string& serverText) {
    return notSavedText("la fila con Id " + id + " y CodCia " + code +
                            ansi("; corríjala y pulse \"Grabar\" de nuevo."),
                        serverText);
}

std::string refusedDeleteText(const std::string& serverText) {
    return notSavedText(ansi("el borrado de una fila."), serverText);
}

} // namespace envio
