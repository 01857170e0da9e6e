#include "app/FailureTranslation.h"

#include "base/AnsiCodec.h"
#include "db/Error.h"

#include <optional>
#include <string_view>

namespace envio {

namespace {

bool contains(std::string_view message, std::string_view phrase) {
    return message.find(phrase) != std::string_view::npos;
}

// The text between the first double quote at or after `from` and the next one; empty when there are fewer
// than two.
std::string_view quotedPart(std::string_view message, std::size_t from = 0) {
    const std::size_t open = message.find('"', from);
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = message.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return message.substr(open + 1, close - open - 1);
}

// Firebird 3 and later name the failing operation before the file: 'I/O error during "open" operation for
// file "<path>"' ("CreateFile (open)" on Windows servers). Gives the position of the quote that opens the
// path when the message carries such an open failure.
std::optional<std::size_t> openFailurePathQuote(std::string_view message) {
    for (const std::string_view phrase :
         {std::string_view("I/O error during \"open\" operation for file \""),
          std::string_view("I/O error during \"CreateFile (open)\" operation for file \"")}) {
        const std::size_t at = message.find(phrase);
        if (at != std::string_view::npos)
            return at + phrase.size() - 1;
    }
    return std::nullopt;
}

// The name after "access to TABLE " in a refused-permission message ('no permission for SELECT access to
// TABLE USUARIO'), up to the end of its line; empty for another kind of object.
std::string_view refusedTable(std::string_view message) {
    constexpr std::string_view phrase = "access to TABLE ";
    const std::size_t at = message.find(phrase);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = message.substr(at + phrase.size());
    return rest.substr(0, rest.find_first_of("\r\n"));
}

} // namespace

QString translateFailure(const std::string& message) {
    const std::string_view text = message;
    if (contains(text, "Your user name and password are not defined"))
        return QStringLiteral("El nombre de Usuario o la clave son incorrectas.");

    const QString fileNotFound = QStringLiteral("No se encontró el archivo o la ruta ");
    if (contains(text, "I/O error for file"))
        return fileNotFound + fromAnsi(quotedPart(text));
    if (const std::optional<std::size_t> quote = openFailurePathQuote(text))
        return fileNotFound + fromAnsi(quotedPart(text, *quote));

    if (contains(text, "Unable to complete network request"))
        return QStringLiteral("No se encontró el equipo servidor con nombre ") + fromAnsi(quotedPart(text));

    // Failures the server words in English that an operator meets at login; the server's text follows the
    // explanation, for whoever has to look into it.
    const QString serverText = QStringLiteral("\n") + fromAnsi(text);
    if (contains(text, "Database already opened with engine instance, incompatible with current"))
        return QStringLiteral(
                   "La base de datos %1 está abierta por otro programa que no permite compartirla. "
                   "Ciérrelo e intente de nuevo.")
                   .arg(fromAnsi(quotedPart(text, text.find("for file \"")))) +
               serverText;
    if (contains(text, "no permission for ")) {
        const std::string_view table = refusedTable(text);
        return (table.empty()
                    ? QStringLiteral("El usuario no tiene los permisos necesarios en la base de datos.")
                    : QStringLiteral("El usuario no tiene permiso sobre la tabla %1.").arg(fromAnsi(table))) +
               serverText;
    }

    return QStringLiteral("Se presento el siguiente error: ") + fromAnsi(text);
}

QString translateFailure(const std::exception& failure) {
    if (const auto* silent = dynamic_cast<const LinkSilent*>(&failure))
        return QStringLiteral("El servidor %1 no respondi\u00f3 en %2 segundos.")
            .arg(fromAnsi(silent->host()))
            .arg(silent->seconds());
    return translateFailure(failure.what());
}

} // namespace envio
