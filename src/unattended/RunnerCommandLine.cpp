/*
 * Reads the runner's argv into `RunnerCommandLine`, turns its positional arguments into
 * `StartArguments`, and holds the help text. `parse` walks the arguments once. Known options set
 * their fields, and options with a value take the next argument. Anything else, and everything
 * after "--", is positional. The first bad option value stops the walk with `error` set. Otherwise
 * the rules between options are checked after the loop. `runArguments` checks how many positional
 * arguments there are and logs the usage or the password-file refusal. It leaves the building to
 * `runnerArguments`, which reads a "-" password from its file.
 */
#include "unattended/RunnerCommandLine.h"

#include "app/LogPriority.h"
#include "app/PasswordFile.h"
#include "base/AnsiCodec.h"
#include "db/Error.h"

#include <charconv>
#include <string_view>

namespace envio {

namespace {

// The whole number following option `i`, from `least` to `most`; nothing when it is missing or not one.
std::optional<int> wholeArgument(int argc, char** argv, int i, int least, int most) {
    // The value sits at `i + 1`; when the option is the last argument the view is empty and is
    // refused below.
    const std::string_view n = i + 1 < argc ? std::string_view(argv[i + 1]) : std::string_view();
    int value = 0;
    const auto [end, failure] = std::from_chars(n.data(), n.data() + n.size(), value);
    // The whole text must be the number, so "12x" is refused: `from_chars` reads 12 but stops at
    // 'x'. A value too large for int fails with `result_out_of_range`, and `least`/`most` bound
    // the rest; for example "--parallel 40" is refused against 32.
    if (n.empty() || failure != std::errc() || end != n.data() + n.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

} // namespace

RunnerCommandLine RunnerCommandLine::parse(int argc, char** argv) {
    RunnerCommandLine line;
    bool optionsEnded = false;
    // Starts at 1 to pass over the program name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (optionsEnded) {
            // After "--" every argument, even "--help", is positional.
            line.positional.emplace_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            line.help = true;
        } else if (a == "--version") {
            line.version = true;
        } else if (a == "--password-file" || a == "--summary-json" || a == "--metrics") {
            // The file name is taken verbatim, even when it is empty or begins with a dash. A
            // missing one returns at once, so the arguments after it are never read and the checks
            // after the loop are skipped.
            if (i + 1 >= argc) {
                line.error = std::string(a) + " necesita un nombre de archivo";
                return line;
            }
            (a == "--password-file"  ? line.passwordFile
             : a == "--summary-json" ? line.summaryJson
                                     : line.metrics) = argv[++i];
        } else if (a == "--status") {
            line.status = true;
        } else if (a == "--verify") {
            line.verify = true;
        } else if (a == "--repair") {
            line.repair = true;
        } else if (a == "--delete-extra") {
            line.deleteExtra = true;
        } else if (a == "--destination") {
            // Unlike the file options, an empty destination code is refused.
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                line.error = "--destination necesita el código de una compañía destino";
                return line;
            }
            // Each repetition appends, and duplicates are kept.
            line.destinations.emplace_back(argv[++i]);
        } else if (a == "--json") {
            line.json = true;
        } else if (a == "--parallel" || a == "--network-wait") {
            const bool lanes = a == "--parallel";
            // `least` is 1, so neither field can be set to 0, which stays meaning "not given".
            const int most = lanes ? 32 : 3600;
            const std::optional<int> value = wholeArgument(argc, argv, i, 1, most);
            if (!value) {
                line.error = std::string(a) + " necesita un número de 1 a " + std::to_string(most);
                return line;
            }
            (lanes ? line.lanes : line.networkWait) = *value;
            // Skips the value that `wholeArgument` consumed.
            ++i;
        } else if (a == "--drain") {
            // The number is optional: a next argument that is not one is left for what follows.
            line.drainSeconds = 600;
            // "--drain 900" gives 900. "--drain SERVER" keeps 600 and leaves SERVER positional,
            // and so does "--drain 0", since 0 is below the least of 1.
            if (const std::optional<int> seconds = wholeArgument(argc, argv, i, 1, 86400)) {
                line.drainSeconds = *seconds;
                ++i;
            }
        } else if (a == "--warn-age" || a == "--crit-age") {
            // A zero age is accepted, so with "--warn-age 0" any dated pending event warns.
            const std::optional<int> minutes = wholeArgument(argc, argv, i, 0, 5256000);
            if (!minutes) {
                line.error = std::string(a) + " necesita un número de minutos";
                return line;
            }
            (a == "--warn-age" ? line.warnAgeMinutes : line.critAgeMinutes) = *minutes;
            ++i;
        } else {
            line.positional.emplace_back(a);
        }
    }
    // Reached only when every option value was understood. Only the first broken rule is reported,
    // in this order: with "--json --status --verify", the first rule passes because `status` is
    // set, so the `--status` conflict is the error.
    const bool checking = line.verify || line.repair;
    if (line.json && !line.status && !checking)
        line.error = "--json solo acompaña a --status, --verify o --repair";
    else if (line.status && checking)
        line.error = "--status no se combina con --verify ni --repair";
    else if ((line.deleteExtra && !line.repair) || (!line.destinations.empty() && !checking))
        line.error = line.deleteExtra && !line.repair ? "--delete-extra solo acompaña a --repair"
                                                      : "--destination solo acompaña a --verify o --repair";
    // `help` and `version` do not exempt a line from these checks; `error` may be set alongside
    // them.
    return line;
}

