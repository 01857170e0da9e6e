/*
 * A table view over a staged dataset through EventGridModel, with a header that carries sort
 * markers and a filter row. The current cell follows the dataset's current record both ways: a
 * move by the operator reaches the dataset in currentChanged, and a move of the dataset arrives
 * through followDataset or reload with following_ set, so it is not sent back. Keys go first to
 * the incremental search, then to the selection, and only then to Tab, Enter, Escape and the
 * view's own handling. Sort and filter changes are made in the dataset and always end in reload.
 * Copy and save work on a snapshot of the shown columns in their visual order.
 */
#include "ui/EventGrid.h"

#include "ui/Application.h"
#include "ui/CompactCellStyle.h"
#include "ui/CustomFilterDialog.h"
#include "ui/EventGridDelegate.h"
#include "ui/EventGridKeys.h"
#include "ui/GridFocusExit.h"
#include "ui/NoteView.h"
#include "ui/RegionalColumnWidths.h"
#include "ui/grid/ExportClipboard.h"
#include "ui/grid/ExportSave.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace envio {

namespace {

// The dataset behind a grid as a sort applies to it.
class DatasetSortTarget : public SortTarget {
public:
    explicit DatasetSortTarget(StagedDataset& dataset) : dataset_(dataset) {}

    // A linear search of the dataset's indexes by name.
    bool hasIndex(const std::string& name) const override {
        for (const IndexDef& index : dataset_.indexes())
            if (index.name == name)
                return true;
        return false;
    }
    void deleteIndex(const std::string& name) override { dataset_.deleteIndex(name); }
    void defineIndex(const std::string& name, const std::vector<std::string>& fields,
                     const std::vector<std::string>& descending) override {
        dataset_.addIndex(IndexDef{name, fields, descending});
    }
    void useIndex(const std::string& name) override { dataset_.setIndexName(name); }
    // An empty index name stands for the natural order.
    void useNaturalOrder() override { dataset_.setIndexName({}); }
    void first() override {
        if (dataset_.isOpen())
            dataset_.first();
    }

private:
    StagedDataset& dataset_;
};

// The focused column's texts as the incremental search walks them.
class ColumnTexts : public SearchRows {
public:
    ColumnTexts(const EventGridModel& model, int column) : model_(model), column_(column) {}
    int rowCount() const override { return model_.rowCount(); }
    // column is a model column, not a shown position.
    QString displayText(int row) const override { return model_.displayText(row, column_); }

private:
    const EventGridModel& model_;
    int column_;
};

// The colour is converted to RGB first, so colours given in other specs still yield valid
// channels.
GridRgb rgbOf(const QColor& c) {
    const QColor rgb = c.toRgb();
    return GridRgb{static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                   static_cast<std::uint8_t>(rgb.blue())};
}

} // namespace

// The model and the header are parented to the grid.
EventGrid::EventGrid(StagedDataset& dataset, std::vector<EventGridColumn> columns, QWidget* parent)
    : QTableView(parent), model_(new EventGridModel(dataset, std::move(columns), this)),
      header_(new EventGridHeader(*this, this)) {
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new EventGridDelegate(*this));
    useCompactCells(*this);
    // Single cells without a visible Qt selection: the grid draws its own (all or nothing).
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The widths start from the column definitions.
    for (int c = 0; c < model_->columnCount(); ++c)
        header_->resizeSection(c, model_->column(c).width);

    QHeaderView* indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are one font height plus 4 pixels tall. The row indicator is a fixed 14-pixel strip
    // that cannot be clicked or resized.
    indicator->setDefaultSectionSize(fontMetrics().height() + 4);
    indicator->setFixedWidth(14);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setHighlightSections(false);
    indicator->setSectionsClickable(false);

    // A single-shot timer: when the operator pauses longer than the search timeout, searchTimedOut
    // ends the search.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(SearchState::timeoutMs);
    connect(&searchTimer_, &QTimer::timeout, this, [this] { searchTimedOut(); });

    connect(header_, &EventGridHeader::titleClicked, this,
            [this](int column, bool ctrl) { guarded([&] { titleClick(column, ctrl); }); });
    connect(header_, &EventGridHeader::filterEdited, this,
            [this](int column, const QString& text, bool apply) {
                // The text is stored only when it differs from what the filter holds; apply then
                // runs the whole filter.
                guarded([&] {
                    if (text != filterText(column))
                        setFilterText(column, text);
                    if (apply)
                        applyFilter();
                });
            });
    connect(header_, &EventGridHeader::filterListRequested, this,
            [this](int column, const QPoint& at) { guarded([&] { showFilterList(column, at); }); });

    GridFocusExit::install(*this);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& at) { guarded([&] { showNote(at.row(), at.column()); }); });

    // Prepared now, when the dataset may have no fields yet; reload prepares the columns again.
    prepareFilterColumns();
}

