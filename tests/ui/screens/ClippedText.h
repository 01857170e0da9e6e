#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace envio::test {

// Finds the texts of a shown window that the operator cannot read whole. Every visible label, button and
// check box with a text is taken twice, as drawn and with its text made transparent; the pixels that differ
// are the text's ink. Ink on the outermost pixels of the widget, or of the part of it its parents show,
// means the text runs past what is drawn of it: a cut-off accent, a last letter missing.
class ClippedText {
public:
    // One line per clipped text: the widget's class and name, its text and the edges its ink touches.
    static QStringList in(QWidget& window);

    // The ink of one widget's text, in device pixels of the widget's picture (for the pictures kept).
    static QImage ink(QWidget& widget);
};

} // namespace envio::test
