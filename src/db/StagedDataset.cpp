/*
 * Holds the rows a provider's query reads at open() in memory and edits them there; changes go
 * into a log that applyUpdates() hands to a ChangeWriter. Navigation and reads go through a view
 * ordered by the current index and thinned by the filter when either is active, and rebuildView()
 * runs after each change to rows, order or filter, before the position is set again. Edits and
 * inserts live in a separate buffer: moving, refreshing or reordering first posts a modified
 * buffer or cancels an unmodified one. The state moves between Inactive, Browse, Edit and Insert.
 */
#include "db/StagedDataset.h"

#include "db/ChangeWriter.h"
#include "db/ParameterList.h"
#include "db/Query.h"
#include "db/ValueConvert.h"

#include <algorithm>

namespace envio {

StagedDataset::StagedDataset(std::string name, Provider& provider, std::vector<FieldDef> fixedFields)
    : name_(std::move(name)), provider_(provider), fields_(*this, std::move(fixedFields)) {}

StagedDataset::~StagedDataset() = default;

void StagedDataset::fail(const std::string& message) const {
    throw Error(name_ + ": " + message);
}

void StagedDataset::requireOpen() const {
    if (!isOpen())
        fail("Cannot perform this operation on a closed dataset");
}

// ---- opening and closing ----------------------------------------------------------------------------------

void StagedDataset::open() {
    // Opening an open dataset does nothing; its rows are not read again.
    if (isOpen())
        return;
    Query& query = provider_.query();
    // The text is set before the parameters, because setting a query's text drops its parameters.
    if (!commandText_.empty()) {
        if (!provider_.acceptsCommandText())
            throw Error("CommandText changes are not allowed");
        query.setText(commandText_);
        query.setParameters(commandParameters_);
    }
    // Lookup datasets are opened first, so lookup fields can resolve values as soon as rows are
    // shown.
    for (const LookupDef& l : fields_.lookups())
        if (l.dataset && !l.dataset->isOpen())
            l.dataset->open();
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows = query.readAll(columns);
    fields_.build(columns);
    columns_ = std::move(columns);
    // The text and parameters the rows came from are kept, so refresh() reads the same statement
    // and applyUpdates() writes against it.
    openedText_ = query.text();
    openedParameters_ = commandText_.empty() ? std::vector<Value>() : commandParameters_;
    rows_.load(std::move(rows));
    // Freshly read rows have no pending changes and no edit in progress.
    log_.clear();
    edit_.clear();
    state_ = DatasetState::Browse;
    fields_.markIndexFields(openedText_);
    rebuildView();
    // On an empty result this leaves cur_ at -1 with both eof_ and bof_ set.
    setCurrent(0);
}

void StagedDataset::close() {
    if (!isOpen())
        return;
    rows_.clear();
    view_.clear();
    log_.clear();
    lastRefusal_.reset();
    edit_.clear();
    state_ = DatasetState::Inactive;
    cur_ = -1;
    eof_ = bof_ = true;
    // touch() follows each change to the rows, and lookupValue() compares rows_.generation()
    // against its cache to decide when to rebuild.
    rows_.touch();
}

// ---- rows and navigation ----------------------------------------------------------------------------------

int StagedDataset::recordCount() const {
    if (!isOpen())
        return 0;
    // With an index or filter active, counts and positions refer to the view, not to every row
    // read.
    return view_.active() ? static_cast<int>(view_.size()) : static_cast<int>(rows_.size());
}

bool StagedDataset::isEmpty() const {
    // An insert into an empty dataset counts as not empty, because a row is being built.
    return recordCount() == 0 && state_ != DatasetState::Insert;
}

StagedRow* StagedDataset::rowAt(int pos) const {
    return view_.active() ? view_.at(static_cast<std::size_t>(pos)) : rows_.at(static_cast<std::size_t>(pos));
}

const Column* StagedDataset::resultColumn(const Field& field) const {
    if (!isOpen() || field.index() < 0 || field.index() >= fields_.count())
        return nullptr;
    const int column = fields_.columnOf(field.index());
    // Lookup fields map to column -1 and so have no result column.
    return column < 0 || column >= static_cast<int>(columns_.size())
               ? nullptr
               : &columns_[static_cast<std::size_t>(column)];
}

int StagedDataset::positionOf(const StagedRow* row) const {
    if (view_.active())
        return view_.positionOf(row);
    const std::size_t at = rows_.positionOf(row);
    // A row missing from rows_ comes back as -1, as the view reports it.
    return at < rows_.size() ? static_cast<int>(at) : -1;
}

bool StagedDataset::currentRowChanged() const {
    // Any row in Edit or Insert counts as changed even before a value is assigned; in Browse, only
    // rows the log holds count.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return true;
    const StagedRow* row = currentRow();
    return row && log_.holds(row);
}

StagedRow* StagedDataset::currentRow() const {
    // cur_ is -1 when there are no rows, which yields nullptr here.
    if (cur_ < 0 || cur_ >= recordCount())
        return nullptr;
    return rowAt(cur_);
}

void StagedDataset::setCurrent(int pos) {
    const int n = recordCount();
    if (n == 0) {
        cur_ = -1;
        eof_ = bof_ = true;
        return;
    }
    // The position is clamped into range: pos 7 with 5 rows makes cur_ 4, and a negative pos makes
    // it 0.
    cur_ = std::clamp(pos, 0, n - 1);
    eof_ = bof_ = false;
}

void StagedDataset::first() {
    requireOpen();
    postOrCancel();
    setCurrent(0);
    // Set after setCurrent(), which clears both flags.
    bof_ = true;
}

void StagedDataset::last() {
    requireOpen();
    postOrCancel();
    setCurrent(recordCount() - 1);
    eof_ = true;
}

void StagedDataset::next() {
    requireOpen();
    postOrCancel();
    bof_ = false;
    // At the last row the position stays put and only eof_ is set: with 5 rows and cur_ 4, cur_
    // stays 4.
    if (cur_ + 1 >= recordCount()) {
        eof_ = true;
        return;
    }
    ++cur_;
}

void StagedDataset::prior() {
    requireOpen();
    postOrCancel();
    eof_ = false;
    // At the first row, or with no rows, only bof_ is set.
    if (cur_ <= 0) {
        bof_ = true;
        return;
    }
    --cur_;
}

void StagedDataset::setRecNo(int recNo) {
    requireOpen();
    postOrCancel();
    // Record numbers are 1-based: recNo 1 is position 0.
    setCurrent(recNo - 1);
}

// ---- fields -----------------------------------------------------------------------------------------------

Field& StagedDataset::field(int index) {
    if (index < 0 || index >= fieldCount())
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    return fields_.at(index);
}

Field* StagedDataset::findField(std::string_view name) {
    return fields_.find(name);
}

Field& StagedDataset::fieldByName(std::string_view name) {
    if (Field* f = findField(name))
        return *f;
    fail("Field '" + std::string(name) + "' not found");
}

const Value& StagedDataset::rowValue(const StagedRow& row, int fieldIndex) const {
    // A static is returned so callers can hold the reference after the call.
    static const Value null;
    const int col = fields_.columnOf(fieldIndex);
    if (col < 0)
        return lookupValue(fields_.at(fieldIndex), row);
    // A row shorter than the columns reads its missing values as null.
    if (static_cast<std::size_t>(col) >= row.values.size())
        return null;
    return row.values[static_cast<std::size_t>(col)];
}

const Value& StagedDataset::fieldValue(int index) const {
    static const Value null;
    if (!isOpen() || index < 0 || index >= fieldCount())
        return null;
    const int col = fields_.columnOf(index);
    // While editing or inserting, the values come from the edit buffer, not from the stored row.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (col < 0) {
            // Lookups of the row being edited follow its current key; each field keeps its own copy so that
            // references to two looked-up values stay apart.
            const StagedRow editing{edit_.values()};
            Value& held = editLookups_[index];
            held = lookupValue(fields_.at(index), editing);
            return held;
        }
        return edit_.values()[static_cast<std::size_t>(col)];
    }
    const StagedRow* row = currentRow();
    if (!row)
        return null;
    return rowValue(*row, index);
}

