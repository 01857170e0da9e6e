// Reading keyed selects as one: which selects qualify, and when a row read together belongs to a select.

#include "db/KeyedPrefetch.h"

#include <gtest/gtest.h>

using namespace envio;

TEST(KeyedPrefetch, OnlySelectsKeyedByColumnsComparedWithParametersAreReadTogether) {
    const auto keyed = parseKeyedSelect("SELECT * from PRECIOS_ARTICULO where arti_cod = ? AND LIPR_COD=?");
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->head, "SELECT * from PRECIOS_ARTICULO");
    EXPECT_EQ(keyed->keys, (std::vector<std::string>{"arti_cod", "LIPR_COD"}));
    for (const char* other :
         {"SELECT * FROM ARTICULO WHERE ARTI_COD = 'A'", "select * from T where a = ? or b = ?",
          "select * from T where a > ?", "select * from T", "delete from T where a = ?",
          "select * from T where a = ? and", "select * from T where upper(a) = ?"})
        EXPECT_FALSE(parseKeyedSelect(other)) << other;
}

TEST(KeyedPrefetch, ARowBelongsToAKeyOnlyWhereTheComparisonIsPlainlyTheServers) {
    struct Case {
        Value column, parameter;
        bool same;
    };
    const Case cases[] = {
        {Value::string("A-1   "), Value::string("A-1"), true}, // trailing blanks do not count
        {Value::string("a-1"), Value::string("A-1"), false},   // letter case does
        {Value::integer(3), Value::integer(3), true},
        {Value::decimal(30, 1), Value::integer(3), true},
        {Value::integer(3), Value::string("3"), false}, // left to the server: not read together
        {Value::floating(3), Value::floating(3), false},
        {Value::null(), Value::null(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameKeyValue(c.column, c.parameter), c.same)
            << static_cast<int>(c.column.kind()) << " against " << static_cast<int>(c.parameter.kind());
}
