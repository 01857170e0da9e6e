#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace envio::regional {

// The user's regional formats (short date, long time, decimal separator), read from the system locale.
// The long time format comes without a time zone part.
struct Formats {
    QString shortDate;
    QString longTime;
    QChar decimalSeparator;
};

Formats current();

// The formats of a named locale ("es_CO", "en_US.UTF-8", "C"), whatever the process's own; the override
// below stands for them too.
Formats formatsOf(const QString& localeName);

// Tests fix the formats so that expected texts are stable; std::nullopt goes back to the system's.
void setOverride(std::optional<Formats> formats);

QString formatDate(QDate date);
QString formatTime(QTime time);
QString formatDate(QDate date, const Formats& formats);
QString formatTime(QTime time, const Formats& formats);
QString formatDateTime(const QDateTime& dateTime);

// Parse texts written in the regional formats; an invalid result when the text does not fit.
QDate parseDate(const QString& text);
QTime parseTime(const QString& text);
QDateTime parseDateTime(const QString& text);

} // namespace envio::regional
