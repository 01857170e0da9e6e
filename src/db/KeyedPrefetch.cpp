/*
 * Recognises selects shaped "<head> where k = ? and ...", reads the rows of many such selects of
 * one text in one server statement per batch by joining their conditions with OR, and splits the
 * rows back by comparing key columns with each select's parameters. Results go into the ReadStore
 * only where that split is unambiguous. The connection's read store is switched off while the
 * combined statements run, so they reach the server directly, and is put back when prefetching
 * ends, on a throw as well.
 */
#include "db/KeyedPrefetch.h"

#include "db/Connection.h"
#include "db/ParameterList.h"
#include "db/Query.h"
#include "db/SqlScan.h"

#include <QScopeGuard>
#include <map>

namespace envio {

namespace {

using sqlscan::isBlank;
using sqlscan::isWordChar;

// The words and signs of a statement without literals or quoted names; nullopt when it has any.
std::optional<std::vector<std::string>> tokens(const std::string& text) {
    // A run of word characters makes one token and any other non-blank character a token of its
    // own, so "A=?" gives "A", "=", "?"; a quote gives up at once, since literals and quoted names
    // cannot be matched token by token.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '\'' || c == '"') {
            return std::nullopt;
        } else if (isWordChar(c)) {
            std::size_t e = i;
            while (e < text.size() && isWordChar(text[e]))
                ++e;
            out.push_back(text.substr(i, e - i));
            i = e;
        } else {
            out.emplace_back(1, c);
            ++i;
        }
    }
    return out;
}

// Only spaces are stripped, not tabs: "AB  " becomes "AB", so a padded text key matches its
// unpadded parameter.
std::string withoutTrailingBlanks(const std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return s.substr(0, n);
}

// An exact number as units and decimals with no trailing zero in the decimals.
std::optional<Decimal> exactNumber(const Value& v) {
    Decimal d;
    if (v.kind() == Value::Kind::Integer)
        d = Decimal{v.asInteger(), 0};
    else if (v.kind() == Value::Kind::Decimal)
        d = v.asDecimal();
    else
        return std::nullopt;
    // Trailing decimal zeros are dropped so equal values compare equal: 1.50 as {150, 2} becomes
    // {15, 1}, like 1.5; integers stay at scale 0, so 300 keeps its zeros.
    while (d.scale > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.scale;
    }
    return d;
}

// The position of the WHERE keyword (outside literals, which a keyed select has none of).
std::size_t wherePosition(const std::string& text) {
    // The first case-insensitive "where" standing as a whole word is taken; "somewhere" is passed
    // over because a word character comes before it.
    for (std::size_t i = 0; i + 5 <= text.size(); ++i) {
        if (!equalsIgnoreCase(std::string_view(text).substr(i, 5), "where"))
            continue;
        const bool startsWord = i == 0 || !isWordChar(text[i - 1]);
        const bool endsWord = i + 5 == text.size() || !isWordChar(text[i + 5]);
        if (startsWord && endsWord)
            return i;
    }
    return std::string::npos;
}

int columnIndex(const std::vector<Column>& columns, const std::string& name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalsIgnoreCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// Reads the rows of the selects of one text and keeps those that can be told apart.
void readTogether(Connection& connection, const KeyedSelect& shape, const std::string& text,
                  const std::vector<const ReadStore::Select*>& selects, ReadStore& store) {
    // Each select's condition is wrapped and joined with OR, and its parameters appended in the
    // same order: two selects on "A = ?" give "<head> where (A = ?) or (A = ?)" with both values
    // in turn.
    std::string sql = shape.head + " where ";
    std::vector<Value> params;
    for (std::size_t i = 0; i < selects.size(); ++i) {
        sql += (i ? " or (" : "(") + shape.condition + ")";
        params.insert(params.end(), selects[i]->params.begin(), selects[i]->params.end());
    }
    Query query("QAdelanto", connection);
    query.setText(sql);
    query.setParameters(params);
    std::vector<Column> columns;
    const std::vector<std::vector<Value>> rows = query.readAll(columns);

    // A key column missing from the result means no row can be attributed, so the whole batch is
    // kept for none of its selects.
    std::vector<int> keyColumns;
    for (const std::string& key : shape.keys) {
        keyColumns.push_back(columnIndex(columns, key));
        if (keyColumns.back() < 0)
            return;
    }
    std::vector<std::vector<std::size_t>> rowsOf(selects.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int matches = 0;
        for (std::size_t s = 0; s < selects.size(); ++s) {
            bool same = true;
            for (std::size_t k = 0; k < keyColumns.size() && same; ++k)
                same = sameKeyValue(rows[r][static_cast<std::size_t>(keyColumns[k])], selects[s]->params[k]);
            if (same) {
                rowsOf[s].push_back(r);
                ++matches;
            }
        }
        // A row no key explains, or two keys claim: the server compared otherwise than by plain value.
        if (matches != 1)
            return;
    }
    // A select with several rows is skipped; one with no rows is kept as an empty result,
    // recording that its key has no row.
    for (std::size_t s = 0; s < selects.size(); ++s) {
        if (rowsOf[s].size() > 1)
            continue;
        StoredResult result{columns, {}};
        for (std::size_t r : rowsOf[s])
            result.rows.push_back(rows[r]);
        store.keep(text, selects[s]->params, std::move(result));
    }
}

} // namespace

