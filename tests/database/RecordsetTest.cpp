/*
 * Tests of the database layer's record sets, connections, transactions, date parsing and
 * data-source registration, each run on a SQLite file in a folder of its own. The parameterised
 * fixture registers and creates the ITEMS data source in SetUp on the path its parameter names.
 * Every set opened without a connection reaches that data source through CItemSet's default
 * connect string, and CItemSet binds the Item members column by column in DoFieldExchange. Checks
 * of what another connection sees go through CommittedNumbers, which reads on a second thread. The
 * DataSource tests register their own entries inside an OdbcScope, whose ODBCINI setting keeps
 * them in its folder.
 */
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "OdbcTestSupport.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "db/Statement.h"

namespace {

using kovo::test::DbPath;
using kovo::test::EnvironmentScope;
using kovo::test::OdbcScope;

// Run into every fresh file: the unique index on [Number] is what the failing-write tests provoke,
// and [Limit] is bracketed because LIMIT is an SQL keyword.
const char kSchema[] =
    "CREATE TABLE [Item] ([Name] VARCHAR(255), [Small] TINYINT, [Short] SMALLINT, [Number] INTEGER, "
    "[Colour] INTEGER, [Value] REAL, [Exact] DOUBLE, [Stamp] TIMESTAMP, [Limit] REAL);"
    "CREATE UNIQUE INDEX [ItemNumber] ON [Item] ([Number]);";

// One row's values, one member per column of [Item]; a move overwrites them with the row it lands
// on, and AddNew starts from whatever they hold.
struct Item {
  std::string name;
  unsigned char small = 0;
  int shortValue = 0;
  int number = 0;
  // Unsigned but bound with RFX_Long: the round-trip test writes a value above the signed 32-bit
  // range to check it comes back unchanged.
  unsigned colour = 0;
  float value = 0.0f;
  double exact = 0.0;
  platform::CTime stamp;
  float limit = 0.0f;
};

// A set over the whole [Item] table: the default SQL names only the table, so filter and sort come
// solely from m_strFilter and m_strSort, and with no connection given it opens one of its own from
// GetDefaultConnect.
class CItemSet : public platform::CRecordset {
 public:
  explicit CItemSet(platform::CDatabase* db = nullptr) : platform::CRecordset(db) {}
  Item m;
  // The name SetUp registers; the "ODBC;" prefix is optional, as the shared-connection test opens
  // "DSN=TEST:ITEMS" bare.
  std::string GetDefaultConnect() override { return "ODBC;DSN=TEST:ITEMS"; }
  std::string GetDefaultSQL() override { return "[Item]"; }
  // Each call binds one column, by name, to one member; "[Limit]" is passed bracketed for the
  // keyword, the others bare.
  void DoFieldExchange(platform::CFieldExchange* pFX) override {
    platform::RFX_Text(pFX, "Name", m.name);
    platform::RFX_Byte(pFX, "Small", m.small);
    platform::RFX_Int(pFX, "Short", m.shortValue);
    platform::RFX_Long(pFX, "Number", m.number);
    platform::RFX_Long(pFX, "Colour", m.colour);
    platform::RFX_Single(pFX, "Value", m.value);
    platform::RFX_Double(pFX, "Exact", m.exact);
    platform::RFX_Date(pFX, "Stamp", m.stamp);
    platform::RFX_Single(pFX, "[Limit]", m.limit);
  }
};

// Every case runs on both paths: what the record sets do may not depend on
// how the connection reaches the database.
class RecordsetTest : public ::testing::TestWithParam<DbPath> {
 protected:
  // Every test thus starts on an empty [Item] table in its own items.db, reached by the path the
  // parameter names.
  void SetUp() override { odbc.MakeDatabase("TEST:ITEMS", odbc.File("items.db"), kSchema, GetParam()); }
  bool Embedded() const { return GetParam() == DbPath::kEmbedded; }

  // Adds rows numbered 1..n, named "row<n>", one second apart.
  void AddRows(int n) {
    // A dynaset on a connection of its own; each Update writes one row, so AddRows(3) leaves
    // row1..row3 stamped base plus 1, 2 and 3 seconds, which the date-filter literals name.
    CItemSet rs;
    rs.Open(platform::CRecordset::dynaset);
    for (int i = 1; i <= n; ++i) {
      rs.AddNew();
      rs.m.name = "row" + std::to_string(i);
      rs.m.number = i;
      rs.m.stamp = base + platform::CTimeSpan(i);
      rs.Update();
    }
  }

  // Reads from the first row to EOF and leaves the set there, so a caller must requery or move
  // before reading it again.
  std::vector<int> Numbers(CItemSet& rs) {
    std::vector<int> out;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.m.number);
    return out;
  }

  OdbcScope odbc;
  // The time AddRows counts from; the date test's {ts} literals spell out base plus whole seconds.
  platform::CTime base{2024, 3, 1, 10, 0, 0};
};

