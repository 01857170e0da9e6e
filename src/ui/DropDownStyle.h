#pragma once

class QComboBox;

namespace envio {

// Gives a drop-down box a style of its own: its list drops down under the box whatever the platform style
// would do with a list, and the box shows that it has the focus with a frame in the highlight colour, which
// not every platform style draws around a box that cannot be typed in.
void useDropDownStyle(QComboBox& box);

} // namespace envio
