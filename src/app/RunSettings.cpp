#include "app/RunSettings.h"

#include "app/InstallDirectory.h"

#include <QSettings>
#include <atomic>

namespace envio {

namespace {

// A whole number of the settings file, or `fallback` when it is absent or outside [least, most].
int wholeSetting(const QString& name, int fallback, int least, int most) {
    const QSettings settings(SettingsFileSource::settingsFilePath(), QSettings::IniFormat);
    bool ok = false;
    const int value = settings.value(name, fallback).toInt(&ok);
    return ok && value >= least && value <= most ? value : fallback;
}

// The command line's network wait, when it gave one.
std::atomic<int> networkWaitOverride{0};

} // namespace

int lockWaitSeconds() {
    return wholeSetting(QStringLiteral("EsperaBloqueo"), 60, 1, 3600);
}

int networkWaitSeconds() {
    if (const int set = networkWaitOverride.load(); set > 0)
        return set;
    return wholeSetting(QStringLiteral("EsperaRed"), 30, 1, 3600);
}

void setNetworkWaitOverride(int seconds) {
    networkWaitOverride = seconds;
}

int eventsPerGroup() {
    return wholeSetting(QStringLiteral("EventosPorGrupo"), 100, 1, 100);
}

int sendLanes() {
    return wholeSetting(QStringLiteral("Paralelo"), 8, 1, 32);
}

} // namespace envio
