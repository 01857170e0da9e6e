// Events applied in groups against the same events applied one by one: random event streams over one origin,
// sent grouped to one destination and one by one to an identical other, must leave the same rows, stamps,
// notes and journal lines. ENVIO_GROUP_SEED repeats a stream; ENVIO_GROUP_EVENTS sets its length.

#include "replication/GroupedApply.h"

#include "ReplicationFixture.h"
#include "replication/ReplicationEvent.h"

#include <random>

using namespace envio;
using namespace envio::test;

namespace {

class GroupedApplyTest : public ReplicationTest {
protected:
    void SetUp() override {
        ReplicationTest::SetUp();
        trace_ = [this](const Connection&, const std::string& sql, const std::vector<Value>&) {
            const std::lock_guard guard(traceLock_);
            // A stamp of several events: a group the destination took whole or in part.
            if (sql.find("where RPEV_ID in (") != std::string::npos)
                ++groups_;
        };
    }

    int runWith(int eventsPerGroup) {
        eventsPerGroup_ = eventsPerGroup;
        groups_ = 0;
        EXPECT_EQ(run(), RunOutcome::Completed);
        return groups_;
    }

    std::mutex traceLock_;
    int groups_ = 0;
};

unsigned seedOfThisRun() {
    if (const char* s = std::getenv("ENVIO_GROUP_SEED"))
        return static_cast<unsigned>(std::stoul(s));
    return std::random_device{}();
}

int eventsOfThisRun() {
    const char* s = std::getenv("ENVIO_GROUP_EVENTS");
    return s ? std::stoi(s) : 240;
}

// Article codes with a quote, a byte above 127 and a trailing blank among them.
const std::vector<std::string> kCodes{"G-0",
                                      "G'1",
                                      "G\xD1"
                                      "2",
                                      "G-3 ",
                                      "G-4",
                                      "G-5",
                                      "G-6",
                                      "G-7",
                                      "G-8",
                                      "G-9"};

// The origin's rows and the destinations' first rows, drawn from the stream's generator: some keys have no
// row, some rows are refused by the destinations' triggers, some hold NULLs, pictures and quoted text.
std::string originRows(std::mt19937& rng, bool refused = true) {
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    auto refuse = [&] { return chance(10) && refused; };
    std::string sql;
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (!chance(75))
            continue;
        const std::string code = sqlTextLiteral(kCodes[i]);
        sql += fullArticle(kCodes[i],
                           refuse() ? "RECHAZAR"
                                    : "Art\xED"
                                      "culo \xE1 'uno' " +
                                          std::to_string(i),
                           static_cast<int>(i)) +
               ";\n";
        if (chance(30))
            sql +=
                "UPDATE ARTICULO SET ARTI_PRECIO = NULL, ARTI_OBS = NULL, ARTI_FOTO = NULL, ARTI_TERCERO = "
                "NULL WHERE ARTI_COD = " +
                code + ";\n";
        for (int list = 1; list <= 2; ++list)
            if (chance(70))
                sql += "INSERT INTO PRECIOS_ARTICULO (LIPR_COD, ARTI_COD, PRAR_FIJO, PRAR_MARGEN, PRAR_AUTO) "
                       "VALUES (" +
                       std::to_string(list) + ", " + code + ", " +
                       (refuse() ? "-1" : std::to_string(100 + rng() % 900) + ".12345") + ", " +
                       (chance(30) ? "NULL" : "12.5") + ", 'S');\n";
    }
    for (int id = 1; id <= 4; ++id) {
        if (chance(75))
            sql += "INSERT INTO PRECIOS_FUTUROS (PRFU_ID, PRFU_NOMBRE, PRFU_PORC) VALUES (" +
                   std::to_string(id) + ", 'Lista ''" + std::to_string(id) + "'' \xE9', " +
                   (chance(30) ? "NULL" : "3.25") + ");\n";
        for (const std::string& c : kCodes)
            if (chance(40))
                sql += "INSERT INTO PRECIOS_FUTUROS_ARTICULOS (PRFU_ID, ARTI_COD, PRFA_PRECIO) VALUES (" +
                       std::to_string(id) + ", " + sqlTextLiteral(c) + ", " +
                       (refuse() ? "-5" : std::to_string(rng() % 1000) + ".5") + ");\n";
        // A discount of several rows goes row by row, each into the first row of its key.
        const int parts = chance(70) ? 1 + static_cast<int>(rng() % 2) : 0;
        for (int p = 0; p < parts; ++p)
            sql += "INSERT INTO DESCUENTOS_PRECIOS (DCTP_ID, DCTP_NOMBRE, DCTP_PORC) VALUES (" +
                   std::to_string(id) + ", " +
                   (refuse() ? "'RECHAZAR'" : "'Desc " + std::to_string(p) + "'") + ", " +
                   std::to_string(rng() % 50) + ");\n";
        for (const std::string& c : kCodes)
            if (chance(40))
                sql +=
                    "INSERT INTO DESCUENTOS_PRECIOS_DET (DCTP_ID, ARTI_COD, DCPD_PORC, DCPD_OBS) VALUES (" +
                    std::to_string(id) + ", " + sqlTextLiteral(c) + ", " + (refuse() ? "-1" : "2.5") + ", " +
                    (chance(30) ? "NULL" : "'obs \xF1'") + ");\n";
    }
    return sql;
}

