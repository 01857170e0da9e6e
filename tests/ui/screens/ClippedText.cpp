#include "ClippedText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace envio::test {

namespace {

QString textOf(const QWidget& w) {
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return label->text();
    if (const auto* tool = qobject_cast<const QToolButton*>(&w))
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        return button->text();
    return {};
}

// The widget's text drawn in a transparent colour while alive; nothing else about it changes.
class TransparentText {
public:
    explicit TransparentText(QWidget& w) : w_(w), palette_(w.palette()), sheet_(w.styleSheet()) {
        QPalette clear = palette_;
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::BrightText})
            for (const QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                clear.setColor(group, role, Qt::transparent);
        w_.setPalette(clear);
        if (!sheet_.isEmpty())
            w_.setStyleSheet(sheet_ + QStringLiteral(" * { color: transparent; }"));
    }
    ~TransparentText() {
        if (!sheet_.isEmpty())
            w_.setStyleSheet(sheet_);
        w_.setPalette(palette_);
    }
    TransparentText(const TransparentText&) = delete;
    TransparentText& operator=(const TransparentText&) = delete;

private:
    QWidget& w_;
    QPalette palette_;
    QString sheet_;
};

bool differs(QRgb a, QRgb b) {
    const int d = std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    return d > 40;
}

// The part of the widget its parents show, in the widget's coordinates.
QRect shownPart(const QWidget& w) {
    QRect shown = w.rect();
    for (const QWidget* p = w.parentWidget(); p && !shown.isEmpty(); p = p->parentWidget()) {
        shown &= QRect(w.mapFrom(p, QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return shown;
}

// The pixels of a widget's text, in device pixels of its picture.
QImage textInk(QWidget& widget) {
    const QImage drawn = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage bare;
    {
        const TransparentText hidden(widget);
        bare = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage ink(drawn.size(), QImage::Format_Grayscale8);
    ink.fill(0);
    if (bare.size() != drawn.size())
        return ink;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(bare.constScanLine(y));
        uchar* out = ink.scanLine(y);
        for (int x = 0; x < drawn.width(); ++x)
            out[x] = differs(a[x], b[x]) ? 255 : 0;
    }
    ink.setDevicePixelRatio(drawn.devicePixelRatio());
    return ink;
}

// How wide the text is drawn and how much room the widget gives it, in its own coordinates; nothing for a
// text that wraps or is rich text, whose width the widget lays out itself.
std::optional<std::pair<int, int>> widthNeededAndRoom(QWidget& w, const QString& text) {
    const QFontMetrics metrics(w.font());
    int needed = 0;
    for (const QString& line : QString(text).remove(QLatin1Char('&')).split(QLatin1Char('\n')))
        needed = std::max(needed, metrics.horizontalAdvance(line));
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        if (label->wordWrap() || Qt::mightBeRichText(text))
            return std::nullopt;
        const int inset = 2 * label->margin() + std::max(0, label->indent());
        return std::pair{needed, label->contentsRect().width() - inset};
    }
    if (auto* tool = qobject_cast<QToolButton*>(&w))
        // What the style asks for the picture and the text; less cuts the text.
        return std::pair{tool->sizeHint().width(), tool->width()};
    if (auto* check = qobject_cast<QCheckBox*>(&w)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        return std::pair{needed, w.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &w).width()};
    }
    if (auto* push = qobject_cast<QPushButton*>(&w)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        const int picture = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        return std::pair{needed + picture,
                         w.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &w).width()};
    }
    return std::nullopt;
}

} // namespace

QStringList ClippedText::in(QWidget& window) {
    QStringList found;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* w : widgets) {
        const QString text = textOf(*w);
        if (text.isEmpty() || !w->isVisibleTo(&window) || w->window() != &window)
            continue;
        const QRect shown = shownPart(*w);
        if (shown.isEmpty())
            continue;
        QStringList cut;
        // Across: the text must have the room it takes, also where a parent shows only part of the widget.
        if (const auto widths = widthNeededAndRoom(*w, text)) {
            const int room = widths->second - (w->width() - shown.width());
            if (widths->first > room)
                cut << QStringLiteral("%1 px wide in %2").arg(widths->first).arg(room);
        }
        // Up and down: no ink on the first or last row of pixels shown (an accent, a descender cut off).
        const QImage marks = textInk(*w);
        const double ratio = marks.devicePixelRatio();
        const int left = static_cast<int>(std::floor(shown.left() * ratio));
        const int top = static_cast<int>(std::floor(shown.top() * ratio));
        const int right =
            std::min(marks.width(), static_cast<int>(std::ceil((shown.right() + 1) * ratio))) - 1;
        const int bottom =
            std::min(marks.height(), static_cast<int>(std::ceil((shown.bottom() + 1) * ratio))) - 1;
        const auto inkOnRow = [&](int y) {
            const uchar* line = marks.constScanLine(y);
            return std::any_of(line + left, line + right + 1, [](uchar v) { return v != 0; });
        };
        if (inkOnRow(top))
            cut << QStringLiteral("cut at the top");
        if (inkOnRow(bottom))
            cut << QStringLiteral("cut at the bottom");
        if (!cut.isEmpty())
            found << QStringLiteral("%1 %2 \"%3\": %4")
                         .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text,
                              cut.join(QStringLiteral(", ")));
    }
    return found;
}

} // namespace envio::test