// Each value sits at an edge: a byte at its maximum, a number near the 32-bit limit, a float near
// its largest, text with multi-byte characters and a single quote, a stamp in an hour that occurs
// twice.
TEST_P(RecordsetTest, EveryFieldKindComesBackAsWritten) {
  Item in;
  in.name = "µg/m³ and a 'quote'";
  in.small = 255;
  in.shortValue = -5;
  in.number = 2000000000;
  in.colour = 0xFF123456u;
  in.value = 3.4e38f;
  in.exact = 0.1234567890123;
  in.stamp = platform::CTime(2023, 10, 29, 2, 30, 5);  // inside the hour the clocks go back
  in.limit = 1e20f;
  {
    CItemSet rs;
    rs.Open();
    rs.AddNew();
    // Assigned after AddNew, so whatever AddNew carried is overwritten completely.
    rs.m = in;
    EXPECT_TRUE(rs.Update());
  }
  // A second set opened after the first is gone, so the values are read back from the file rather
  // than from the bound members.
  CItemSet rs;
  rs.Open();
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m.name, in.name);
  EXPECT_EQ(rs.m.small, 255);
  EXPECT_EQ(rs.m.shortValue, -5);
  EXPECT_EQ(rs.m.number, 2000000000);
  EXPECT_EQ(rs.m.colour, 0xFF123456u);
  EXPECT_EQ(rs.m.value, 3.4e38f);
  // EXPECT_DOUBLE_EQ allows a few units in the last place, enough for the ODBC path's 15-digit
  // text to pass.
  EXPECT_DOUBLE_EQ(rs.m.exact, in.exact);  // exactly on the direct path, see below
  EXPECT_EQ(rs.m.stamp, in.stamp);
  EXPECT_EQ(rs.m.limit, 1e20f);
}

TEST_P(RecordsetTest, TheDataSourcesDriverDecidesThePath) {
  platform::CDatabase db;
  db.Open("ODBC;DSN=TEST:ITEMS");
  // The connection string is the same on both parameters; only the driver SetUp registered
  // differs, and the three flags follow it.
  EXPECT_EQ(db.IsEmbedded(), Embedded());
  EXPECT_EQ(db.GetHandle() != nullptr, !Embedded());
  EXPECT_EQ(db.ReadsSideBySide(), Embedded());
}

TEST_P(RecordsetTest, DoublesComeBackAsStoredOnTheDirectPath) {
  // A fixed seed, so every run writes the same 300 values.
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::vector<double> written;
  {
    CItemSet rs;
    rs.Open();
    for (int i = 0; i < 300; ++i) {
      rs.AddNew();
      rs.m.number = i;
      // Row 0 is 0.1, row 1 the largest finite double, the rest a mantissa in -10..10 times a
      // power of ten from -300 to 300.
      rs.m.exact = i == 0 ? 0.1 : i == 1 ? 1.7976931348623157e308 : mantissa(random) * std::pow(10.0, exponent(random));
      written.push_back(rs.m.exact);
      rs.Update();
    }
  }
  CItemSet rs;
  // Sorted by [Number] so rows come back in the order written, matching written[i] one for one.
  rs.m_strSort = "[Number]";
  rs.Open();
  int differing = 0;
  for (double w : written) {
    ASSERT_FALSE(rs.IsEOF());
    // Exact comparison, no tolerance: a single changed bit counts.
    if (rs.m.exact != w) ++differing;
    rs.MoveNext();
  }
  // The ODBC driver hands a double over as text of 15 digits, which turns
  // about half of them into others and the largest into infinity.
  if (Embedded())
    EXPECT_EQ(differing, 0);
  else
    EXPECT_GT(differing, 0);
}

TEST_P(RecordsetTest, TextIsBoundedToItsLengthInCharacters) {
  CItemSet rs;
  rs.Open();
  rs.AddNew();
  // VARCHAR(255) bounds characters: each µ is two UTF-8 bytes, so a cut by bytes could split one.
  rs.m.name = std::string(254, 'a') + "µµµ";  // 257 characters, 260 bytes
  rs.Update();
  // Requery reads the row back from the file, so the bound name shows what was stored, not what
  // was assigned.
  rs.Requery();
  // 254 letters plus one µ: 255 characters, 256 bytes.
  EXPECT_EQ(rs.m.name, std::string(254, 'a') + "µ");
}

TEST_P(RecordsetTest, DatesAreStoredAsTextSoEqualityAndRangeFiltersFindThem) {
  AddRows(5);
  platform::CDatabase db;
  db.Open("ODBC;DSN=TEST:ITEMS");
  CItemSet rs;
  // The stamps are stored as text and compared with the {ts} escape, so second 3 finds row 3 and
  // the inclusive range of seconds 2 to 4 finds rows 2, 3 and 4.
  rs.m_strFilter = "[Stamp] = {ts '2024-03-01 10:00:03'}";
  rs.Open();
  EXPECT_EQ(Numbers(rs), std::vector<int>({3}));
  rs.m_strFilter = "[Stamp] >= {ts '2024-03-01 10:00:02'} AND [Stamp] <= {ts '2024-03-01 10:00:04'}";
  rs.Requery();
  EXPECT_EQ(Numbers(rs), std::vector<int>({2, 3, 4}));
}

