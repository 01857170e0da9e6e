/*
 * A row of tool buttons, one for each Button passed in, each calling the matching navigation or
 * editing operation of the DatasetTableModel. buttons_ maps each Button to its widget; button()
 * gives nullptr for a Button not made. updateButtons recomputes which buttons are enabled from the
 * dataset's open state, edit state, row count and current row, and runs once at construction and
 * then on each currentRowChanged and dataChanged of the model.
 */
#include "ui/DatasetNavigator.h"

#include "ui/DatasetTableModel.h"
#include "ui/Pictures.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace envio {

namespace {

struct ButtonLook {
    const char* picture;
    const char* hint;
};

// The icon name and hint for each button; the empty pair after the switch is reached only for a
// value outside the listed ones.
ButtonLook lookOf(DatasetNavigator::Button b) {
    using B = DatasetNavigator::Button;
    switch (b) {
    case B::First:
        return {"nav_first", "First record"};
    case B::Prior:
        return {"nav_prior", "Prior record"};
    case B::Next:
        return {"nav_next", "Next record"};
    case B::Last:
        return {"nav_last", "Last record"};
    case B::Insert:
        return {"nav_insert", "Insert record"};
    case B::Delete:
        return {"nav_delete", "Delete record"};
    case B::Cancel:
        return {"nav_cancel", "Cancel edit"};
    }
    return {"", ""};
}

} // namespace

DatasetNavigator::DatasetNavigator(DatasetTableModel& model, std::initializer_list<Button> buttons,
                                   QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Buttons appear left to right in the order given; a Button listed twice makes two buttons,
    // but only the last is kept in buttons_ and updated.
    for (Button b : buttons) {
        const ButtonLook look = lookOf(b);
        auto* button = new QToolButton(this);
        button->setIcon(pictureIcon(look.picture));
        button->setToolTip(QString::fromLatin1(look.hint));
        // Clicking does not take the focus, so it stays on the grid the operator was in.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoRaise(false);
        button->setMinimumSize(25, 25);
        layout->addWidget(button);
        buttons_[b] = button;
        connect(button, &QToolButton::clicked, this, [this, b] {
            switch (b) {
            case Button::First:
                model_.first();
                break;
            case Button::Prior:
                model_.prior();
                break;
            case Button::Next:
                model_.next();
                break;
            case Button::Last:
                model_.last();
                break;
            case Button::Insert:
                model_.insertRow();
                break;
            case Button::Delete:
                model_.deleteRow();
                break;
            case Button::Cancel:
                model_.cancelRow();
                break;
            }
        });
    }
    // The stretch keeps the buttons packed to the left.
    layout->addStretch(1);
    connect(&model_, &DatasetTableModel::currentRowChanged, this, &DatasetNavigator::updateButtons);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &DatasetNavigator::updateButtons);
    updateButtons();
}

QToolButton* DatasetNavigator::button(Button which) const {
    const auto it = buttons_.find(which);
    return it == buttons_.end() ? nullptr : it->second;
}

void DatasetNavigator::updateButtons() {
    StagedDataset& ds = model_.dataset();
    const bool open = ds.isOpen();
    const bool editing = open && (ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert);
    const int rows = model_.rowCount();
    const int current = model_.currentRow();
    for (auto& [which, button] : buttons_) {
        bool enabled = open;
        switch (which) {
        case Button::First:
        case Button::Prior:
            // First and Prior need a row before the current one; at row 0 they are disabled.
            enabled = open && current > 0;
            break;
        case Button::Next:
        case Button::Last:
            // With 5 rows and current 4, Next and Last are disabled; an empty dataset gives
            // current -1 and disables them too.
            enabled = open && current >= 0 && current < rows - 1;
            break;
        case Button::Insert:
            enabled = open;
            break;
        case Button::Delete:
            // While inserting, rowCount counts the new row, so Delete stays enabled for it.
            enabled = open && rows > 0;
            break;
        case Button::Cancel:
            // Cancel is enabled only while a row is being edited or inserted.
            enabled = editing;
            break;
        }
        button->setEnabled(enabled);
    }
}

} // namespace envio