std::optional<KeyedSelect> parseKeyedSelect(const std::string& text) {
    const std::size_t where = wherePosition(text);
    if (where == std::string::npos)
        return std::nullopt;
    KeyedSelect out;
    out.head = text.substr(0, where);
    while (!out.head.empty() && isBlank(out.head.back()))
        out.head.pop_back();
    out.condition = text.substr(where + 5);
    const auto head = tokens(out.head);
    const auto words = tokens(out.condition);
    if (!head || head->empty() || !equalsIgnoreCase(head->front(), "select") || !words || words->empty())
        return std::nullopt;
    // key = ? [and key = ?]...
    const std::vector<std::string>& w = *words;
    // Tokens come in fours, key "=" "?" then "and": "A = ? and B = ?" is seven tokens, keys at 0
    // and 4, ending where i + 3 equals the count; an OR, a parenthesis, another operator or a
    // trailing "and" rejects the text.
    for (std::size_t i = 0;; i += 4) {
        if (i + 3 > w.size() || !isWordChar(w[i][0]) || w[i + 1] != "=" || w[i + 2] != "?")
            return std::nullopt;
        out.keys.push_back(w[i]);
        if (i + 3 == w.size())
            break;
        if (!equalsIgnoreCase(w[i + 3], "and"))
            return std::nullopt;
    }
    return out;
}

bool sameKeyValue(const Value& column, const Value& parameter) {
    // A null on either side never matches, as SQL equality with null is never true.
    if (column.isNull() || parameter.isNull())
        return false;
    if (column.kind() == Value::Kind::String && parameter.kind() == Value::Kind::String)
        return withoutTrailingBlanks(column.asString()) == withoutTrailingBlanks(parameter.asString());
    const auto a = exactNumber(column);
    const auto b = exactNumber(parameter);
    // If either side is an exact number both must be, and equal after normalising: a column 1.50
    // matches a parameter 1.5, but a text "1" never matches a number.
    if (a || b)
        return a && b && *a == *b;
    if (column.kind() == Value::Kind::Float || parameter.kind() == Value::Kind::Float)
        return false;
    return column == parameter;
}

void prefetchKeyed(Connection& connection, const std::vector<ReadStore::Select>& selects, ReadStore& store) {
    // The selects of each text, in the order first asked for.
    std::vector<std::string> texts;
    std::map<std::string, std::vector<const ReadStore::Select*>> byText;
    // Selects already in the store are skipped; texts are listed in first-asked order, which the
    // map's own sorted order would lose.
    for (const ReadStore::Select& s : selects) {
        if (store.find(s.text, s.params))
            continue;
        auto& list = byText[s.text];
        if (list.empty())
            texts.push_back(s.text);
        list.push_back(&s);
    }
    // With no store the Query inside readTogether goes straight to the server instead of serving
    // or refusing through the store; the guard restores it on every exit.
    ReadStore* previous = connection.readStore();
    connection.setReadStore(nullptr);
    const auto restore = qScopeGuard([&] { connection.setReadStore(previous); });
    for (const std::string& text : texts) {
        const auto shape = parseKeyedSelect(text);
        if (!shape)
            continue;
        std::vector<const ReadStore::Select*> all;
        // Selects whose parameter count differs from the number of keys cannot fill the condition
        // and are left out.
        for (const ReadStore::Select* s : byText[text])
            if (s->params.size() == shape->keys.size())
                all.push_back(s);
        // Bounded by the parameters one statement takes comfortably.
        const std::size_t perStatement = std::max<std::size_t>(1, 400 / shape->keys.size());
        // With 2 keys and 300 selects the batches are selects 0 to 199 and 200 to 299.
        for (std::size_t from = 0; from < all.size(); from += perStatement) {
            const std::vector<const ReadStore::Select*> part(
                all.begin() + static_cast<std::ptrdiff_t>(from),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + perStatement)));
            readTogether(connection, *shape, text, part, store);
        }
    }
}

} // namespace envio