TEST_P(RecordsetTest, FilterValuesCannotChangeTheStatement) {
  AddRows(2);
  {
    CItemSet rs;
    rs.Open();
    rs.AddNew();
    // Text that would close the quote and start a second statement if spliced into the SQL.
    rs.m.name = "O'Brien'); DROP TABLE [Item]; --";
    rs.m.number = 77;
    rs.Update();
    rs.AddNew();
    rs.m.name = "{ts '2024-03-01 10:00:01'}";  // text, not an escape of the SQL around it
    rs.m.number = 78;
    rs.Update();
  }
  CItemSet rs;
  rs.m_strFilter = "[Name] = ? AND [Number] > ?";
  // The two placeholders take their values in order from m_filterParams; as parameters, quotes,
  // semicolons and braces all stay text.
  rs.m_filterParams = {platform::CDBParam("O'Brien'); DROP TABLE [Item]; --"), platform::CDBParam(10)};
  rs.Open();
  EXPECT_EQ(Numbers(rs), std::vector<int>({77}));
  rs.m_filterParams = {platform::CDBParam("{ts '2024-03-01 10:00:01'}"), platform::CDBParam(10)};
  rs.Requery();
  EXPECT_EQ(Numbers(rs), std::vector<int>({78}));
  // Rows 1 and 2 have number above 0, but only row 1 has this name.
  rs.m_filterParams = {platform::CDBParam("row1"), platform::CDBParam(0)};
  rs.Requery();
  EXPECT_EQ(Numbers(rs), std::vector<int>({1}));
  // The '?' inside the quoted literal is not a placeholder, so one value fills the single one
  // outside.
  rs.m_strFilter = "[Name] <> 'what?' AND [Number] = ?";  // a '?' in quotes is text
  rs.m_filterParams = {platform::CDBParam(2)};
  rs.Requery();
  EXPECT_EQ(Numbers(rs), std::vector<int>({2}));
  rs.m_filterParams.clear();
  // A placeholder with no value makes Requery throw instead of running the statement.
  EXPECT_THROW(rs.Requery(), platform::CDBException);
}

TEST_P(RecordsetTest, MovesStopAtTheEndsAndMoveLastFindsTheLastRowInSortOrder) {
  AddRows(100);
  // A read-only set reads no row identity and moves the same.
  for (unsigned options : {platform::CRecordset::none, platform::CRecordset::readOnly}) {
    SCOPED_TRACE(options);
    CItemSet rs;
    rs.m_strSort = "[Number] DESC";
    // Sorted descending, so Open lands on 100 and MoveLast on 1: last in sort order, not in the
    // order written.
    rs.Open(platform::CRecordset::useDefaultType, std::string(), options);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.m.number, 100);
    rs.MoveLast();
    EXPECT_EQ(rs.m.number, 1);
    // One step past the last row gives EOF; MovePrev from EOF returns to that last row.
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    rs.MovePrev();
    EXPECT_EQ(rs.m.number, 1);
    rs.MovePrev();
    EXPECT_EQ(rs.m.number, 2);

    rs.m_strSort = "[Number]";
    rs.Requery();
    // Move is relative to the current row; BOF counts as the place before row 1 and EOF as the
    // place after row 100.
    struct Step {
      long move;
      int number;  // 0: EOF, -1: BOF
    };
    // Traced from row 1 after Requery: +5 gives 6, +60 gives 66, -3 gives 63, -50 gives 13, +200
    // runs past the end to EOF, -1 from EOF gives 100, -99 gives 1, -1 gives BOF, +1 gives 1; then
    // 99, 100, EOF, -100 from EOF gives 1, -5 gives BOF, and +3 from BOF gives 3.
    const Step steps[] = {{5, 6}, {60, 66}, {-3, 63}, {-50, 13}, {200, 0}, {-1, 100}, {-99, 1}, {-1, -1}, {1, 1},
                          {98, 99}, {1, 100}, {1, 0}, {-100, 1}, {-5, -1}, {3, 3}};
    for (const Step& s : steps) {
      rs.Move(s.move);
      if (s.number == 0) {
        EXPECT_TRUE(rs.IsEOF()) << s.move;
      } else if (s.number == -1) {
        EXPECT_TRUE(rs.IsBOF()) << s.move;
      } else {
        ASSERT_FALSE(rs.IsEOF() || rs.IsBOF()) << s.move;
        EXPECT_EQ(rs.m.number, s.number) << s.move;
      }
    }
    // Only the set opened without readOnly may update; Edit on the read-only one throws.
    EXPECT_EQ(rs.CanUpdate(), options == platform::CRecordset::none);
    if (options == platform::CRecordset::readOnly) {
      EXPECT_THROW(rs.Edit(), platform::CDBException);
    }
  }
}

