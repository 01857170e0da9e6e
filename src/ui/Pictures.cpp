#include "ui/Pictures.h"

#include <QString>

// The resources live in a static library: they are registered by name, outside any namespace, before the
// first picture is read.
static void registerPictures() {
    Q_INIT_RESOURCE(pictures);
}

#include <QToolButton>

namespace envio {

QToolButton* pictureButton(const QString& text, const char* pictureName, int minimumWidth, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(pictureIcon(pictureName));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(minimumWidth);
    return button;
}

namespace {

QString picturePath(const char* name) {
    static const bool registered = (registerPictures(), true);
    (void)registered;
    return QStringLiteral(":/pictures/") + QLatin1String(name) + QStringLiteral(".png");
}

} // namespace

QPixmap picture(const char* name) {
    return QPixmap(picturePath(name));
}

QIcon pictureIcon(const char* name) {
    return QIcon(picturePath(name));
}

QIcon programIcon() {
    QIcon icon(picturePath("icono")); // 32 pixels
    for (const int size : {16, 22, 24, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pictures/programa-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace envio