EventGrid::~EventGrid() {
    searchTimer_.stop();
}

// The field name is the key by which sort_ and filter_ know a column.
const std::string& EventGrid::columnName(int column) const {
    return model_->column(column).field;
}

// ---- rows and current cell --------------------------------------------------------------------------------

void EventGrid::reload() {
    // The column is taken before the model reloads, so the current cell keeps its column.
    const int column = currentColumn();
    // The rows stay where they were on the screen unless the current row would leave it.
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    model_->reload();
    prepareFilterColumns();
    if (!regionalWidthsFitted_ && dataset().isOpen()) {
        // Once the fields are known; afterwards the widths are the operator's.
        widenForRegionalValues(*header_, *model_);
        regionalWidthsFitted_ = true;
    }
    // following_ keeps currentChanged from moving the dataset back while the view follows it.
    following_ = true;
    const int row = model_->currentRow();
    // Lays out the rows now, so the scroll ranges match the new row count before the old scroll
    // positions are restored.
    executeDelayedItemsLayout();
    horizontalScrollBar()->setValue(scrolled.x());
    verticalScrollBar()->setValue(scrolled.y());
    // With the dataset closed or empty (row -1), no current cell is set.
    if (row >= 0) {
        setCurrentIndex(model_->index(row, column >= 0 ? column : 0));
        scrollTo(currentIndex());
    }
    following_ = false;
    shownRow_ = row;
    viewport()->update();
    // Emitted on every reload, even when the row did not change.
    emit currentRowChanged(row);
}

// The dataset has moved: the view follows it and tells the model both the old and the new shown
// row.
void EventGrid::followDataset() {
    const int row = model_->currentRow();
    const int before = shownRow_;
    following_ = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        const int column = currentColumn();
        setCurrentIndex(model_->index(row, column >= 0 ? column : 0));
        scrollTo(currentIndex());
    }
    following_ = false;
    shownRow_ = row;
    model_->currentRowMoved(before, row);
    viewport()->update();
    emit currentRowChanged(row);
}

int EventGrid::currentRow() const {
    return model_->currentRow();
}

// Without a current index, this falls back to the first shown column in visual order, or -1 when
// every column is hidden.
int EventGrid::currentColumn() const {
    const QModelIndex index = currentIndex();
    if (index.isValid())
        return index.column();
    const std::vector<int> shown = shownColumns();
    return shown.empty() ? -1 : shown.front();
}

// Cells out of range are ignored.
void EventGrid::setCurrentCell(int row, int column) {
    if (row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount())
        return;
    setCurrentIndex(model_->index(row, column));
    scrollTo(currentIndex());
}

// Logical columns in visual order, which the operator may have rearranged, leaving hidden ones
// out.
std::vector<int> EventGrid::shownColumns() const {
    std::vector<int> shown;
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int column = header_->logicalIndex(visual);
        if (column >= 0 && !header_->isSectionHidden(column))
            shown.push_back(column);
    }
    return shown;
}

void EventGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves made to follow the dataset report themselves.
    if (following_)
        return;
    StagedDataset& ds = dataset();
    // Records are numbered from 1: shown row 0 is record 1.
    if (current.isValid() && ds.isOpen() && current.row() != model_->currentRow())
        guarded([&] { ds.setRecNo(current.row() + 1); });
    const int before = shownRow_;
    // Read back from the model, since the dataset may not have moved; the row change is reported
    // only when it really happened.
    shownRow_ = model_->currentRow();
    if (before != shownRow_) {
        model_->currentRowMoved(before, shownRow_);
        emit currentRowChanged(shownRow_);
    }
    viewport()->update();
}

