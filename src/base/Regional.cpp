/*
 * Provides the regional date and time formats and applies them. The system locale's formats are
 * read once, and a named locale's are cached per name under a mutex. A test override, when set,
 * stands for both. Formatting and parsing always use QLocale::c() with these pattern strings, so
 * any month or day names in a pattern come out in the C locale's words.
 */
#include "base/Regional.h"

#include <QLocale>
#include <QRegularExpression>
#include <map>
#include <mutex>

namespace envio::regional {

namespace {

std::optional<Formats>& overrideSlot() {
    static std::optional<Formats> slot;
    return slot;
}

QString withoutTimeZone(QString format) {
    // Qt's long time format ends with a time zone ("t"); the platform's has none.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*$|^\\s*t+\\s*"));
    format.remove(zone);
    return format.trimmed();
}

Formats formatsOfLocale(const QLocale& locale) {
    return Formats{locale.dateFormat(QLocale::ShortFormat),
                   withoutTimeZone(locale.timeFormat(QLocale::LongFormat)),
                   locale.decimalPoint().isEmpty() ? QChar('.') : locale.decimalPoint().at(0)};
}

} // namespace

Formats current() {
    // The override is checked on every call, so it takes effect even after the system formats were
    // cached.
    if (overrideSlot())
        return *overrideSlot();
    // The system's formats are read once: every date and time shown or exported goes through here.
    static const Formats system = formatsOfLocale(QLocale::system());
    return system;
}

Formats formatsOf(const QString& localeName) {
    if (overrideSlot())
        return *overrideSlot();
    // Asked for every journal line, from the threads of a run: each locale is read once.
    static std::mutex lock;
    // Keyed by the full name as given, so "es_CO" and "es_CO.UTF-8" are each read once,
    // separately, though they name the same locale.
    static std::map<QString, Formats> known;
    const std::lock_guard guard(lock);
    const auto found = known.find(localeName);
    if (found != known.end())
        return found->second;
    // "es_CO.UTF-8@euro" names the locale es_CO.
    const QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return known.emplace(localeName, formatsOfLocale(QLocale(name))).first->second;
}

void setOverride(std::optional<Formats> formats) {
    overrideSlot() = std::move(formats);
}

QString formatDate(QDate date) {
    return formatDate(date, current());
}

QString formatTime(QTime time) {
    return formatTime(time, current());
}

QString formatDate(QDate date, const Formats& formats) {
    return QLocale::c().toString(date, formats.shortDate);
}

QString formatTime(QTime time, const Formats& formats) {
    return QLocale::c().toString(time, formats.longTime);
}

QString formatDateTime(const QDateTime& dateTime) {
    const Formats f = current();
    // A time of exactly midnight is written as the date alone; parseDateTime reads that form back
    // as midnight.
    if (dateTime.time() == QTime(0, 0))
        return QLocale::c().toString(dateTime.date(), f.shortDate);
    return QLocale::c().toString(dateTime.date(), f.shortDate) + QLatin1Char(' ') +
           QLocale::c().toString(dateTime.time(), f.longTime);
}

QDate parseDate(const QString& text) {
    QDate d = QLocale::c().toDate(text.trimmed(), current().shortDate);
    // Only for a pattern with exactly two 'y's: a year read as before 1950 moves a century on. So
    // 1905 becomes 2005, while 1975 stays as it is.
    if (d.isValid() && current().shortDate.count(QLatin1Char('y')) == 2 && d.year() < 1950)
        d = d.addYears(100);
    return d;
}

QTime parseTime(const QString& text) {
    return QLocale::c().toTime(text.trimmed(), current().longTime);
}

QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    // The date ends at the first blank; with no blank, the whole text must be a date.
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    if (space < 0) {
        const QDate d = parseDate(t);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    const QDate d = parseDate(t.left(space));
    const QTime tm = parseTime(t.mid(space + 1));
    return d.isValid() && tm.isValid() ? QDateTime(d, tm) : QDateTime();
}

} // namespace envio::regional