TEST_P(RecordsetTest, AnEmptySetIsAtBothEnds) {
  CItemSet rs;
  rs.Open();
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_TRUE(rs.IsEOF());
  // On an empty set MoveLast and MoveNext keep it at both ends, not just at EOF.
  rs.MoveLast();
  rs.MoveNext();
  EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
}

TEST_P(RecordsetTest, AddNewKeepsTheBoundValuesAndEditWritesTheCurrentRow) {
  AddRows(3);
  CItemSet rs;
  rs.m_strSort = "[Number]";
  rs.Open(platform::CRecordset::dynaset);
  rs.MoveLast();
  rs.AddNew();  // carries row 3's values
  rs.m.number = 4;
  rs.Update();
  rs.MoveFirst();
  // MoveFirst then Edit: Update writes the new name to row 1 alone.
  rs.Edit();
  rs.m.name = "first";
  rs.Update();
  rs.Requery();
  std::vector<std::string> names;
  for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(rs.m.name);
  // Row 4 carries row 3's name because only its number was changed after AddNew.
  EXPECT_EQ(names, std::vector<std::string>({"first", "row2", "row3", "row3"}));
}

TEST_P(RecordsetTest, DeleteRemovesTheCurrentRowAndMovingOnFindsTheNextOne) {
  AddRows(4);
  CItemSet rs;
  rs.m_strSort = "[Number]";
  rs.Open();
  rs.MoveNext();
  // The set stays on the deleted row, which IsDeleted reports, until it moves.
  rs.Delete();
  EXPECT_TRUE(rs.IsDeleted());
  rs.MoveNext();
  EXPECT_EQ(rs.m.number, 3);
  // MovePrev from row 3 passes over the deleted row 2 to row 1.
  rs.MovePrev();
  EXPECT_EQ(rs.m.number, 1);
  // Each pass deletes the current row and requeries onto the first of those left; once the table
  // is empty the set is at EOF and, being empty, at BOF too.
  while (!rs.IsEOF()) {
    rs.Delete();
    rs.Requery();
  }
  EXPECT_TRUE(rs.IsBOF());
}

TEST_P(RecordsetTest, AFailedWriteLeavesTheSetReadyForTheNextOne) {
  AddRows(2);
  CItemSet rs;
  rs.Open();
  rs.AddNew();
  rs.m.number = 1;  // taken: the unique index refuses it
  EXPECT_THROW(rs.Update(), platform::CDBException);
  // The failed Update returns the set to noMode, so the next AddNew needs no cancel.
  EXPECT_EQ(rs.GetEditMode(), platform::CRecordset::noMode);
  rs.AddNew();
  rs.m.number = 3;
  EXPECT_TRUE(rs.Update());

  rs.Requery();
  rs.Edit();
  rs.m.number = 2;
  // Requery put the set on row 1; renumbering it to 2 collides with row 2.
  EXPECT_THROW(rs.Update(), platform::CDBException);
  EXPECT_EQ(rs.GetEditMode(), platform::CRecordset::noMode);
  rs.Edit();
  rs.m.number = 10;
  // The failed edit left the set on row 1, so this renumbers row 1 to 10, giving 2, 3, 10.
  EXPECT_TRUE(rs.Update());
  rs.m_strSort = "[Number]";
  rs.Requery();
  EXPECT_EQ(Numbers(rs), std::vector<int>({2, 3, 10}));
}

TEST_P(RecordsetTest, ASetRestingMidwayDoesNotKeepAnotherSetFromWriting) {
  AddRows(50);
  CItemSet reader;
  reader.Open();
  reader.Move(10);  // a read in progress on a connection of its own
  CItemSet writer;
  // A second set on its own connection, also resting midway.
  writer.Open();
  writer.Move(20);
  for (int i = 0; i < 3; ++i) {
    writer.AddNew();
    writer.m.number = 100 + i;
    writer.Update();
    reader.AddNew();  // and the reader writes, from an older snapshot
    reader.m.number = 200 + i;
    reader.Update();
  }
  // Each write is committed by itself: a third connection sees all of them.
  CItemSet check;
  check.m_strFilter = "[Number] >= 100";
  check.Open();
  // Three rows from each set, all at 100 or above: six.
  EXPECT_EQ(Numbers(check).size(), 6u);
  reader.MoveNext();
  // Move(10) from the first row left the reader on row 11; its own writes did not shift its place,
  // so the next row is 12.
  EXPECT_EQ(reader.m.number, 12);
}

