#pragma once

#include "db/FieldType.h"

#include <QStringList>

namespace envio {

// Dates and times written in the regional formats, chosen so that the widest text a column of the type can
// show is among them: every month and weekday, every hour of the day (the morning and afternoon marks of a
// 12-hour clock included). Empty for a type that is not a date or a time.
QStringList regionalSamples(FieldType type);

} // namespace envio
