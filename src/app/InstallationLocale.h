#pragma once

#include <QString>
#include <QStringList>

namespace envio {

// The regional formats one installation's journals are written in, whichever program writes them and
// whoever runs it: the value "FormatoRegional" of the settings file beside the installation directory (a
// locale name such as "es_CO"); when it is absent or empty, the system's own locale as its settings files
// name it (read once per process), not the caller's environment; "C" when they name none.
QString installationLocaleName();

// The locale the system's files name: in the first of `files` that names one, LC_ALL, else LC_TIME, else LANG
// (lines such as LANG=es_CO.UTF-8 or LANG="es_CO.UTF-8"); empty when none does.
QString systemLocaleName(const QStringList& files = {QStringLiteral("/etc/default/locale"),
                                                     QStringLiteral("/etc/locale.conf")});

} // namespace envio