TEST_P(RecordsetTest, ASetRestingOnItsRowLetsTheLogBeFoldedBack) {
  AddRows(10);
  CItemSet resting;
  resting.Open();  // and rests on its first row, as a settings row does
  CItemSet last;
  last.m_strSort = "[Number]";
  last.Open();
  last.MoveLast();
  CItemSet writer;
  writer.Open();
  // Three thousand single-row commits, each with a 200-character name.
  for (int i = 0; i < 3000; ++i) {
    writer.AddNew();
    writer.m.number = 100 + i;
    writer.m.name = std::string(200, 'n');
    writer.Update();
  }
  // Held snapshots would keep every commit in the log: some 3000 pages.
  EXPECT_LT(std::filesystem::file_size(odbc.File("items.db-wal")), 1500u * 4096u);
  // The resting set kept its place through the writes and still moves on from it.
  EXPECT_EQ(resting.m.number, 1);
  resting.MoveNext();
  EXPECT_EQ(resting.m.number, 2);
}

TEST_P(RecordsetTest, ErrorsCarryTheDriversText) {
  platform::CDatabase db;
  db.Open("ODBC;DSN=TEST:ITEMS");
  try {
    db.ExecuteSQL("SELECT * FROM [Nowhere]");
    FAIL();
  } catch (const platform::CDBException& e) {
    // The driver's text followed by its code in parentheses.
    EXPECT_EQ(e.GetMessage(), "[SQLite]no such table: Nowhere (1)");
    char small[10];
    // A buffer of 10 cannot hold the message: the call reports false and fills it with the first 9
    // characters and a terminator.
    EXPECT_FALSE(e.GetErrorMessage(small, sizeof small));
    EXPECT_EQ(std::string(small), e.GetMessage().substr(0, 9));
  }
  platform::CDatabase none;
  // An unregistered name fails at Open itself.
  EXPECT_THROW(none.Open("ODBC;DSN=TEST:NOTREGISTERED"), platform::CDBException);
}

TEST_P(RecordsetTest, ARolledBackTransactionLeavesNoRow) {
  platform::CDatabase db;
  db.Open("ODBC;DSN=TEST:ITEMS");
  // The set shares db, so its writes fall inside db's transactions.
  CItemSet rs(&db);
  rs.Open();
  db.BeginTrans();
  rs.AddNew();
  rs.m.number = 1;
  rs.Update();
  db.Rollback();
  db.BeginTrans();
  rs.AddNew();
  rs.m.number = 2;
  rs.Update();
  db.CommitTrans();
  CItemSet check;
  check.Open();
  // The rollback undid number 1, so only 2 reaches the file.
  EXPECT_EQ(Numbers(check), std::vector<int>({2}));
}

// The numbers in the file as another thread, on a connection of its own, reads them.
std::vector<int> CommittedNumbers() {
  // A new connection opened on a thread of its own never joins a shared connection of the calling
  // thread, so it sees only what is committed in the file.
  std::vector<int> numbers;
  std::thread([&] {
    platform::CDatabase db;
    db.Open("ODBC;DSN=TEST:ITEMS");
    auto st = db.NewStatement();
    st->Prepare("SELECT [Number] FROM [Item] ORDER BY [Number]");
    st->Execute();
    int64_t n = 0;
    // Rows whose value GetInt cannot give are left out.
    while (st->Fetch())
      if (st->GetInt(0, &n)) numbers.push_back(static_cast<int>(n));
  }).join();
  return numbers;
}

TEST_P(RecordsetTest, ASharedConnectionsTransactionTakesInWhatEverySetOfItsThreadWrites) {
  platform::CDatabase lender;
  lender.Open("ODBC;DSN=TEST:ITEMS");
  // From here, connections opened on this thread join the lender's connection and its transaction.
  lender.Share();
  lender.BeginTrans();
  auto add = [](platform::CDatabase* db, int number) {
    CItemSet rs(db);
    rs.Open(platform::CRecordset::dynaset);
    rs.AddNew();
    rs.m.number = number;
    rs.Update();
  };
  add(nullptr, 1);  // a set with a connection of its own joins
  platform::CDatabase joined;
  // Opened on the lender's thread, so it joins the lender too.
  joined.Open("DSN=TEST:ITEMS");
  add(&joined, 2);
  // A transaction of one that joined is a part of the lender's.
  joined.BeginTrans();
  // Number 3 is written in joined's transaction, which its Rollback undoes; 4 follows in one it
  // commits.
  add(&joined, 3);
  joined.Rollback();
  joined.BeginTrans();
  add(&joined, 4);
  joined.CommitTrans();
  // Even joined's commit left 1..4 inside the lender's running transaction, invisible to another
  // connection.
  EXPECT_EQ(CommittedNumbers(), std::vector<int>());
  lender.Rollback();
  EXPECT_EQ(CommittedNumbers(), std::vector<int>());

  lender.BeginTrans();
  add(nullptr, 5);
  add(&joined, 6);
  lender.CommitTrans();
  // Both rows written while lending reach the file together with the lender's commit.
  EXPECT_EQ(CommittedNumbers(), std::vector<int>({5, 6}));

  // Once it lends no more, what opens has a connection of its own again.
  lender.StopSharing();
  // Row 7 goes into the lender's own transaction; own, opened after StopSharing, does not join and
  // so sees only 5 and 6 until the commit.
  lender.BeginTrans();
  add(&lender, 7);
  platform::CDatabase own;
  own.Open("ODBC;DSN=TEST:ITEMS");
  CItemSet reader(&own);
  reader.Open();
  EXPECT_EQ(Numbers(reader), std::vector<int>({5, 6}));
  reader.Close();
  lender.CommitTrans();
}