void EventGrid::scrollContentsBy(int dx, int dy) {
    // A horizontal scroll ends any filter edit in the header.
    if (dx != 0)
        header_->endFilterEdit();
    QTableView::scrollContentsBy(dx, dy);
}

// Steps through the shown columns, wrapping to the next or previous row. Example: shown columns
// [2, 0, 5], current column 5 on row 3, forward: the step goes past the end, so the cell becomes
// row 4, column 2. On the last row, or going back from the first cell of row 0, nothing moves.
void EventGrid::moveAcross(bool forward) {
    const int row = currentRow();
    const std::vector<int> shown = shownColumns();
    if (row < 0 || shown.empty())
        return;
    const auto at = std::find(shown.begin(), shown.end(), currentColumn());
    int place = at == shown.end() ? 0 : static_cast<int>(at - shown.begin());
    int target = row;
    place += forward ? 1 : -1;
    if (place >= static_cast<int>(shown.size())) {
        if (row + 1 >= model_->rowCount())
            return;
        place = 0;
        target = row + 1;
    } else if (place < 0) {
        if (row == 0)
            return;
        place = static_cast<int>(shown.size()) - 1;
        target = row - 1;
    }
    setCurrentCell(target, shown[static_cast<std::size_t>(place)]);
}

// ---- keys and mouse ---------------------------------------------------------------------------------------

void EventGrid::keyPressEvent(QKeyEvent* event) {
    // The key is accepted up front; handleKey ignores it again only when it is left to the view.
    event->accept();
    guarded([&] { handleKey(event); });
}

void EventGrid::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();

    // The incremental search sees every key first.
    const SearchKey searchKey = classifySearchKey(key, modifiers, event->text());
    // The search is consulted for search keys and, while it is active, for every key.
    if (searchKey != SearchKey::Other || search_.active()) {
        QString text = event->text();
        // A paste key searches for the clipboard's text.
        if (searchKey == SearchKey::Paste)
            text = QApplication::clipboard()->text();
        const int column = currentColumn();
        const SearchOutcome outcome =
            search_.keyPressed(searchKey, text, ColumnTexts(*model_, column), currentRow());
        handleSearchOutcome(outcome);
        if (outcome.consumed)
            return;
    }

    const GridKey gk = gridKey(key);
    const GridKeyModifiers gm = gridModifiers(modifiers);
    const GridSelection::KeyOutcome outcome = selection_.keyPressed(gk, gm, datasetState());
    if (outcome.selectionChanged)
        viewport()->update();
    const bool onlyCtrl = gm.ctrl && !gm.shift && !gm.alt;
    // Ctrl+A, Ctrl+C and Ctrl+Insert are consumed even when the selection asks for no copy.
    if (onlyCtrl && (gk == GridKey::A || gk == GridKey::C || gk == GridKey::Insert)) {
        if (outcome.copy)
            copySelection();
        return;
    }
    if (gm.ctrl || gm.alt) {
        // With Ctrl or Alt, Tab, Enter and Escape are swallowed so the view does not act on them.
        if (gk == GridKey::Tab || gk == GridKey::Enter || gk == GridKey::Escape)
            return;
    } else if (gk == GridKey::Enter && !gm.shift && hasNote(currentRow(), currentColumn())) {
        // Enter on a note opens it; on an empty note cell it moves on like Tab.
        showNote(currentRow(), currentColumn());
        return;
    } else if (gk == GridKey::Tab || gk == GridKey::Enter) {
        // Enter moves on like Tab.
        moveAcross(key != Qt::Key_Backtab && !gm.shift);
        return;
    } else if (gk == GridKey::Escape) {
        return;
    }
    // Ignored before the view's handling, so a key the view does not take goes on to the parent.
    event->ignore();
    QTableView::keyPressEvent(event);
}

