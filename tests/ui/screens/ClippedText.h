#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace envio::test {

// Finds the texts of a shown window that the operator cannot read whole: of every visible label, button and
// check box with a text, a text wider than the room the widget gives it (also where a parent shows only part
// of the widget), or ink on the first or last row of pixels shown (a cut-off accent or descender). The ink is
// found in pictures: the widget as drawn, and with its text made transparent.
class ClippedText {
public:
    // One line per clipped text: the widget's class and name, its text and the edges its ink touches.
    static QStringList in(QWidget& window);
};

} // namespace envio::test
