/*
 * Formats a fixed set of dates and times with the regional formatters. A date-and-time type gets
 * every pairing of the two sets: 84 dates by 24 times, 2016 texts.
 */
#include "ui/grid/RegionalSamples.h"

#include "base/Regional.h"

namespace envio {

namespace {

// Days 22 to 28 of every month of a leap year: each weekday of each month, with two-digit days.
QList<QDate> sampleDates() {
    QList<QDate> dates;
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
            dates << QDate(2000, month, day);
    return dates;
}

QList<QTime> sampleTimes() {
    QList<QTime> times;
    // Minute and second 58 give two-digit fields in every hour, and hours 0 to 23 cover both
    // halves of a 12-hour clock.
    for (int hour = 0; hour < 24; ++hour)
        times << QTime(hour, 58, 58);
    return times;
}

} // namespace

QStringList regionalSamples(FieldType type) {
    QStringList texts;
    switch (type) {
    case FieldType::Date:
        for (const QDate& date : sampleDates())
            texts << regional::formatDate(date);
        break;
    case FieldType::Time:
        for (const QTime& time : sampleTimes())
            texts << regional::formatTime(time);
        break;
    case FieldType::DateTime:
        for (const QDate& date : sampleDates())
            for (const QTime& time : sampleTimes())
                texts << regional::formatDateTime(QDateTime(date, time));
        break;
    // Any other type yields an empty list.
    default:
        break;
    }
    return texts;
}

} // namespace envio