void EventGrid::handleSearchOutcome(const SearchOutcome& outcome) {
    if (outcome.moveTo)
        setCurrentCell(*outcome.moveTo, currentColumn());
    // The timer stops when the search has ended, restarts when the outcome asks for it, stops when
    // the search runs without a timeout, and otherwise keeps running.
    if (!search_.active())
        searchTimer_.stop();
    else if (outcome.restartTimer)
        searchTimer_.start();
    else if (!search_.hasTimeout())
        searchTimer_.stop();
    viewport()->update();
    if (outcome.openFindDialog)
        openFindDialog();
}

void EventGrid::searchTimedOut() {
    searchTimer_.stop();
    search_.timeoutExpired();
    viewport()->update();
}

void EventGrid::keyReleaseEvent(QKeyEvent* event) {
    // Releasing Ctrl applies a sort that sort_ kept pending; auto-repeat releases are skipped.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat()) {
        guarded([this] {
            if (const std::optional<SortIndex> index = sort_.ctrlReleased())
                applySortIndex(*index);
        });
    }
    QTableView::keyReleaseEvent(event);
}

void EventGrid::focusOutEvent(QFocusEvent* event) {
    guarded([this] {
        // Losing focus also applies a pending sort.
        if (const std::optional<SortIndex> index = sort_.focusLost())
            applySortIndex(*index);
    });
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void EventGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid()) {
        const GridMouseButton button = event->button() == Qt::LeftButton    ? GridMouseButton::Left
                                       : event->button() == Qt::RightButton ? GridMouseButton::Right
                                                                            : GridMouseButton::Middle;
        // The selection hears of the press before the view handles it and moves the current cell.
        if (selection_.dataCellPressed(button, cell.row(), cell.column()))
            viewport()->update();
    }
    QTableView::mousePressEvent(event);
}

bool EventGrid::hasNote(int row, int column) const {
    // A cell has a note only in a note column, in range, with non-empty text.
    return column >= 0 && column < model_->columnCount() && model_->column(column).note && row >= 0 &&
           row < model_->rowCount() && !model_->displayText(row, column).isEmpty();
}

void EventGrid::showNote(int row, int column) {
    if (!hasNote(row, column))
        return;
    NoteView view(model_->title(column), model_->displayText(row, column), this);
    view.exec();
}

// ---- selection, copy and save -----------------------------------------------------------------------------

GridDatasetState EventGrid::datasetState() const {
    const StagedDataset& ds = dataset();
    // A closed dataset counts 0 records.
    return GridDatasetState{ds.isOpen(), ds.isOpen() ? ds.recordCount() : 0};
}

void EventGrid::selectAll() {
    if (selection_.selectAll(datasetState()))
        viewport()->update();
}

void EventGrid::copySelection() {
    if (!GridSelection::canCopy(datasetState()))
        return;
    copyGridToClipboard(snapshot(selection_.state()), selection_.state());
}

std::optional<QString> EventGrid::saveSelection(const QString& defaultName, bool gridFocused) {
    const GridSelection::State state = selection_.state();
    // The selection state is taken now; the snapshot is built only if saveGridSelection calls for
    // it.
    return saveGridSelection(
        defaultName, gridFocused, [this, state] { return snapshot(state); }, state);
}

GridSnapshot EventGrid::snapshot(GridSelection::State selection) const {
    GridSnapshot grid;
    grid.name = objectName();
    const std::vector<int> shown = shownColumns();
    const int focused = currentColumn();
    // Columns follow visual order. focusedColumn is a position in that list and stays unset when
    // the current column is hidden.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int c = shown[i];
        GridColumn column;
        column.title = model_->title(c);
        column.width = header_->sectionSize(c);
        column.alignment = model_->alignment(c);
        if (const Field* f = model_->field(c))
            column.field =
                GridField{QString::fromStdString(f->name()), f->type(), f->kind() == Field::Kind::Lookup};
        grid.columns.push_back(std::move(column));
        if (c == focused)
            grid.focusedColumn = static_cast<int>(i);
    }

    const auto rowOf = [&](int row) {
        GridRow cells;
        cells.reserve(shown.size());
        for (int c : shown) {
            const Value& value = model_->value(row, c);
            cells.push_back(GridCell{EventGridModel::textOf(value), value, model_->keyValues(row, c)});
        }
        return cells;
    };
    const int current = currentRow();
    // All exports every row and keeps the current row's index. Otherwise only the current row
    // goes, at index 0, and nothing goes when there is no current row.
    if (selection == GridSelection::State::All) {
        const int count = model_->rowCount();
        grid.rows.reserve(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r)
            grid.rows.push_back(rowOf(r));
        grid.currentRow = current;
    } else if (current >= 0) {
        // Nothing selected: the export covers the current row alone.
        grid.rows.push_back(rowOf(current));
        grid.currentRow = 0;
    }

    const QPalette colours = palette();
    grid.palette = GridPalette{rgbOf(colours.color(QPalette::Active, QPalette::Base)),
                               rgbOf(colours.color(QPalette::Active, QPalette::Text)),
                               rgbOf(colours.color(QPalette::Active, QPalette::Button))};
    grid.pixelsPerInch = logicalDpiX();
    return grid;
}