const Value& StagedDataset::valueAt(int row, int fieldIndex) const {
    static const Value null;
    if (!isOpen() || row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return null;
    return rowValue(*rowAt(row), fieldIndex);
}

void StagedDataset::assignFieldValue(int index, Value value) {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        fail("Dataset not in edit or insert mode");
    const int col = fields_.columnOf(index);
    // Only fields with a column of their own can be assigned; lookup fields are read-only.
    if (col < 0)
        throw Error("Field '" + fields_.at(index).displayName() + "' cannot be modified");
    edit_.assign(static_cast<std::size_t>(col), std::move(value));
}

void StagedDataset::addLookup(LookupDef def) {
    fields_.addLookup(std::move(def));
}

const Value& StagedDataset::lookupValue(const Field& field, const StagedRow& row) const {
    static const Value null;
    const LookupDef& def = fields_.lookupOf(field);
    StagedDataset* other = def.dataset;
    if (!other || !other->isOpen())
        return null;
    // Names are compared ignoring case, and when several fields match, the last one is used.
    const Field* keyField = nullptr;
    for (const auto& f : fields_.fields())
        if (equalsIgnoreCase(f->name(), def.key))
            keyField = f.get();
    if (!keyField || fields_.columnOf(keyField->index()) < 0)
        return null;
    const auto keyColumn = static_cast<std::size_t>(fields_.columnOf(keyField->index()));
    if (keyColumn >= row.values.size())
        return null;
    const Value& key = row.values[keyColumn];
    // A null key looks up nothing.
    if (key.isNull())
        return null;
    // Each lookup field has its own cache, keyed by the text of the other dataset's key. It is
    // rebuilt from all of that dataset's rows, ignoring its view, whenever its generation moves
    // on; emplace keeps the first row of a repeated key.
    LookupCache& cache = lookupCache_[field.index()];
    if (cache.generation != other->rows_.generation()) {
        cache.byKey.clear();
        Field* lk = other->findField(def.lookupKey);
        Field* res = other->findField(def.result);
        if (lk && res) {
            for (const auto& r : other->rows_.rows()) {
                const Value& k = other->rowValue(*r, lk->index());
                if (!k.isNull())
                    cache.byKey.emplace(valueText(k), other->rowValue(*r, res->index()));
            }
        }
        cache.generation = other->rows_.generation();
    }
    // Matching by text lets an integer 7 and the string "7" find each other.
    auto it = cache.byKey.find(valueText(key));
    return it == cache.byKey.end() ? null : it->second;
}

// ---- editing ----------------------------------------------------------------------------------------------

void StagedDataset::guarded(const ClientErrorHandler& handler, const std::function<void()>& op) {
    // The operation is retried for as long as the handler answers something other than Fail or
    // Abort. With no handler, or with Fail, the error goes on as it was; Abort becomes
    // SilentAbort, which passes through without asking the handler.
    for (;;) {
        try {
            op();
            return;
        } catch (const SilentAbort&) {
            throw;
        } catch (const Error& failure) {
            if (!handler)
                throw;
            DataAction action = DataAction::Fail;
            handler(*this, failure, action);
            if (action == DataAction::Fail)
                throw;
            if (action == DataAction::Abort)
                throw SilentAbort();
        }
    }
}

void StagedDataset::postOrCancel() {
    // An edit with nothing assigned is cancelled rather than posted, so it leaves no entry in the
    // log.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (edit_.modified())
            post();
        else
            cancel();
    }
}

