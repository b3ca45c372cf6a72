/*
 * Builds a sample library once: a customer file, a file covering many column types, and an order
 * file with two logical files over it. An existing library ends the work at once; otherwise
 * everything runs inside one savepoint, so a failure undoes the database changes. Files are
 * described in a HostFile and passed to CreateFile before their authorities are set and InsertRows
 * asks a callback for each row. The library precedes its files, and CUSTORD precedes the logical
 * files based on it.
 */
#include "testhost/store/SampleLibrary.h"

namespace testhost {
namespace {

// These helpers fix which alternative of HostValue a literal takes: I(7) holds an integer and D(7)
// a double, whatever the literal's own type.
HostValue S(const char* s) { return std::string(s); }
HostValue I(std::int64_t v) { return v; }
HostValue D(double v) { return v; }
// The empty alternative stands for SQL null and differs from S(""), which is a text of length
// zero.
HostValue Null() { return std::monostate{}; }

}  // namespace

void CreateSampleLibrary(CHostDatabase& db, const std::string& owner) {
  // The library's presence is the only test. Its contents are not compared or refreshed, so
  // changed sample data below reaches only databases that lack the library.
  if (db.FindLibrary(kSampleLibrary)) return;
  db.Exec("SAVEPOINT sample");
  try {
    db.CreateLibrary({kSampleLibrary, "Sample library", owner});
    // Everybody may use the library's objects and bind packages in it.
    db.SetAuthority({ObjectType::Library, kSampleLibrary, kSampleLibrary, kPublicUser, {true, true, false, false, false}});

    HostFile customers;
    customers.library = kSampleLibrary;
    customers.name = "QCUSTCDT";
    customers.text = "Customer status and credit";
    customers.owner = owner;
    customers.columns = {
        {"CUSNUM", HostColumnType::Numeric(6, 0), false, "Customer number", "Customer number"},
        {"LSTNAM", HostColumnType::Char(8), false, "Last name", "Last name"},
        {"INIT", HostColumnType::Char(3), false, "Initials", "First and middle initials"},
        {"STREET", HostColumnType::Char(13), false, "Street", "Street address"},
        {"CITY", HostColumnType::Char(6), false, "City", "City"},
        {"STATE", HostColumnType::Char(2), false, "State", "State abbreviation"},
        {"ZIPCOD", HostColumnType::Numeric(5, 0), false, "Zip code", "Zip code"},
        {"CDTLMT", HostColumnType::Numeric(4, 0), false, "Credit limit", "Credit limit"},
        {"CHGCOD", HostColumnType::Numeric(1, 0), false, "Charge code", "Charge code"},
        {"BALDUE", HostColumnType::Decimal(6, 2), false, "Balance due", "Balance due"},
        {"CDTDUE", HostColumnType::Decimal(6, 2), false, "Credit due", "Credit due"}};
    customers.key = {{"CUSNUM", false}};
    customers.uniqueKey = true;
    db.CreateFile(customers);
    db.SetAuthority({ObjectType::File, kSampleLibrary, "QCUSTCDT", kPublicUser, Authority::ReadOnly()});
    struct Customer {
      std::int64_t number;
      const char *last, *init, *street, *city, *state;
      std::int64_t zip, limit, code;
      double balance, credit;
    };
    // New rows must fit the columns above: "210 Ridge Ave" fills all 13 characters of STREET, and
    // 9999 is the most a four-digit CDTLMT can hold.
    const Customer rows[] = {
        {104420, "Barlow", "K R", "12 Birch Rd", "Austin", "TX", 78701, 5000, 3, 112.50, 0.00},
        {118305, "Carver", "M", "404 Quay St", "Albany", "NY", 12207, 800, 1, 0.00, 0.00},
        {127788, "Dunmore", "A L", "9 Kiln Lane", "Salem", "OR", 97301, 1500, 2, 1250.75, 25.00},
        {233091, "Ellery", "T J", "77 Harbor Way", "Dover", "DE", 19901, 300, 1, 299.99, 0.50},
        {245512, "Fenwick", "P", "PO Box 311", "Helena", "MT", 59601, 9999, 3, 4105.20, 120.00},
        {301947, "Garnet", "R S", "58 Orchard Dr", "Austin", "TX", 78702, 700, 2, 35.00, 0.00},
        {356201, "Holloway", "E B", "3 Mill Court", "Salem", "OR", 97302, 2000, 2, 0.00, 0.00},
        {412876, "Ingram", "C", "210 Ridge Ave", "Albany", "NY", 12208, 400, 1, 88.10, 1.25},
        {498322, "Jessup", "D W", "16 Lark St", "Helena", "MT", 59602, 1200, 2, 640.00, 40.00},
        {553170, "Kendrick", "L M", "901 Pine St", "Boise", "ID", 83702, 5000, 3, 2200.00, 0.00},
        {612004, "Lowell", "N A", "45 Canal Rd", "Dover", "DE", 19902, 600, 1, 15.60, 0.00},
        {689455, "Marsh", "G H", "7 Bay View", "Boise", "ID", 83703, 9999, 3, 999.99, 99.99}};
    db.InsertRows(kSampleLibrary, "QCUSTCDT", std::size(rows), [&](std::size_t i, std::vector<HostValue>& v) {
      const Customer& c = rows[i];
      // Values are matched by position, so these eleven must keep the order of customers.columns;
      // a new column needs a value at the same place.
      v = {I(c.number), S(c.last), S(c.init), S(c.street), S(c.city), S(c.state),
           I(c.zip), I(c.limit), I(c.code), D(c.balance), D(c.credit)};
    });

    HostFile types;
    types.library = kSampleLibrary;
    types.name = "ALLTYPES";
    types.text = "One column of every host type";
    types.owner = owner;
    types.columns = {
        {"ID", HostColumnType::Integer(), false, "Row", "Row number"},
        {"CHARCOL", HostColumnType::Char(10), true, "Char", "CHAR(10)"},
        {"VCHARCOL", HostColumnType::Varchar(40), true, "Varchar", "VARCHAR(40)"},
        {"DECCOL", HostColumnType::Decimal(11, 2), true, "Packed", "DECIMAL(11,2)"},
        {"NUMCOL", HostColumnType::Numeric(7, 3), true, "Zoned", "NUMERIC(7,3)"},
        {"SMALLCOL", HostColumnType::Smallint(), true, "Smallint", "SMALLINT"},
        {"INTCOL", HostColumnType::Integer(), true, "Integer", "INTEGER"},
        {"FLOATCOL", HostColumnType::Float(8), true, "Float", "FLOAT"},
        {"REALCOL", HostColumnType::Float(4), true, "Real", "REAL"},
        {"DATECOL", HostColumnType::Date(), true, "Date", "DATE"},
        {"TIMECOL", HostColumnType::Time(), true, "Time", "TIME"},
        {"TSCOL", HostColumnType::Timestamp(), true, "Timestamp", "TIMESTAMP"}};
    types.key = {{"ID", false}};
    types.uniqueKey = true;
    db.CreateFile(types);
    db.SetAuthority({ObjectType::File, kSampleLibrary, "ALLTYPES", kPublicUser, Authority::ReadOnly()});
    // Row 3 holds upper limits and row 4 lower ones. DECIMAL(11,2) leaves nine digits before the
    // point, hence 999999999.99, given as text so its digits do not pass through a double. The
    // lowest INTEGER is written -2147483647 - 1 because 2147483648 does not fit an int before the
    // minus applies. In row 5 the literal is split before "e", since a hex escape would swallow
    // that letter as another digit. Row 6 is null except for ID, which is not nullable.
    const std::vector<std::vector<HostValue>> typeRows = {
        {I(1), S("Plain"), S("A varying text"), D(1234.56), D(12.5), I(7), I(42), D(3.25), D(0.5),
         S("1996-07-04"), S("10.30.00"), S("1996-07-04-10.30.00.123456")},
        {I(2), S("Negative"), S("-"), D(-1234.56), D(-0.001), I(-7), I(-42), D(-1.0e-3), D(-2.5),
         S("2000-02-29"), S("23.59.59"), S("2000-02-29-23.59.59.999999")},
        {I(3), S("Largest"), S("x"), S("999999999.99"), S("9999.999"), I(32767), I(2147483647), D(1.0e300),
         D(3.0e38), S("9999-12-31"), S("24.00.00"), S("9999-12-31-23.59.59.999999")},
        {I(4), S("Smallest"), S(""), S("-999999999.99"), S("-9999.999"), I(-32768), I(-2147483647 - 1), D(-1.0e-300),
         D(-1.0e-30), S("0001-01-01"), S("00.00.00"), S("0001-01-01-00.00.00.000000")},
        {I(5), S("Caf\xC3\xA9 \xC3\xB1"), S("Gr\xC3\xBC\xC3\x9F" "e"), D(0.0), D(0.0), I(0), I(0), D(0.0), D(0.0),
         S("1970-01-01"), S("12.00.00"), S("1970-01-01-00.00.00.000001")},
        {I(6), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null()}};
    db.InsertRows(kSampleLibrary, "ALLTYPES", typeRows.size(),
                  [&](std::size_t i, std::vector<HostValue>& v) { v = typeRows[i]; });

    HostFile orders;
    orders.library = kSampleLibrary;
    orders.name = "CUSTORD";
    orders.text = "Orders by customer";
    orders.owner = owner;
    orders.columns = {{"CUSNUM", HostColumnType::Numeric(6, 0), false, "Customer", "Customer number"},
                      {"ORDNUM", HostColumnType::Numeric(5, 0), false, "Order", "Order number"},
                      {"ORDDAT", HostColumnType::Date(), false, "Ordered", "Order date"},
                      {"AMOUNT", HostColumnType::Decimal(9, 2), false, "Amount", "Order amount"},
                      {"NOTE", HostColumnType::Varchar(30), true, "Note", "Delivery note"}};
    // The pair is unique, so customer 104420 can have both order 1 and order 7.
    orders.key = {{"CUSNUM", false}, {"ORDNUM", false}};
    orders.uniqueKey = true;
    db.CreateFile(orders);
    HostFile byNumber;
    byNumber.library = kSampleLibrary;
    byNumber.name = "CUSTORDNUM";
    byNumber.text = "Orders by order number";
    byNumber.owner = owner;
    // A logical file gives no columns of its own; it names the physical file and a key. This key
    // is unique on ORDNUM alone, which is stricter than the pair in CUSTORD, so order numbers must
    // not repeat across customers.
    byNumber.basedOn = "CUSTORD";
    byNumber.key = {{"ORDNUM", false}};
    byNumber.uniqueKey = true;
    db.CreateFile(byNumber);
    // The copy brings library, owner and basedOn along. The unique flag has to be cleared again,
    // because two orders may share a date. The descending key puts order 7 of 1996-08-12 first.
    HostFile byDate = byNumber;
    byDate.name = "CUSTORDDAT";
    byDate.text = "Orders by date, latest first";
    byDate.key = {{"ORDDAT", true}};
    byDate.uniqueKey = false;
    db.CreateFile(byDate);
    // The other user may read and update orders through CUSTORD but only read through the logical
    // files. No record is set here for *PUBLIC on these three files.
    db.SetAuthority({ObjectType::File, kSampleLibrary, "CUSTORD", kSampleOtherUser, {true, false, true, false, false}});
    for (const char* view : {"CUSTORDNUM", "CUSTORDDAT"})
      db.SetAuthority({ObjectType::File, kSampleLibrary, view, kSampleOtherUser, Authority::ReadOnly()});
    // The customer numbers also occur in QCUSTCDT, so a join finds partners, while nine of the
    // twelve customers have no orders. Order 7 has a null note and order 2 an empty one.
    const std::vector<std::vector<HostValue>> orderRows = {
        {I(104420), I(1), S("1996-07-04"), D(112.50), S("Leave at the door")},
        {I(104420), I(7), S("1996-08-12"), D(1999.99), Null()},
        {I(127788), I(2), S("1996-07-05"), D(1250.75), S("")},
        {I(553170), I(3), S("1996-07-09"), D(-15.00), S("Credit note")}};
    // Rows go into the physical file only; the logical files show the same records.
    db.InsertRows(kSampleLibrary, "CUSTORD", orderRows.size(),
                  [&](std::size_t i, std::vector<HostValue>& v) { v = orderRows[i]; });
    db.Exec("RELEASE sample");
  } catch (...) {
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow to close
    // it. The original exception then goes on to the caller.
    db.Exec("ROLLBACK TO sample");
    db.Exec("RELEASE sample");
    throw;
  }
}

}  // namespace testhost
