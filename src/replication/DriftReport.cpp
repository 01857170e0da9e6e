/*
 * Turns the drift found at each destination into three outputs: a JSON document, a text report in
 * Spanish, and a metrics file in the Prometheus text format. Every byte string of a drift is
 * decoded with fromAnsi before it reaches JSON or a UTF-8 text. Keys are shown joined by
 * keyCaption, and the refusal notes of keys in transit are looked up in refusedInTransit by
 * keyText. sortKeys orders keys for display, numerically where both parts are whole numbers.
 */
#include "replication/DriftReport.h"

#include "base/AnsiCodec.h"
#include "base/MachineNumber.h"
#include "base/OneLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <optional>

namespace envio {

namespace {

QString text(const std::string& bytes) {
    return fromAnsi(bytes);
}

// Each key becomes an array of its column values, so the list is an array of arrays; a key of
// parts "12" and "A" gives ["12","A"].
QJsonArray keyList(const std::vector<TableKey>& keys) {
    QJsonArray list;
    for (const TableKey& key : keys) {
        QJsonArray values;
        for (const std::string& v : key)
            values.append(text(v));
        list.append(values);
    }
    return list;
}

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// A label value of the metrics: backslash, double quote and line end escaped.
std::string labelValue(const std::string& bytes) {
    std::string out;
    // Escaping runs over the UTF-8 bytes, which is sound because no multibyte sequence contains a
    // backslash, quote or newline byte; a"b becomes a\"b and a line end becomes the two characters
    // \n.
    for (const char c : utf8(text(bytes))) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

// The whole text must be a number: "12" gives 12, while "12a", "" and a value beyond long long
// give nothing.
std::optional<long long> number(const std::string& s) {
    long long n = 0;
    const auto [end, failure] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || failure != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return n;
}

// "1 fila", "3 filas".
std::string rowCount(long long rows) {
    return std::to_string(rows) + (rows == 1 ? " fila" : " filas");
}

void listKeys(std::string& out, const char* caption, const std::vector<TableKey>& keys) {
    if (keys.empty())
        return;
    // At most 20 keys are shown: 25 keys give "(25): k1, …, k20, …" on one line; an empty list
    // prints nothing at all.
    out += "      " + std::string(caption) + " (" + std::to_string(keys.size()) + "):";
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < keys.size() && i < kShown; ++i)
        out += (i ? ", " : " ") + utf8(text(keyCaption(keys[i])));
    if (keys.size() > kShown)
        out += ", \u2026";
    out += "\n";
}

} // namespace

bool DestinationDrift::level() const {
    // A destination checked with no tables counts as level, since all_of over an empty list is
    // true.
    return checked &&
           std::all_of(tables.begin(), tables.end(), [](const TableDrift& t) { return t.level(); });
}

std::string DestinationDrift::caption() const {
    return name.empty() ? code : code + " " + name;
}

std::string keyCaption(const TableKey& key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i)
        out += (i ? " / " : "") + key[i];
    return out;
}

void sortKeys(std::vector<TableKey>& keys) {
    // Parts are compared one by one: numerically when both parse, so "9" sorts before "10";
    // otherwise as bytes when they differ. Two parts that parse to the same number, such as "01"
    // and "1", count as equal and the next part decides. When one key is a prefix of the other,
    // the shorter sorts first.
    std::sort(keys.begin(), keys.end(), [](const TableKey& a, const TableKey& b) {
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const auto x = number(a[i]);
            const auto y = number(b[i]);
            if (x && y && *x != *y)
                return *x < *y;
            if ((!x || !y) && a[i] != b[i])
                return a[i] < b[i];
        }
        return a.size() < b.size();
    });
}

std::string driftJson(const std::vector<DestinationDrift>& destinations) {
    QJsonArray list;
    for (const DestinationDrift& d : destinations) {
        QJsonObject o;
        o[QStringLiteral("code")] = text(d.code);
        o[QStringLiteral("name")] = text(d.name);
        o[QStringLiteral("checked")] = d.checked;
        o[QStringLiteral("level")] = d.level();
        if (!d.error.empty())
            o[QStringLiteral("error")] = text(d.error);
        QJsonArray tables;
        for (const TableDrift& t : d.tables) {
            QJsonObject table;
            table[QStringLiteral("table")] = text(t.table);
            // A JSON value holds numbers as doubles, so the row counts are cast.
            table[QStringLiteral("originRows")] = static_cast<double>(t.originRows);
            table[QStringLiteral("destinationRows")] = static_cast<double>(t.destinationRows);
            table[QStringLiteral("missing")] = keyList(t.missing);
            table[QStringLiteral("extra")] = keyList(t.extra);
            table[QStringLiteral("different")] = keyList(t.different);
            table[QStringLiteral("inTransit")] = keyList(t.inTransit);
            QJsonArray refused;
            // Notes are emitted only for keys still listed in inTransit; a note whose key is not
            // in that list never appears.
            for (const TableKey& key : t.inTransit) {
                const auto note = t.refusedInTransit.find(keyText(key));
                if (note == t.refusedInTransit.end())
                    continue;
                QJsonObject r;
                // A one-key list is reused so the key has the same array shape as in the other
                // lists.
                r[QStringLiteral("key")] = keyList({key}).at(0);
                r[QStringLiteral("note")] = text(note->second);
                refused.append(r);
            }
            if (!refused.isEmpty())
                table[QStringLiteral("refusedInTransit")] = refused;
            if (!t.error.empty())
                table[QStringLiteral("error")] = text(t.error);
            tables.append(table);
        }
        o[QStringLiteral("tables")] = tables;
        list.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("destinations")] = list;
    return QJsonDocument(root).toJson().toStdString();
}