TEST_P(RecordsetTest, WritesAfterATransactionTheDatabaseEndedByItselfAreNotCommittedOneByOne) {
  platform::CDatabase db;
  db.Open("ODBC;DSN=TEST:ITEMS");
  // RAISE(ROLLBACK) makes SQLite end the whole transaction, not just refuse the insert.
  db.ExecuteSQL("CREATE TRIGGER [stop] BEFORE INSERT ON [Item] WHEN NEW.[Number] = 2 "
                "BEGIN SELECT RAISE(ROLLBACK, 'stopped'); END");
  CItemSet rs(&db);
  rs.Open(platform::CRecordset::dynaset);
  db.BeginTrans();
  for (int number : {1, 2, 3}) {
    // Number 3 is written after the database has already ended the transaction.
    rs.AddNew();
    rs.m.number = number;
    if (number == 2)
      EXPECT_THROW(rs.Update(), platform::CDBException);
    else
      rs.Update();
  }
  // The commit throws because the transaction is gone, CommitUndone reports that, and 3 is nowhere
  // in the file: the write after the rollback was not committed alone.
  EXPECT_THROW(db.CommitTrans(), platform::CDBException);
  EXPECT_TRUE(db.CommitUndone());
  EXPECT_EQ(CommittedNumbers(), std::vector<int>());
  // The next transaction is one of its own.
  db.BeginTrans();
  // The next BeginTrans starts fresh, and its row commits as usual.
  rs.AddNew();
  rs.m.number = 4;
  rs.Update();
  db.CommitTrans();
  EXPECT_EQ(CommittedNumbers(), std::vector<int>({4}));
}

TEST_P(RecordsetTest, AFailedStatementThatLeavesTheTransactionRunningEndsNothing) {
  // Refused as the transaction's first statement or after a write, what
  // follows is still the transaction's, and its commit takes it in.
  struct Case {
    // Each case throws from inside a transaction that the failure must leave running.
    const char* name;
    std::function<void(platform::CDatabase&, CItemSet&)> fail;
  };
  const Case cases[] = {
      {"a write the unique index refuses",
       [](platform::CDatabase&, CItemSet& rs) {
         rs.AddNew();
         rs.m.number = 1;
         rs.Update();
       }},
      {"a statement that cannot be prepared",
       [](platform::CDatabase& db, CItemSet&) { db.ExecuteSQL("UPDATE [Nowhere] SET [x] = 1"); }},
      {"a read of a table that is not there",
       [](platform::CDatabase& db, CItemSet&) { db.ExecuteSQL("SELECT * FROM [Nowhere]"); }},
  };
  // Row 1 exists, so the first case's write of number 1 is refused.
  AddRows(1);
  // What the file holds after each case; the next case numbers its rows after it.
  std::vector<int> committed = {1};
  for (const Case& c : cases) {
    // The failure comes either as the transaction's first statement or after one write.
    for (bool first : {true, false}) {
      const std::string name = std::string(c.name) + (first ? ", first" : ", after a write");
      platform::CDatabase db;
      db.Open("ODBC;DSN=TEST:ITEMS");
      CItemSet rs(&db);
      rs.Open(platform::CRecordset::dynaset);
      std::vector<int> written = committed;
      // Numbers follow the last one written, so these writes never collide with the index.
      auto add = [&] {
        rs.AddNew();
        rs.m.number = written.back() + 1;
        rs.Update();
        written.push_back(rs.m.number);
      };
      db.BeginTrans();
      if (!first) add();
      EXPECT_THROW(c.fail(db, rs), platform::CDBException) << name;
      // Written after the failure, still inside the same transaction.
      add();
      EXPECT_EQ(CommittedNumbers(), committed) << name;
      EXPECT_NO_THROW(db.CommitTrans()) << name;
      // The failure did not end the transaction, so the commit took in everything written.
      EXPECT_FALSE(db.CommitUndone()) << name;
      committed = written;
      EXPECT_EQ(CommittedNumbers(), committed) << name;
    }
  }
}

// Names the instances by DbPathName, "Embedded" and "Odbc".
INSTANTIATE_TEST_SUITE_P(Paths, RecordsetTest, ::testing::Values(DbPath::kEmbedded, DbPath::kOdbc),
                         [](const ::testing::TestParamInfo<DbPath>& info) { return kovo::test::DbPathName(info.param); });

