/*
 * Gives one combo box a proxy style whose list drops below the box, and which draws a 2-pixel
 * highlight frame while the box has focus; the box owns the style.
 */
#include "ui/DropDownStyle.h"

#include <QComboBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComplex>

namespace envio {

namespace {

class DropDownStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // A value of 0 for this hint makes the list drop down rather than pop up over the box.
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ComboBox || !option->state.testFlag(State_HasFocus))
            return;
        painter->save();
        QPen frame(option->palette.color(QPalette::Active, QPalette::Highlight));
        frame.setWidth(2);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        // The rect is inset by 1 so the 2-pixel pen stays inside the box.
        painter->drawRect(option->rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
};

} // namespace

void useDropDownStyle(QComboBox& box) {
    auto* style = new DropDownStyle;
    // Parented to the box, the style is deleted with it.
    style->setParent(&box);
    box.setStyle(style);
}

} // namespace envio