std::string driftText(const std::vector<DestinationDrift>& destinations) {
    std::string out;
    for (const DestinationDrift& d : destinations) {
        out += utf8(text(d.caption())) + ": ";
        // An unchecked destination gets a single line with its error collapsed to one line; its
        // tables are not listed.
        if (!d.checked) {
            out += "sin verificar: " + utf8(text(oneLine(d.error))) + "\n";
            continue;
        }
        out += d.level() ? "igual al origen\n" : "diferente del origen\n";
        for (const TableDrift& t : d.tables) {
            out += "  " + t.table + ": origen " + rowCount(t.originRows) + ", destino " +
                   rowCount(t.destinationRows);
            // A table that could not be compared shows its counts and the error, and its key lists
            // are skipped.
            if (!t.error.empty()) {
                out += "; sin comparar: " + utf8(text(oneLine(t.error))) + "\n";
                continue;
            }
            // A level table whose only differences are keys in transit is reported as equal except
            // for what is on its way.
            out += t.level() ? (t.inTransit.empty() ? "; iguales\n" : "; iguales salvo lo que va en camino\n")
                             : "\n";
            listKeys(out, "faltan en el destino", t.missing);
            listKeys(out, "sobran en el destino", t.extra);
            listKeys(out, "diferentes", t.different);
            listKeys(out, "en camino (eventos pendientes)", t.inTransit);
            for (const TableKey& key : t.inTransit) {
                const auto note = t.refusedInTransit.find(keyText(key));
                if (note != t.refusedInTransit.end())
                    out += "      " + utf8(text(keyCaption(key))) +
                           ": su evento fue rechazado por el destino y sigue pendiente: " +
                           utf8(text(oneLine(note->second))) + "\n";
            }
        }
    }
    return out;
}

bool writeDriftMetrics(const std::vector<DestinationDrift>& destinations, const QDateTime& at,
                       const std::string& path) {
    // Each metric family is built in its own string and the strings are joined at the end, so
    // every family's HELP and TYPE lines sit right above all of its samples, as the format
    // requires.
    std::string out =
        "# HELP envio_precios_destination_drift_rows Rows a destination holds otherwise than the origin, by "
        "table and kind, at the last check.\n# TYPE envio_precios_destination_drift_rows gauge\n";
    std::string level = "# HELP envio_precios_destination_level Whether the destination held exactly the "
                        "origin's rows at the last check (1), or not or could not be checked (0).\n"
                        "# TYPE envio_precios_destination_level gauge\n";
    std::string checked = "# HELP envio_precios_destination_checked Whether the last check reached the "
                          "destination and compared every table (1) or not (0).\n"
                          "# TYPE envio_precios_destination_checked gauge\n";
    for (const DestinationDrift& d : destinations) {
        const std::string labels =
            "destination=\"" + labelValue(d.code) + "\",name=\"" + labelValue(d.name) + "\"";
        level += "envio_precios_destination_level{" + labels + "} " + (d.level() ? "1" : "0") + "\n";
        // This is stricter than d.checked: the destination must also have compared every table
        // without error.
        const bool compared = d.checked && std::all_of(d.tables.begin(), d.tables.end(),
                                                       [](const TableDrift& t) { return t.error.empty(); });
        checked += "envio_precios_destination_checked{" + labels + "} " + (compared ? "1" : "0") + "\n";
        for (const TableDrift& t : d.tables) {
            // All three kinds are written for each table, zeros included, so a kind that drops to
            // zero shows 0 rather than vanishing from the file.
            const std::pair<const char*, std::size_t> kinds[] = {
                {"missing", t.missing.size()}, {"extra", t.extra.size()}, {"different", t.different.size()}};
            for (const auto& [kind, n] : kinds)
                out += "envio_precios_destination_drift_rows{" + labels + ",table=\"" + t.table +
                       "\",kind=\"" + kind + "\"} " + machine::number(static_cast<long long>(n)) + "\n";
        }
    }
    out += level;
    out += checked;
    out += "# HELP envio_precios_verify_timestamp_seconds When the last check of the destinations ended.\n"
           "# TYPE envio_precios_verify_timestamp_seconds gauge\nenvio_precios_verify_timestamp_seconds " +
           machine::seconds(at.toMSecsSinceEpoch()) + "\n";
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
    // never sees a half-written file; false means the file could not be opened or committed.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out.data(), static_cast<qint64>(out.size()));
    return file.commit();
}

} // namespace envio