// ---- sorting ----------------------------------------------------------------------------------------------

SortMarker EventGrid::sortMarker(int column) const {
    return sort_.marker(columnName(column));
}

int EventGrid::sortPosition(int column) const {
    return sort_.shownPosition(columnName(column));
}

void EventGrid::titleClick(int column, bool ctrlHeld) {
    if (column < 0 || column >= model_->columnCount())
        return;
    // The header is repainted at once; an order reaches the dataset only when sort_ returns one,
    // which ctrlReleased and focusLost may also do later.
    const std::optional<SortIndex> index = sort_.titleClick(columnName(column), ctrlHeld);
    header_->viewport()->update();
    if (index)
        applySortIndex(*index);
}

void EventGrid::applySortIndex(const SortIndex& index) {
    // The grid shows whatever order the dataset ends in, also when building the index fails.
    struct Reload {
        // The destructor reloads the grid whether applySort returns or throws.
        EventGrid& grid;
        ~Reload() { grid.reload(); }
    } reload{*this};
    DatasetSortTarget target(dataset());
    applySort(index, target);
}

// ---- incremental search and find --------------------------------------------------------------------------

void EventGrid::openFindDialog() {
    FindDialog::shared().execFor(*this, this);
}

int EventGrid::rowCount() const {
    return model_->rowCount();
}

int EventGrid::columnCount() const {
    // The find interface counts shown columns by position, not model columns; displayText and
    // moveTo map positions back.
    return static_cast<int>(shownColumns().size());
}

QString EventGrid::displayText(int row, int column) const {
    const std::vector<int> shown = shownColumns();
    if (column < 0 || column >= static_cast<int>(shown.size()))
        return {};
    return model_->displayText(row, shown[static_cast<std::size_t>(column)]);
}

QString EventGrid::plainText(int row, int column) const {
    // The fields of these grids have no display format of their own: the plain text is the shown one.
    return displayText(row, column);
}

QStringList EventGrid::columnCaptions() const {
    QStringList captions;
    for (int c : shownColumns())
        captions << model_->title(c);
    return captions;
}

int EventGrid::focusedColumn() const {
    const std::vector<int> shown = shownColumns();
    const auto at = std::find(shown.begin(), shown.end(), currentColumn());
    // Gives position 0 when the current column is not shown.
    return at == shown.end() ? 0 : static_cast<int>(at - shown.begin());
}

FindPosition EventGrid::currentPosition() const {
    return FindPosition{currentRow(), focusedColumn()};
}

void EventGrid::moveTo(FindPosition cell) {
    const std::vector<int> shown = shownColumns();
    if (cell.column < 0 || cell.column >= static_cast<int>(shown.size()))
        return;
    setCurrentCell(cell.row, shown[static_cast<std::size_t>(cell.column)]);
}

// ---- filter row -------------------------------------------------------------------------------------------

void EventGrid::prepareFilterColumns() {
    // Columns get the kind of their field once the dataset has its fields; a column holding a filter keeps
    // the form it was parsed with.
    for (int c = 0; c < model_->columnCount(); ++c) {
        const EventGridColumn& definition = model_->column(c);
        // A column with a non-empty filter keeps its prepared form.
        if (filter_.hasColumn(definition.field) && !filter_.text(definition.field).isEmpty())
            continue;
        FilterColumn column;
        column.lookedUp = !definition.lookupKey.empty();
        // A looked-up column filters on its lookup key field as text.
        column.fieldName = column.lookedUp ? definition.lookupKey : definition.field;
        const Field* f = model_->field(c);
        // Until the dataset has the field, the column filters as text.
        column.kind = column.lookedUp || !f ? FilterValueKind::Text : filterValueKind(f->type());
        // Lookups set earlier are kept in lookups_ so that columns prepared again get them back.
        if (const auto it = lookups_.find(c); it != lookups_.end())
            column.lookup = it->second;
        filter_.addColumn(definition.field, std::move(column));
    }
}