TEST(DateText, DatesReadInAnyOrderAreTheirOwnLocalTime) {
  // Two hours by turns, a third, and the hours a change of daylight saving
  // time cuts: each read is the time its fields name.
  const char* texts[] = {"2024-03-01 10:00:00", "2024-03-01 11:59:59", "2024-03-01 10:30:00", "2024-03-01 11:00:01",
                         "2024-03-02 10:00:00", "2024-03-01 10:00:07", "2024-03-31 02:30:00", "2024-03-31 03:30:00",
                         "2023-10-29 02:30:05", "2023-10-29 02:59:59", "2023-10-29 01:59:59", "2024-03-01T10:00:08",
                         "2024-03-01", "2024-03-01 10:00:09.000"};
  // The second pass reads every text again after all the others, so a result that depended on what
  // was read before would differ there.
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* text : texts) {
      platform::CTime read;
      ASSERT_TRUE(platform::db::DateFromText(text, std::strlen(text), &read)) << text;
      platform::db::Timestamp f;
      ASSERT_TRUE(platform::db::ParseTimestamp(text, std::strlen(text), &f));
      // DateFromText must give the local time built from the very fields ParseTimestamp finds,
      // including the hour skipped and the hour repeated.
      EXPECT_EQ(read, platform::CTime(f.year, f.month, f.day, f.hour, f.minute, f.second)) << text;
    }
  }
  // A marker value: every refused text must leave the output untouched.
  platform::CTime untouched(7);
  // Month 13, minute 60, no digits, no seconds, empty.
  for (const char* bad : {"2024-13-01 10:00:00", "2024-03-01 10:60:00", "soon", "2024-03-01 10:00", ""})
    EXPECT_FALSE(platform::db::DateFromText(bad, std::strlen(bad), &untouched)) << bad;
  EXPECT_EQ(untouched, platform::CTime(7));
}

TEST(DataSource, AFileThatCannotBeOpenedFailsNamingTheDataSourceAndItsReason) {
  OdbcScope odbc;
  odbc.MakeDatabase("TEST:ITEMS", odbc.File("items.db"), kSchema);
  const std::string notADatabase = odbc.File("note.db");
  // Two hundred bytes of letters: a file, but not a SQLite database.
  std::ofstream(notADatabase) << std::string(200, 'x');
  // Another connection holds the database for itself.
  platform::CDatabase locker;
  locker.Open("ODBC;DSN=TEST:ITEMS");
  // The exclusive lock and the open write keep every other connection out until locker closes.
  locker.ExecuteSQL("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM [Item]");
  struct Case {
    std::string file;
    std::string reason;
    DbPath path;
  };
  const Case cases[] = {
      {odbc.File("missing.db"), "unable to open database file (14): No such file or directory", DbPath::kEmbedded},
      {notADatabase, "file is not a database", DbPath::kEmbedded},
      {odbc.File("items.db"), "database is locked", DbPath::kEmbedded},
      // The ODBC driver finds the others only at the first statement.
      {odbc.File("missing.db"), "connect failed", DbPath::kOdbc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + kovo::test::DbPathName(c.path));
    // Each pass registers TEST:BROKEN anew, replacing the previous entry, then sets its wait and
    // path.
    platform::db::RegisterDataSource("TEST:BROKEN", "test", c.file);
    OdbcScope::SetAttribute("TEST:BROKEN", "Timeout", "300");
    if (c.path == DbPath::kOdbc) OdbcScope::RouteThroughOdbc("TEST:BROKEN");
    // Existence and size recorded before the open, so the checks after it show the failed open
    // made and changed nothing.
    const bool existed = std::filesystem::exists(c.file);
    const auto size = existed ? std::filesystem::file_size(c.file) : 0;
    platform::CDatabase db;
    try {
      db.Open("ODBC;DSN=TEST:BROKEN");
      ADD_FAILURE() << "opened";
    } catch (const platform::CDBException& e) {
      // rfind at position 0 checks the message starts with the data source's name.
      EXPECT_EQ(e.GetMessage().rfind("Unable to open data source TEST:BROKEN", 0), 0u) << e.GetMessage();
      EXPECT_NE(e.GetMessage().find(c.reason), std::string::npos) << e.GetMessage();
    }
    EXPECT_FALSE(db.IsOpen());
    // Nothing is made in its place.
    EXPECT_EQ(std::filesystem::exists(c.file), existed);
    if (existed) {
      EXPECT_EQ(std::filesystem::file_size(c.file), size);
    }
  }
  // The locked file was waited for as long as its data source says, not the
  // suite's ten seconds.
  locker.Close();
  platform::db::RegisterDataSource("TEST:BROKEN", "test", odbc.File("items.db"));
  OdbcScope::SetAttribute("TEST:BROKEN", "Timeout", "300");
  platform::CDatabase db;
  db.Open("ODBC;DSN=TEST:BROKEN");
  auto st = db.NewStatement();
  // The value set by the data source's Timeout attribute, in milliseconds, read back from the
  // connection.
  st->Prepare("PRAGMA busy_timeout");
  st->Execute();
  int64_t waits = 0;
  ASSERT_TRUE(st->Fetch());
  st->GetInt(0, &waits);
  EXPECT_EQ(waits, 300);
}