void StagedDataset::insert() {
    requireOpen();
    postOrCancel();
    guarded(onEditError_, [this] {
        edit_.beginInsert(fields_.rowWidth(columns_.size()));
        state_ = DatasetState::Insert;
    });
}

void StagedDataset::doEdit() {
    // Assumes a current row; edit() sends an empty dataset to insert() instead.
    edit_.beginEdit(*currentRow());
    state_ = DatasetState::Edit;
}

void StagedDataset::edit() {
    requireOpen();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    if (recordCount() == 0) {
        insert();
        return;
    }
    guarded(onEditError_, [this] { doEdit(); });
}

void StagedDataset::doPost() {
    // Lookup fields and read-only fields are exempt from the required-value check.
    for (const auto& f : fields_.fields()) {
        const int col = fields_.columnOf(f->index());
        if (col < 0 || !f->required() || f->readOnly())
            continue;
        if (edit_.values()[static_cast<std::size_t>(col)].isNull())
            throw Error("Field '" + f->displayName() + "' must have a value");
    }
    if (state_ == DatasetState::Insert) {
        // A new row goes in before the current row of the underlying rows, or at the end when
        // there is none.
        std::size_t pos = rows_.size();
        if (StagedRow* current = currentRow())
            pos = rows_.positionOf(current);
        StagedRow* row = log_.recordInsert(pos, edit_.values(), edit_.assigned());
        state_ = DatasetState::Browse;
        rows_.touch();
        rebuildView();
        // In an ordered or filtered view the new row may land elsewhere or be filtered out; when
        // it is filtered out, the position stays at cur_.
        if (view_.active()) {
            const int at = view_.positionOf(row);
            setCurrent(at < 0 ? cur_ : at);
        } else {
            setCurrent(static_cast<int>(pos));
        }
        return;
    }
    // The row whose edit began, even if the order or the filter changed meanwhile.
    StagedRow* row = edit_.row() ? edit_.row() : currentRow();
    // The row is taken before the buffer forgets it, since the order or filter may have moved it
    // away from the current position.
    edit_.forgetRow();
    log_.recordModify(*row, edit_.values(), edit_.assigned());
    state_ = DatasetState::Browse;
    rows_.touch();
    rebuildView();
    // Without a view, the edited row stays where it was, so cur_ needs no change.
    if (view_.active()) {
        const int at = view_.positionOf(row);
        setCurrent(at < 0 ? cur_ : at);
    }
}

