/*
 * Decides which columns the appliers copy for each replicated table and how each value is
 * converted. namedCopies gives the fixed, ordered name lists for ARTICULO and PRECIOS_ARTICULO.
 * copiedColumns resolves those names to positions in both rows, or pairs the other tables' columns
 * by position. copyValue then carries one field by the chosen mode. CopyPreview uses the resulting
 * positions both to copy rows and to compare them.
 */
#include "replication/CopyRules.h"

#include "db/Field.h"
#include "db/ParameterList.h"

namespace envio {

namespace {

// These shorthands keep the column tables below compact.
constexpr CopyMode V = CopyMode::Value;
constexpr CopyMode C = CopyMode::Currency;
constexpr CopyMode T = CopyMode::Text;

// Order matters here: copies run in this order, and a missing column's failure names its entry by
// its index in this list.
const std::vector<NamedCopy> kArticleColumns{
    {"ARTI_COD", V},       {"ARTI_DES", V},      {"GRUP_COD", V},        {"SUBG_COD", V},
    {"MARC_COD", V},       {"ARTI_DESVAR", V},   {"ARTI_TIPO", V},       {"ARTI_EXIST", V},
    {"ARTI_FECHA", V},     {"ARTI_UNIDAD", V},   {"ARTI_PRECIO", C},     {"ARTI_CONSUMO", C},
    {"ARTI_IMPOTRO", C},   {"ARTI_PESO", C},     {"ARTI_ANCHO", C},      {"ARTI_ALTO", C},
    {"ARTI_LARGO", C},     {"ARTI_OBS", T},      {"ARTI_FOTO", V},       {"ARTI_MAX", C},
    {"ARTI_MIN", C},       {"ARTI_DIAS", V},     {"ESAR_COD", V},        {"ARTI_USUARIO", V},
    {"TAIV_COD", V},       {"ARTI_CLASE", V},    {"ARTI_DIANALIS", V},   {"ARTI_DESCORTA", V},
    {"ARTI_PRODCANT", V},  {"ARTI_CICLO", V},    {"ARTI_TIENDA", V},     {"ARTI_ENSAMBLE", V},
    {"ARTI_VALORBONO", C}, {"ARTI_MERMA", C},    {"ARTI_SOBRANTE", V},   {"ARTI_PORCSOBR", C},
    {"ARTI_DEC2799", V},   {"ARTI_TERCERO", T},  {"ARTI_INVIMA", T},     {"ARTI_INALC", T},
    {"ARTI_DTOMAX", T},    {"ARTI_CUM", T},      {"ARTI_POSARANCEL", T}, {"ARTI_REUSOB", V},
    {"ARTI_MERMAENT", T},  {"ARTI_MERMAPOR", T}, {"ARTI_SOBTOT", V},
};

const std::vector<NamedCopy> kPriceColumns{
    {"LIPR_COD", V},  {"ARTI_COD", V},     {"PRAR_FIJO", C},  {"PRAR_MARGEN", C},    {"PRAR_UTIL", C},
    {"PRAR_AUTO", V}, {"PRAR_CONSUMO", C}, {"PRAR_COMI", C},  {"PRAR_COMIMONTO", C}, {"PRAR_CANTMIN", C},
    {"PRAR_DTO1", C}, {"PRAR_DTO2", C},    {"PRAR_COMIC", C}, {"PRAR_REDON", V},     {"PRAR_ESCALAS", V},
};

// Matching ignores case and returns the first match, or -1 when no column has the name.
int columnNamed(const std::vector<Column>& columns, const char* name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalsIgnoreCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

} // namespace

void copyValue(const Field& from, Field& to, CopyMode mode) {
    switch (mode) {
    case CopyMode::Value:
        // Value mode hands over the variant and leaves the conversion to the destination field.
        to.setAsVariant(from.AsVariant());
        break;
    case CopyMode::Currency:
        to.setAsCurrency(from.AsCurrency());
        break;
    case CopyMode::Text:
        to.setAsString(from.AsString());
        break;
    }
}

const std::vector<NamedCopy>& namedCopies(const std::string& table) {
    // The static empty list lets every other table get a reference that stays valid after the
    // call.
    static const std::vector<NamedCopy> none;
    if (equalsIgnoreCase(table, "ARTICULO"))
        return kArticleColumns;
    if (equalsIgnoreCase(table, "PRECIOS_ARTICULO"))
        return kPriceColumns;
    return none;
}

std::vector<CopiedColumn> copiedColumns(const std::string& table, const std::vector<Column>& origin,
                                        const std::vector<Column>& destination) {
    std::vector<CopiedColumn> out;
    const std::vector<NamedCopy>& named = namedCopies(table);
    // For named tables there is one entry per listed name, in list order, even where either side
    // lacks the column.
    if (!named.empty()) {
        for (const NamedCopy& c : named)
            out.push_back({columnNamed(origin, c.name), columnNamed(destination, c.name), c.mode});
        return out;
    }
    // For other tables, destination column i takes origin column i. With a four-column origin and
    // a five-column destination, the fifth entry gets origin -1; extra origin columns are ignored.
    for (std::size_t i = 0; i < destination.size(); ++i) {
        const int at = static_cast<int>(i);
        // An exact decimal destination column is copied as a currency amount, and any other column
        // by value.
        out.push_back(
            {at < static_cast<int>(origin.size()) ? at : -1, at,
             destination[i].type == FieldType::ExactDecimal ? CopyMode::Currency : CopyMode::Value});
    }
    return out;
}

} // namespace envio