TEST(DataSource, AttributesAreWrittenOneByOneWhateverTheyHold) {
  OdbcScope odbc;
  // A '?' once separated the attributes, and a long folder overflowed them.
  std::string folder = odbc.File("what?");
  // Two more parts of 200 characters each, giving a path over 400 characters that contains a '?'.
  for (int i = 0; i < 2; ++i) folder += "/" + std::string(200, 'd');
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string file = folder + "/SYSTEM.db";
  platform::db::RegisterDataSource("TEST:LONG", "a description? with a question", file);
  EXPECT_EQ(platform::db::DataSourceFile("TEST:LONG"), file);
  std::ofstream(file).flush();  // an empty database: opening never makes one
  platform::CDatabase db;
  // An empty file is refused unless a database is being made in it.
  EXPECT_THROW(db.Open("ODBC;DSN=TEST:LONG"), platform::CDBException);
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  // mayBeEmpty allows opening the empty file, where the first statement then makes the database.
  platform::OpenChecks fresh;
  fresh.mayBeEmpty = true;
  db.Open("ODBC;DSN=TEST:LONG", fresh);
  db.ExecuteSQL("CREATE TABLE t (x INTEGER)");
  EXPECT_TRUE(std::ifstream(file).good());
  // Registering again replaces the entry.
  platform::db::RegisterDataSource("TEST:LONG", "other", odbc.File("other.db"));
  EXPECT_EQ(platform::db::DataSourceFile("TEST:LONG"), odbc.File("other.db"));
  // A line break in an attribute is refused.
  EXPECT_THROW(platform::db::RegisterDataSource("TEST:BAD", "two\nlines", file), platform::CDBException);
  // Beyond what the installer keeps, registration fails instead of naming a cut path.
  EXPECT_THROW(platform::db::RegisterDataSource("TEST:BAD", "long", folder + "/" + std::string(200, 'e') + "/x.db"),
               platform::CDBException);
  // The failed registration left no entry behind.
  EXPECT_EQ(platform::db::DataSourceFile("TEST:BAD"), "");
  EXPECT_TRUE(platform::db::RemoveDataSource("TEST:LONG"));
  EXPECT_EQ(platform::db::DataSourceFile("TEST:LONG"), "");
}

// The whole file as bytes; a missing file gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The database file of a system-wide data source, as the installer reads
// the system file (wherever it has it).
std::string SystemDataSourceFile(const std::string& name) {
  // The current mode is kept and restored after the read, so later installer calls in this process
  // see the original one.
  UWORD mode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&mode);
  SQLSetConfigMode(ODBC_SYSTEM_DSN);
  char buf[1024] = {0};
  // Returns how many characters were copied; 0 means no entry, read as an empty string.
  const int n = SQLGetPrivateProfileString(name.c_str(), "Database", "", buf, sizeof buf, "odbc.ini");
  SQLSetConfigMode(mode);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(DataSource, OnlyTheUsersFileGetsDataSourcesEvenWhenItsFolderIsMissing) {
  OdbcScope odbc;
  const std::string db = odbc.File("task.db");

  // The folder is made.
  const std::string ini = odbc.File("not/yet/odbc.ini");
  {
    // The folders of this ODBCINI do not exist yet; the scope restores the old value at the end of
    // the block.
    EnvironmentScope user("ODBCINI", ini);
    platform::db::RegisterDataSource("TEST:USERONLY", "test", db);
    EXPECT_EQ(platform::db::DataSourceFile("TEST:USERONLY"), db);
  }
  // The file exists now, with the registered section in it.
  EXPECT_NE(ReadText(ini).find("[TEST:USERONLY]"), std::string::npos);
  EXPECT_EQ(SystemDataSourceFile("TEST:USERONLY"), "");

  // A folder that cannot be made (a file stands in its way) is refused with
  // its name, and nothing goes elsewhere.
  std::ofstream(odbc.File("plain")).flush();
  {
    // A plain file stands where a folder is needed.
    EnvironmentScope user("ODBCINI", odbc.File("plain/odbc.ini"));
    try {
      platform::db::RegisterDataSource("TEST:NOWHERE", "test", db);
      ADD_FAILURE() << "registered";
    } catch (const platform::CDBException& e) {
      // The message names the data-source file and the system's reason.
      EXPECT_EQ(e.GetMessage(), "Unable to make the folder of the data-source file " + odbc.File("plain/odbc.ini") +
                                    ": Not a directory");
    }
    EXPECT_EQ(platform::db::DataSourceFile("TEST:NOWHERE"), "");
  }
  EXPECT_EQ(SystemDataSourceFile("TEST:NOWHERE"), "");
}

}  // namespace