StartArguments runnerArguments(const std::vector<std::string>& positional,
                               const std::optional<std::string>& passwordFile) {
    // An empty first entry comes before the positional arguments, as a program name comes before
    // the arguments of a command line.
    QStringList commandLine{QString()};
    // Decoded with the locale's 8-bit encoding, as the arguments arrived from the system.
    for (const std::string& a : positional)
        commandLine.append(QString::fromLocal8Bit(a.c_str()));
    StartArguments arguments = StartArguments::fromCommandLine(commandLine);
    // Only a password that is exactly "-" is read from a file. `resolvePassword` raises `Error`
    // when it cannot supply one.
    if (arguments.password == "-")
        arguments.password =
            toAnsi(QString::fromLocal8Bit(resolvePassword(arguments.password, passwordFile).c_str()));
    return arguments;
}

std::optional<StartArguments> runArguments(const std::vector<std::string>& positional, bool noRetry,
                                           const std::optional<std::string>& passwordFile) {
    // Four arguments are required, five are accepted only with `noRetry`, and the company, the
    // fourth, must not be empty. For example, five arguments with `noRetry` false log the usage.
    if (positional.size() < 4 || positional.size() > (noRetry ? 5U : 4U) || positional[3].empty()) {
        logLine(LogPriority::Failure, runnerUsage());
        return std::nullopt;
    }
    try {
        return runnerArguments(positional, passwordFile);
    } catch (const Error& e) {
        logLine(LogPriority::Failure, std::string("envio-precios-run: ") + e.what());
        return std::nullopt;
    }
}

