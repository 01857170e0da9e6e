/*
 * A combo box whose drop-down list is a two-column table of company codes and names, while the
 * closed box shows the name. setCompanies refills the model with signals blocked and then calls
 * showKey, which finds the remembered code (ignoring trailing blanks) and selects its row without
 * emitting anything. A choice the operator makes with activated stores that row's code and emits
 * keyChosen. Printable keys typed in the box or the open list build a prefix that jumps to the
 * first matching code, then name. The popup gets a size grip and keeps the size it had when it was
 * last hidden.
 */
#include "ui/CompanySelector.h"

#include "ui/DropDownStyle.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

namespace envio {

namespace {

// The code column is the key read by codeAt; the name column is the one the closed box displays.
constexpr int kCodeColumn = 0;
constexpr int kNameColumn = 1;

struct ColumnSize {
    int width;
    int minimum;
    int maximum;
};

// Indexed by column: the code column opens 50 pixels wide and stays within 50..60, the name column
// opens at 150 and stays within 100..220.
constexpr ColumnSize kColumnSizes[] = {{50, 50, 60}, {150, 100, 220}};

// Codes padded with blanks compare equal to trimmed keys, e.g. "A1  " and "A1" both become "A1".
QString withoutTrailingBlanks(QString text) {
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

CompanySelector::CompanySelector(QWidget* parent)
    : QComboBox(parent), companies_(new QStandardItemModel(0, 2, this)), list_(new QTableView(this)) {
    companies_->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nombre")});
    setModel(companies_);
    setView(list_);
    setModelColumn(kNameColumn);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list drops down under the box, and the box shows the focus, whatever the platform style does.
    useDropDownStyle(*this);
    setMaxVisibleItems(12);

    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    QHeaderView* header = list_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // One minimum applies to all sections, so it is the code column's 50; the name column's 100 is
    // enforced by the handler below.
    header->setMinimumSectionSize(kColumnSizes[kCodeColumn].minimum);
    for (int c = 0; c < 2; ++c)
        header->resizeSection(c, kColumnSizes[c].width);
    // Each column keeps to its own limits when the operator drags its border.
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        if (section < 0 || section > 1)
            return;
        // Dragging the name column to 300 resizes it back to 220; the resize raises sectionResized
        // again, but with a size already in bounds, so it stops there.
        const int bounded = std::clamp(size, kColumnSizes[section].minimum, kColumnSizes[section].maximum);
        if (bounded != size)
            header->resizeSection(section, bounded);
    });

    // Typing in the open list searches codes and names from their first character.
    list_->installEventFilter(this);

    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int row) {
        shownKey_ = codeAt(row);
        emit keyChosen(*shownKey_);
    });
}

// Rows outside the model, such as -1, give an empty code.
QString CompanySelector::codeAt(int row) const {
    const QStandardItem* item = companies_->item(row, kCodeColumn);
    return item ? item->text() : QString();
}

void CompanySelector::setCompanies(const std::vector<Company>& companies) {
    // Clearing and refilling would otherwise signal index changes; the earlier blocked state is
    // restored, not forced off.
    const bool blocked = blockSignals(true);
    companies_->removeRows(0, companies_->rowCount());
    for (const Company& c : companies)
        companies_->appendRow({new QStandardItem(c.code), new QStandardItem(c.name)});
    blockSignals(blocked);
    // The remembered key is looked for among the new rows; if it is missing, the box shows
    // nothing.
    showKey(shownKey_);
}

void CompanySelector::showKey(const std::optional<QString>& key) {
    // The key is kept even when no row matches, so a later setCompanies can still show it.
    shownKey_ = key;
    int row = -1;
    if (key) {
        const QString wanted = withoutTrailingBlanks(*key);
        for (int r = 0; r < companies_->rowCount(); ++r)
            if (withoutTrailingBlanks(codeAt(r)) == wanted) {
                row = r;
                break;
            }
    }
    // Row -1 leaves the box empty; signals are blocked so showing a key is not taken as a choice.
    const bool blocked = blockSignals(true);
    setCurrentIndex(row);
    blockSignals(blocked);
}

void CompanySelector::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = list_->window();
    // When the list has no window of its own there is no popup to give a grip or a size.
    if (popup == window())
        return;
    // The list can be resized by the grip in its corner; it opens at the size it was last given.
    if (!popup->findChild<QSizeGrip*>()) {
        auto* grip = new QSizeGrip(popup);
        if (QLayout* layout = popup->layout())
            layout->addWidget(grip);
        grip->show();
        popup->installEventFilter(this);
    }
    QSize size = popupSize_;
    // popupSize_ is invalid until the popup has been hidden once.
    if (!size.isValid()) {
        // Wide enough for both columns and high enough for the titles and the visible rows.
        const QHeaderView* header = list_->horizontalHeader();
        const QMargins margins = popup->contentsMargins();
        const int frame = list_->frameWidth() * 2 + margins.left() + margins.right();
        const int columns = header->sectionSize(kCodeColumn) + header->sectionSize(kNameColumn);
        // 30 companies give 12 visible rows, an empty list still gets room for one.
        const int rows = std::clamp(companies_->rowCount(), 1, maxVisibleItems());
        const QSizeGrip* grip = popup->findChild<QSizeGrip*>();
        const int height = header->sizeHint().height() +
                           rows * list_->verticalHeader()->defaultSectionSize() + frame +
                           (grip ? grip->sizeHint().height() : 0) + 2;
        // The popup never opens smaller than the size the combo box gave it.
        size =
            QSize(std::max(popup->width(), columns + list_->verticalScrollBar()->sizeHint().width() + frame),
                  std::max(popup->height(), height));
    }
    popup->resize(size);
}

void CompanySelector::search(const QString& typed) {
    // A pause longer than the keyboard input interval starts a new prefix; "A" then "C" typed
    // quickly search "AC".
    if (!lastTyped_.isValid() || lastTyped_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    typed_ += typed;
    lastTyped_.restart();
    // All codes are tried before any name, so a matching code wins over a name in an earlier row;
    // the name cell is made current.
    for (const int column : {kCodeColumn, kNameColumn})
        for (int r = 0; r < companies_->rowCount(); ++r)
            if (companies_->item(r, column)->text().startsWith(typed_, Qt::CaseInsensitive)) {
                list_->setCurrentIndex(companies_->index(r, kNameColumn));
                list_->scrollTo(list_->currentIndex());
                return;
            }
}

bool CompanySelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only printable text without Ctrl or Alt searches, so navigation keys and shortcuts reach
        // the list.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            search(key->text());
            return true;
        }
    }
    if (watched == list_->window() && event->type() == QEvent::Hide)
        popupSize_ = list_->window()->size();
    return QComboBox::eventFilter(watched, event);
}

void CompanySelector::keyPressEvent(QKeyEvent* event) {
    // Typing opens the list and searches it.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Typing in the closed box opens the list before searching it.
        if (!list_->isVisible())
            showPopup();
        search(event->text());
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace envio
