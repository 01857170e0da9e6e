/*
 * Picks the locale name for an installation's journals: systemLocaleName reads key=value files,
 * and installationLocaleName prefers the settings file's FormatoRegional, falling back to the
 * system's locale (cached once per process off Windows) or "C".
 */
#include "app/InstallationLocale.h"

#include "app/InstallDirectory.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <map>

namespace envio {

QString systemLocaleName(const QStringList& files) {
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        std::map<QString, QString> values;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            // Comment lines are skipped, and so are lines with no key before '=' (no '=' at all,
            // or '=' first).
            if (line.startsWith(QLatin1Char('#')) || equals <= 0)
                continue;
            QString value = line.mid(equals + 1).trimmed();
            // Quotes are stripped only when both ends match: LANG="es_CO.UTF-8" gives es_CO.UTF-8,
            // while a value opened with one kind of quote and closed with the other stays as
            // written.
            if (value.size() >= 2 &&
                (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            // A key set twice in one file keeps its last value.
            values[line.left(equals).trimmed()] = value;
        }
        // An empty value counts as unset, so an empty LC_ALL falls through to LC_TIME; a file that
        // names none passes to the next file.
        for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
            const auto found = values.find(QLatin1String(name));
            if (found != values.end() && !found->second.isEmpty())
                return found->second;
        }
    }
    return {};
}

QString installationLocaleName() {
    const QSettings settings(SettingsFileSource::settingsFilePath(), QSettings::IniFormat);
    const QString chosen = settings.value(QStringLiteral("FormatoRegional")).toString().trimmed();
    if (!chosen.isEmpty())
        return chosen;
#ifdef _WIN32
    // A service runs with the system's own regional settings.
    return QLocale::system().name();
#else
    // The system's choice is read once: a new one takes effect when the program starts again.
    static const QString system = [] {
        const QString named = systemLocaleName();
        return named.isEmpty() ? QStringLiteral("C") : named;
    }();
    return system;
#endif
}

} // namespace envio
