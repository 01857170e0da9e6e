#pragma once

class QHeaderView;

namespace envio {

class EventGridModel;

// Widens each date and time column of a grid whose designed width is too narrow for the widest value the
// regional formats write (a 12-hour clock's "12:00:00 p. m." in a 50-pixel "Hora"), measured in the grid's
// font. No column is narrowed; columns whose field is not known yet are left as they are.
void widenForRegionalValues(QHeaderView& titles, const EventGridModel& rows);

} // namespace envio