void StagedDataset::post() {
    requireOpen();
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    guarded(onPostError_, [this] { doPost(); });
}

void StagedDataset::cancel() {
    // Outside Edit and Insert there is nothing to drop, and no open check is made.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        edit_.clear();
        state_ = DatasetState::Browse;
    }
}

void StagedDataset::doDelete() {
    if (recordCount() == 0)
        fail("Cannot perform this operation on an empty dataset");
    log_.recordDelete(*currentRow());
    rows_.touch();
    rebuildView();
    // Clamps after the view shrank: deleting position 4 of 5 leaves 4 rows with cur_ at 3.
    setCurrent(cur_);
}

void StagedDataset::remove() {
    requireOpen();
    // Deleting while inserting only drops the row being built.
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DatasetState::Edit)
        cancel();
    guarded(onDeleteError_, [this] { doDelete(); });
}

void StagedDataset::cancelUpdates() {
    requireOpen();
    cancel();
    // Every logged change is undone, not just the current row's.
    log_.revertAll();
    rows_.touch();
    rebuildView();
    setCurrent(cur_);
}

// ---- write-back -------------------------------------------------------------------------------------------

int StagedDataset::applyUpdates(int maxErrors) {
    requireOpen();
    postOrCancel();
    lastRefusal_.reset();
    // Returns the number of failed changes, and 0 when nothing is pending.
    if (log_.empty())
        return 0;
    ChangeWriter writer(provider_, *this, fields_);
    const int failures = writer.write(openedText_, log_.changes(), maxErrors);
    if (const StagedRow* refused = writer.refusedRow())
        lastRefusal_ = ApplyRefusal{positionOf(refused) + 1, writer.refusalMessage()};
    // The log is kept after any failure, so the changes can be applied again.
    if (failures == 0) {
        log_.clear();
        rows_.renumberFetchedOrder();
        rows_.touch();
    }
    return failures;
}