std::vector<EventSpec> eventStream(std::mt19937& rng, int count) {
    static const int types[] = {101, 126, 126, 126, 1125, 1126, 229, 2291};
    std::vector<EventSpec> out;
    for (int i = 0; i < count; ++i) {
        const int type = types[rng() % std::size(types)];
        const std::string code = kCodes[rng() % kCodes.size()];
        const int list = 1 + static_cast<int>(rng() % 2);
        const int doc = 1 + static_cast<int>(rng() % 4);
        const char* letters = type == 2291 ? "MMDA" : "MMMD";
        const std::string letter(1, letters[rng() % 4]);
        if (type == 101)
            out.emplace_back(101, doc, code, "I");
        else if (type == 126)
            out.emplace_back(126, list, code, letter);
        else
            out.emplace_back(type, doc, code, letter);
    }
    return out;
}

// What the runs left of the events of one company, in registration order: stamped or not, and the note.
std::vector<std::string> eventOutcomes(TestDatabase& origin, const std::string& company) {
    return origin.rows(
        "select iif(rpev_fecrep is null, 'pending', 'stamped'), rpev_error from replica_eventos "
        "where rpev_compania = '" +
        company + "' order by rpev_id");
}

// The audit lines with the event's identifier and the company left out, in order.
std::vector<std::string> auditShape(const std::vector<std::string>& entries, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        out.push_back(e.rfind("Inicio,", 0) == 0 ? e.substr(0, 7) + e.substr(e.find(',', 7))
                                                 : e.substr(e.find(',')));
    }
    return out;
}

