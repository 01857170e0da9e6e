#include "replication/OperatorTexts.h"

#include "base/AnsiCodec.h"

namespace envio {

std::string noOriginText() {
    return ansi("Debe indicar las compañías origen y destino.");
}

std::string notConnectedText(const char* action) {
    return ansi("Debe conectarse a la compañía origen (botón \"Conectar\") antes de ") + ansi(action) + ".";
}

std::string busyText(const char* action, bool pluralObject) {
    return ansi(pluralObject ? "No se pueden " : "No se puede ") + action +
           ansi(" mientras se envía información; espere a que termine el envío.");
}

namespace {

std::string notSavedText(const std::string& refused, const std::string& serverText) {
    return ansi("No se grabó la lista de compañías: la base de datos rechazó ") + refused +
           ansi(" Los cambios siguen sin grabar.\n") + serverText;
}

} // namespace

std::string refusedRowText(const std::string& id, const std::string& code, const std::string& serverText) {
    return notSavedText("la fila con Id " + id + " y CodCia " + code +
                            ansi("; corríjala y pulse \"Grabar\" de nuevo."),
                        serverText);
}

std::string refusedDeleteText(const std::string& serverText) {
    return notSavedText(ansi("el borrado de una fila."), serverText);
}

} // namespace envio