// Runs the statement without reading rows; unlike open(), this works on a closed dataset.
void StagedDataset::execute() {
    Query& query = provider_.query();
    if (!commandText_.empty()) {
        if (!provider_.acceptsCommandText())
            throw Error("CommandText changes are not allowed");
        query.setText(commandText_);
        query.setParameters(commandParameters_);
    }
    query.execSQL();
}

void StagedDataset::refresh() {
    requireOpen();
    postOrCancel();
    // Refreshing would throw away pending changes, so it is refused until they are applied.
    if (!log_.empty())
        fail("Must apply updates before refreshing data");
    // The rows are read again with the statement they came from, even when the query has executed
    // another statement since.
    Query& query = provider_.query();
    if (!openedText_.empty()) {
        query.setText(openedText_);
        query.setParameters(openedParameters_);
    }
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows = query.readAll(columns);
    // Fields are rebuilt only when names or types differ, so existing Field objects survive a
    // refresh of the same shape.
    const bool sameColumns =
        columns.size() == columns_.size() &&
        std::equal(columns.begin(), columns.end(), columns_.begin(),
                   [](const Column& a, const Column& b) { return a.name == b.name && a.type == b.type; });
    if (!sameColumns) {
        fields_.build(columns);
        fields_.markIndexFields(openedText_);
    }
    columns_ = std::move(columns);
    // The old position is clamped to the new row count by setCurrent().
    const int pos = cur_;
    rows_.load(std::move(rows));
    rebuildView();
    setCurrent(pos);
}

// ---- indexes and filter -----------------------------------------------------------------------------------

void StagedDataset::addIndex(IndexDef def) {
    // Adding an index under an existing name replaces the old one.
    deleteIndex(def.name);
    indexes_.add(std::move(def));
}

void StagedDataset::deleteIndex(const std::string& name) {
    // Removing any index drops the current order, not only when the removed index was the current
    // one.
    if (indexes_.remove(name)) {
        if (isOpen())
            postOrCancel();
        indexes_.clearCurrent();
        if (isOpen()) {
            rebuildView();
            setCurrent(0);
        }
    }
}

void StagedDataset::setIndexName(const std::string& name) {
    // An empty name selects no index and leaves the rows in their stored order.
    if (!name.empty() && !indexes_.contains(name))
        throw Error("Index '" + name + "' not found");
    if (isOpen())
        postOrCancel();
    const std::string previous = indexes_.currentName();
    indexes_.setCurrentName(name);
    if (!isOpen())
        return;
    try {
        rebuildView();
    } catch (...) {
        // An index over a field the rows do not have is refused; the order in force stays.
        indexes_.setCurrentName(previous);
        rebuildView();
        throw;
    }
    // A new order starts at its first row.
    setCurrent(0);
}

void StagedDataset::setFilterText(const std::string& expression) {
    // The expression is compiled first, so a bad filter throws before any edit is posted or state
    // changes.
    auto compiled = RowFilter::compile(expression);
    // A disabled filter does not shape the view, so changing its text needs no post and no
    // rebuild.
    if (isOpen() && filter_.enabled())
        postOrCancel();
    filter_.setText(expression, std::move(compiled));
    if (isOpen() && filter_.enabled()) {
        rebuildView();
        setCurrent(0);
    }
}

void StagedDataset::setFiltered(bool on) {
    // Preparation runs before any edit is posted, so a failure leaves the dataset as it was.
    if (on)
        filter_.prepare();
    if (isOpen())
        postOrCancel();
    filter_.setEnabled(on);
    if (isOpen()) {
        rebuildView();
        setCurrent(0);
    }
}

void StagedDataset::rebuildView() {
    view_.rebuild(rows_, fields_, *this, indexes_.current(), filter_);
}

} // namespace envio
