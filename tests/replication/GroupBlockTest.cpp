// The block that carries a group's writes, run on a destination attachment (dialect 1, as the send run's):
// a refused event is undone whole and ends the block, a write meant for one row that finds none counts as
// refused, and a BLOB's content sent as text arrives byte for byte.

#include "replication/GroupBlock.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace envio;
using namespace envio::test;

namespace {

DeferredWrite priceInsert(int list, const std::string& code, const Value& fixed) {
    return DeferredWrite{
        "insert into PRECIOS_ARTICULO\r\n  (LIPR_COD, ARTI_COD, PRAR_FIJO)\r\nvalues\r\n  (?, ?, ?)\r\n",
        {Value::integer(list), Value::string(code), fixed},
        "PRECIOS_ARTICULO",
        {"LIPR_COD", "ARTI_COD", "PRAR_FIJO"},
        {false, false, false},
        true};
}

TEST(GroupBlock, ARefusedEventIsUndoneWholeAndTheEventsAfterItAreNotTried) {
    TestDatabase db({"company.sql", "company_triggers.sql"});
    Connection destination("DBCia", storedDestinationParameters());
    destination.setParameter("Database", db.location());
    destination.startTransaction();
    const std::string picture("\x89PNG\r\n\x1a\n\0\xff'quoted'", 18);
    const DeferredWrite article{
        "insert into ARTICULO (ARTI_COD, ARTI_DES, ARTI_TIPO, ARTI_FOTO) values (?, ?, ?, ?)",
        {Value::string("B-1"),
         Value::string("Art\xED"
                       "culo"),
         Value::string("P"), Value::string(picture)},
        "ARTICULO",
        {"ARTI_COD", "ARTI_DES", "ARTI_TIPO", "ARTI_FOTO"},
        {false, false, false, true},
        true};
    const DeferredWrite noRow{"update PRECIOS_ARTICULO set PRAR_FIJO = ? where LIPR_COD = ? and ARTI_COD = ?",
                              {Value::integer(5), Value::integer(9), Value::string("NONE")},
                              "PRECIOS_ARTICULO",
                              {},
                              {},
                              true};
    struct Case {
        std::vector<std::vector<DeferredWrite>> events;
        std::optional<std::size_t> refused;
        const char* prices; // what PRECIOS_ARTICULO holds afterwards
    };
    const Case cases[] = {
        // The second event's second write is refused by a trigger: its first write goes with it.
        {{{priceInsert(1, "A", Value::integer(10))},
          {priceInsert(2, "A", Value::integer(20)), priceInsert(3, "A", Value::integer(-1))},
          {priceInsert(4, "A", Value::integer(40))}},
         1,
         "1|A"},
        // A write for one row that finds none: as refused.
        {{{priceInsert(5, "A", Value::integer(50))}, {noRow}, {priceInsert(6, "A", Value::integer(60))}},
         1,
         "5|A"},
        // An event without writes and a delete (its count does not matter) go through.
        {{{},
          {DeferredWrite{"DELETE from PRECIOS_ARTICULO where arti_cod = 'Z' and lipr_cod = ?",
                         {Value::integer(7)},
                         "",
                         {},
                         {},
                         false}},
          {article}},
         std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        destination.execute("delete from PRECIOS_ARTICULO");
        const GroupBlock block = groupBlock(c.events, destination.dialect());
        const auto refusal = groupRefusal(destination.executeReturning(block.text, block.params));
        ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << block.text;
        if (refusal) {
            EXPECT_EQ(refusal->event, *c.refused);
            EXPECT_NE(refusal->code, 0);
        }
        destination.commitRetaining();
        const auto rows = db.rows("select LIPR_COD || '|' || ARTI_COD from PRECIOS_ARTICULO");
        EXPECT_EQ(rows.empty() ? std::string() : rows.front(), c.prices);
        EXPECT_LE(rows.size(), 1u);
    }
    EXPECT_EQ(db.rows("select ARTI_FOTO from ARTICULO where ARTI_COD = 'B-1'"),
              std::vector<std::string>{picture});
}

// The count of a block's contexts is the server's own: the most updates it counts as fitting are taken, one
// more is refused.
TEST(GroupBlock, TheContextsCountedAreTheServersLimit) {
    TestDatabase db({"company.sql"});
    Connection destination("DBCia", storedDestinationParameters());
    destination.setParameter("Database", db.location());
    destination.startTransaction();
    auto updates = [](std::size_t n) {
        std::vector<std::vector<DeferredWrite>> events;
        for (std::size_t i = 0; i < n; ++i)
            events.push_back({DeferredWrite{"update PRECIOS_ARTICULO set PRAR_FIJO = ? where LIPR_COD = ?",
                                            {Value::integer(1), Value::integer(static_cast<long long>(i))},
                                            "PRECIOS_ARTICULO",
                                            {},
                                            {},
                                            false}});
        return events;
    };
    auto contexts = [](const std::vector<std::vector<DeferredWrite>>& events) {
        std::size_t n = 0;
        for (const auto& e : events)
            n += blockContexts(e.front());
        return n;
    };
    const auto fitting = updates(kMostBlockContexts / 2);
    const auto tooMany = updates(kMostBlockContexts / 2 + 1);
    ASSERT_LE(contexts(fitting), kMostBlockContexts);
    ASSERT_GT(contexts(tooMany), kMostBlockContexts);
    const GroupBlock taken = groupBlock(fitting, destination.dialect());
    EXPECT_FALSE(groupRefusal(destination.executeReturning(taken.text, taken.params)));
    const GroupBlock refused = groupBlock(tooMany, destination.dialect());
    EXPECT_THROW(destination.executeReturning(refused.text, refused.params), Error);
    EXPECT_EQ(blockContexts(priceInsert(1, "A", Value::integer(1))), 1U);
}

} // namespace