TEST_F(GroupedApplyTest, GroupedAndOneByOneLeaveTheSameDestinationsStampsNotesAndJournals) {
    const unsigned seed = seedOfThisRun();
    const int count = eventsOfThisRun();
    std::cout << "grouped-apply seed " << seed << ", " << count << " events (ENVIO_GROUP_SEED=" << seed
              << " repeats it)\n";
    SCOPED_TRACE("ENVIO_GROUP_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);

    makeOrigin();
    origin().run(originRows(rng));
    // Both destinations start alike, with rows of their own and triggers that refuse marked rows and the
    // deletion of future price list 3.
    std::mt19937 destinationRng(seed + 1);
    const std::string firstRows = originRows(destinationRng);
    const std::string refuseDelete =
        "SET TERM ^ ;\nCREATE TRIGGER PRECIOS_FUTUROS_BORRADO FOR PRECIOS_FUTUROS "
        "ACTIVE BEFORE DELETE AS BEGIN IF (OLD.PRFU_ID = 3) THEN EXCEPTION "
        "REFUSED; END^\nSET TERM ; ^\n";
    for (const char* code : {"002", "003"}) {
        TestDatabase& d = addDestination(code, std::string("Destino ") + code);
        d.run(firstRows);
        d.runFixture("company_triggers.sql");
        d.run(refuseDelete);
    }
    const std::vector<EventSpec> stream = eventStream(rng, count);
    const int runs = count / 100 + 3;

    // One by one to 002.
    std::string events;
    int id = 0;
    for (const EventSpec& e : stream)
        events += eventInsert(EventSpec(e).to("002"), ++id) + ";\n";
    origin().run(events);
    connect();
    for (int r = 0; r < runs; ++r)
        EXPECT_EQ(runWith(1), 0) << "one by one, run " << r;
    const auto auditOneByOne = install_.auditEntries();
    const auto errorsOneByOne = install_.errorEntries();

    // The same stream, grouped, to 003; what is left pending for 002 is set aside.
    origin().run(
        "UPDATE REPLICA_EVENTOS SET RPEV_COMPANIA = 'X02' WHERE RPEV_COMPANIA = '002' AND RPEV_FECREP "
        "IS NULL");
    events.clear();
    for (const EventSpec& e : stream)
        events += eventInsert(EventSpec(e).to("003"), ++id) + ";\n";
    origin().run(events);
    int groups = 0;
    for (int r = 0; r < runs; ++r)
        groups += runWith(100);
    EXPECT_GT(groups, 0) << "no events went together";

    for (const char* table : kReplicatedRows)
        EXPECT_EQ(destinations_[0]->rows(table), destinations_[1]->rows(table)) << table;
    origin().run("UPDATE REPLICA_EVENTOS SET RPEV_COMPANIA = '002' WHERE RPEV_COMPANIA = 'X02'");
    EXPECT_EQ(eventOutcomes(origin(), "002"), eventOutcomes(origin(), "003"));

    // Journals: each run reads both destinations; the idle one journals its "Inicio" with 0.
    auto busy = [](std::vector<std::string> lines, const std::string& idle) {
        std::erase(lines, "Inicio," + idle + ",0");
        return lines;
    };
    std::vector<std::string> groupedAudit = install_.auditEntries();
    groupedAudit.erase(groupedAudit.begin(),
                       groupedAudit.begin() + static_cast<std::ptrdiff_t>(auditOneByOne.size()));
    std::vector<std::string> oneByOne = busy(auditOneByOne, "003");
    std::vector<std::string> grouped = busy(groupedAudit, "002");
    EXPECT_EQ(auditShape(oneByOne, 0), auditShape(grouped, 0));
    const auto allErrors = install_.errorEntries();
    EXPECT_EQ(errorsOneByOne,
              std::vector<std::string>(allErrors.begin() + static_cast<std::ptrdiff_t>(errorsOneByOne.size()),
                                       allErrors.end()));
    EXPECT_FALSE(errorsOneByOne.empty()) << "the stream had no refused row";
}

// What a crash between a group's destination commit and its stamps leaves, at its worst: every event
// written and none stamped. The next runs apply them all again; nothing changes and nothing is noted (a new
// row that is there already is found and overwritten, not inserted again).
TEST_F(GroupedApplyTest, EventsWrittenButNotStampedAreAppliedAgainToTheSameEffect) {
    const unsigned seed = seedOfThisRun();
    SCOPED_TRACE("ENVIO_GROUP_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    makeOrigin();
    origin().run(originRows(rng, false));
    TestDatabase& destination = addDestination("002", "Destino");
    std::string events;
    int id = 0;
    for (const EventSpec& e : eventStream(rng, 150))
        events += eventInsert(e, ++id) + ";\n";
    origin().run(events);
    connect();
    int groups = runWith(100) + runWith(100);
    ASSERT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_fecrep is null"), "0");
    std::vector<std::vector<std::string>> written;
    for (const char* table : kReplicatedRows)
        written.push_back(destination.rows(table));

    origin().run("UPDATE REPLICA_EVENTOS SET RPEV_FECREP = NULL, RPEV_HORAREP = NULL");
    groups += runWith(100) + runWith(100);
    EXPECT_GT(groups, 0) << "no events went together";
    EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_fecrep is null"), "0");
    EXPECT_EQ(origin().scalar("select count(*) from replica_eventos where rpev_error is not null"), "0");
    EXPECT_TRUE(install_.errorEntries().empty());
    for (std::size_t t = 0; t < std::size(kReplicatedRows); ++t)
        EXPECT_EQ(destination.rows(kReplicatedRows[t]), written[t]) << kReplicatedRows[t];
}

TEST(GroupedApplyKeys, AnEventWaitsForTheNextGroupWhenItTouchesARowOrHeaderOfThisOne) {
    auto event = [](long long type, std::string document, std::string code) {
        ReplicationEvent e;
        e.type = type;
        e.document = std::move(document);
        e.code = std::move(code);
        return e;
    };
    struct Case {
        ReplicationEvent first, second;
        bool together;
    };
    const Case cases[] = {
        {event(126, "1", "A"), event(126, "2", "A"), true},
        {event(126, "1", "A"), event(126, "1", "a "), false}, // the same row for a case-blind destination
        {event(101, "", "A"), event(126, "1", "A"), false},   // an article, then its price
        {event(126, "1", "A"), event(101, "", "A"), false},   // a price, then its article
        {event(1125, "3", ""), event(1126, "3", "A"), false}, // a list, then its line
        {event(1126, "3", "A"), event(1126, "3", "B"), true}, // two lines of one list
        {event(1126, "3", "A"), event(1125, "3", ""), false},
        {event(229, "4", ""), event(2291, "4", "A"), false},
        {event(229, "4", ""), event(229, "4", ""), false},
        {event(229, "4", ""), event(229, "5", ""), true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> taken;
        ASSERT_TRUE(joinsGroup(c.first, taken));
        EXPECT_EQ(joinsGroup(c.second, taken), c.together)
            << c.first.type << "/" << c.first.document << "/" << c.first.code << " then " << c.second.type
            << "/" << c.second.document << "/" << c.second.code;
    }
}

} // namespace