void EventGrid::setFilterRowVisible(bool visible) {
    header_->setFilterRowVisible(visible);
    updateGeometries();
    viewport()->update();
}

bool EventGrid::filterRowVisible() const {
    return header_->filterRowVisible();
}

void EventGrid::setFilterLookup(int column, std::vector<FilterLookupEntry> entries) {
    if (column < 0 || column >= model_->columnCount())
        return;
    // One copy is kept for later preparations, and the other is moved into the filter.
    lookups_[column] = entries;
    filter_.setLookup(columnName(column), std::move(entries));
}

QString EventGrid::filterText(int column) const {
    if (column < 0 || column >= model_->columnCount() || !filter_.hasColumn(columnName(column)))
        return {};
    return filter_.text(columnName(column));
}

void EventGrid::setFilterText(int column, const QString& text) {
    if (column < 0 || column >= model_->columnCount())
        return;
    filter_.setText(columnName(column), text);
    header_->viewport()->update();
}

void EventGrid::applyFilter() {
    std::vector<std::string> order;
    for (int c : shownColumns())
        order.push_back(columnName(c));
    // The expression lists the columns in their shown order.
    const std::string expression = filter_.expression(order);
    struct Reload {
        EventGrid& grid;
        // Reloads after the dataset is filtered, whether or not setting the filter throws.
        ~Reload() { grid.reload(); }
    } reload{*this};
    dataset().setFilterText(expression);
    dataset().setFiltered(true);
}

void EventGrid::showFilterList(int column, const QPoint& at) {
    QMenu list(this);
    for (FilterMenuEntry entry : filterMenuEntries(true)) {
        if (entry == FilterMenuEntry::Separator) {
            list.addSeparator();
            continue;
        }
        // Each entry's enum value travels as the action's data.
        list.addAction(filterMenuCaption(entry))->setData(static_cast<int>(entry));
    }
    // exec returns null when the menu is dismissed.
    if (QAction* chosen = list.exec(at))
        filterListChosen(column, static_cast<FilterMenuEntry>(chosen->data().toInt()));
}

void EventGrid::filterListChosen(int column, FilterMenuEntry entry) {
    if (column < 0 || column >= model_->columnCount())
        return;
    header_->endFilterEdit();
    const std::string& name = columnName(column);
    switch (entry) {
    case FilterMenuEntry::OrderAscending:
    case FilterMenuEntry::OrderDescending: {
        // The order entries go to sort_ and return before any filter is applied.
        const std::optional<SortIndex> index = sort_.setMarker(
            name, entry == FilterMenuEntry::OrderAscending ? SortMarker::Ascending : SortMarker::Descending);
        header_->viewport()->update();
        if (index)
            applySortIndex(*index);
        return;
    }
    case FilterMenuEntry::Separator:
        return;
    // Clears every column's filter; ApplyFilter just applies the filter again.
    case FilterMenuEntry::ClearFilter:
        filter_.clearAll();
        break;
    case FilterMenuEntry::ApplyFilter:
        break;
    case FilterMenuEntry::Custom: {
        const std::optional<QString> text =
            CustomFilterDialog::shared().ask(filter_.parsed(name), filter_.column(name).kind, this);
        // A cancelled dialog leaves the filter as it was.
        if (!text)
            return;
        filter_.setText(name, *text);
        break;
    }
    case FilterMenuEntry::All:
        filter_.clear(name);
        break;
    case FilterMenuEntry::NotEmpty:
        filter_.setNotEmpty(name);
        break;
    case FilterMenuEntry::Empty:
        filter_.setEmpty(name);
        break;
    }
    header_->viewport()->update();
    applyFilter();
}

} // namespace envio