// One string holding the synopsis, the options and every exit code.
std::string runnerUsage() {
    return "uso: envio-precios-run [opciones] SERVIDOR USUARIO CLAVE COMPAÑÍA_ORIGEN [1]\n"
           "     envio-precios-run --status [--json] [--warn-age MIN] [--crit-age MIN] [--password-file "
           "ARCHIVO]\n"
           "                       SERVIDOR USUARIO CLAVE COMPAÑÍA_ORIGEN\n"
           "     envio-precios-run --verify [--json] [--metrics ARCHIVO] [--destination CÓDIGO]...\n"
           "                       SERVIDOR USUARIO CLAVE COMPAÑÍA_ORIGEN\n"
           "     envio-precios-run --repair [--delete-extra] [--destination CÓDIGO]... SERVIDOR USUARIO "
           "CLAVE "
           "COMPAÑÍA_ORIGEN\n"
           "Un envío de los eventos pendientes de la compañía origen a sus compañías destino; con --status, "
           "solo el estado de la cola, leído sin escribir nada.\n"
           "  CLAVE  la clave del usuario; \"-\" la lee del archivo de --password-file, de "
           "ENVIO_PASSWORD_FILE o de $CREDENTIALS_DIRECTORY/password (LoadCredential= de systemd)\n"
           "  1      no reintentar los eventos que ya fallaron\n"
           "opciones:\n"
           "  --password-file ARCHIVO  archivo con la clave (primera línea; sin permisos para otros "
           "usuarios)\n"
           "  --summary-json ARCHIVO   resumen del envío para programas de supervisión\n"
           "  --parallel N             compañías destino servidas a la vez (1 a 32; por omisión \"Paralelo\" "
           "del archivo de configuración, o 8)\n"
           "  --drain [SEGUNDOS]       envía de nuevo en seguida mientras alguna compañía destino llenó su "
           "lectura de 100 eventos, hasta agotar los pendientes o SEGUNDOS (600); el resumen y el código de "
           "salida cubren todo\n"
           "  --network-wait SEGUNDOS  cuánto puede callar un servidor antes de darlo por inalcanzable (1 a "
           "3600; por omisión \"EsperaRed\" del archivo de configuración, o 30), para todo servidor, el del "
           "ingreso incluido; también con --status, --verify y --repair\n"
           "  --metrics ARCHIVO        métricas del envío (o de --verify) en el formato de texto de "
           "Prometheus (colector textfile del node exporter)\n"
           "  --status                 por compañía destino: eventos pendientes (los que un envío mandaría), "
           "ignorados (los que ningún envío manda), antigüedad del más antiguo de cada uno, última nota de "
           "error y último sellado\n"
           "  --json                   con --status, --verify o --repair: el resultado en JSON\n"
           "  --warn-age MIN           con --status: aviso cuando el pendiente más antiguo tiene MIN minutos "
           "(15)\n"
           "  --crit-age MIN           con --status: crítico desde MIN minutos (60)\n"
           "  --verify                 compara cada compañía destino con el origen en las seis tablas "
           "replicadas, sin escribir nada: filas que faltan, sobran o difieren, y las que tienen un evento "
           "en camino\n"
           "  --repair                 verifica y deja cada compañía destino igual al origen (escribe las "
           "filas que faltan o difieren; carga también una sucursal nueva)\n"
           "  --delete-extra           con --repair: borra las filas que sobran en las tablas de precios "
           "(nunca "
           "un artículo)\n"
           "  --destination CÓDIGO     con --verify o --repair: solo esa compañía destino (se puede "
           "repetir)\n"
           "  --help                   esta ayuda\n"
           "  --version                la versión\n"
           "códigos de salida:\n"
           "  0    el envío terminó\n"
           "  1    un fallo abandonó el envío, o falló un paso anterior (ingreso, conexión)\n"
           "  2    el envío no se hizo: sin compañía origen, u otro envío del mismo directorio de "
           "instalación en "
           "curso\n"
           "  64   uso incorrecto (argumentos, archivo de la clave)\n"
           "  130  detenido por SIGINT, 143 detenido por SIGTERM, tras terminar el evento en curso\n"
           "códigos de salida de --verify y --repair:\n"
           "  0 todas las compañías verificadas son iguales al origen; 1 alguna no lo es o no se pudo "
           "verificar; 2 y 64 como arriba\n"
           "códigos de salida de --status (como un complemento de supervisión):\n"
           "  0 OK, 1 AVISO, 2 CRÍTICO por la antigüedad del pendiente más antiguo (uno sin fecha de "
           "registro "
           "es crítico); 3 DESCONOCIDO cuando no pudo leer el origen o su servidor no respondió a tiempo\n"
           "con JOURNAL_STREAM (salida al diario de systemd) cada línea lleva su prioridad: <3> fallo, <4> "
           "evento rechazado o destino sin conexión, <6> avance\n";
}

} // namespace envio
