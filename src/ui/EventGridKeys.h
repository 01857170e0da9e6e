#pragma once

#include "ui/grid/GridSelection.h"

#include <QtCore/qnamespace.h>

namespace envio {

// A key of the toolkit as the grid's selection sees it.
GridKey gridKey(int key);
GridKeyModifiers gridModifiers(Qt::KeyboardModifiers modifiers);

} // namespace envio
