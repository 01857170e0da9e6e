#pragma once

#include <QObject>

class QWidget;

namespace envio {

// Keeps every window and box of the program within the available area of its screen when it is shown: one
// designed larger than the area at the display's scale (the pending-events window's 740 pixels at scale 2
// on a 1280-pixel screen) opens as large as the area allows, its frame included, and inside it.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    // Watches every window of the application for as long as the application lives.
    static void installOnApplication();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shrinks and moves one window into its screen's available area.
    static void fit(QWidget& window);

private:
    using QObject::QObject;
};

} // namespace envio
