// Reading results through the driver manager in programs of their own, against the test host of
// the test process: the file of every column type as isql prints it, as Debian's python3 with
// pyodbc and Perl's DBD::ODBC (bound columns) read it, and as the ODBC 3 client describes it;
// parameters, the host's error text, SQL_MAX_ROWS, a result of many query blocks, a statement
// run again after its end, and a long value read whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testhost/store/BenchLibrary.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DriverHostFixture.h"

namespace {

using testsupport::ProgramOptions;
using testsupport::RunProgram;

// The rows of QIWS/ALLTYPES as text, the ANSI (cp1252) characters of row 5 as bytes.
const std::vector<std::string> kAllTypesText = {
    "1|Plain|A varying text|1234.56|12.5|7|42|3.25|0.5|1996-07-04|10:30:00|1996-07-04 10:30:00.123456",
    "2|Negative|-|-1234.56|-0.001|-7|-42|-0.001|-2.5|2000-02-29|23:59:59|2000-02-29 23:59:59.999999",
    "3|Largest|x|999999999.99|9999.999|32767|2147483647|1e+300|3e+38|9999-12-31|24:00:00|9999-12-31 23:59:59.999999",
    "4|Smallest||-999999999.99|-9999.999|-32768|-2147483648|-1e-300|-1e-30|0001-01-01|00:00:00|"
    "0001-01-01 00:00:00.000000",
    "5|Caf\xE9 \xF1|Gr\xFC\xDF" "e|0|0|0|0|0|0|1970-01-01|12:00:00|1970-01-01 00:00:00.000001",
    "6|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>"};
// The condition holds for each row of the file and so filters nothing out, but a query with a
// WHERE clause goes to the host over DRDA, which carries the FLOAT and REAL columns too. ORDER BY
// gives the rows the order of kAllTypesText, which the tests compare element by element.
constexpr const char* kAllTypes = "SELECT * FROM QIWS.ALLTYPES WHERE ID > 0 ORDER BY ID";

// Each reader runs as a child process while the host answers from the test process. A test can
// therefore check both sides: the text the reader printed and the commands that reached the host.
class ResultsHostTest : public testsupport::CDriverHostFixture {
 protected:
  // The connection's arguments go first and the commands after them in the order given, which
  // matters because later commands build on the state left by earlier ones. A bad exit code is
  // recorded without ending the test, so the caller still gets the output and can show how far the
  // client came.
  std::string Client(std::vector<std::string> commands) {
    std::vector<std::string> arguments = {ODBC3_CLIENT, "--execute", kDataSource, User().name, User().password};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    testsupport::ProgramResult r = RunProgram(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // A script of another language, run from a file with the connection's arguments after it.
  testsupport::ProgramResult Script(const std::string& interpreter, const std::string& name, const std::string& text,
                                    std::vector<std::string> arguments) {
    const std::string path = (testsupport::TestDirectory() / name).string();
    // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
    // and closed before the interpreter opens it.
    std::ofstream(path) << text;
    // With the interpreter and the path in front, the caller's first argument is sys.argv[1] in
    // Python and $ARGV[0] in Perl.
    arguments.insert(arguments.begin(), {interpreter, path});
    ProgramOptions options;
    // An interpreter is not built with the sanitizer, so RunProgram has to preload the runtime
    // named in the environment, if there is one, before the driver is loaded into it.
    options.foreign = true;
    return RunProgram(arguments, options);
  }
  std::string ConnectString() const {
    return std::string("DSN=") + kDataSource + ";UID=" + User().name + ";PWD=" + User().password;
  }
  // The requests of that name that reached the host, over all conversations.
  int Requests(const std::string& name) { return CountCommands(name); }
  void BenchRows(std::size_t rows) {
    // The host serves its clients from this same database within the test process, so the rows are
    // created under its mutex.
    std::lock_guard lock(Host().Database().Mutex());
    testhost::CreateBenchRows(Host().Database(), User().name, rows);
  }
  // QIWS/LONGTEXT: one row whose BODY holds `length` characters, 'a' to 'z' over and over.
  std::string LongText(std::size_t length) {
    std::string text;
    // The letters make a shifted or repeated piece visible. A piece of 999 characters is 38
    // alphabets and 11 letters, so losing one would put the wrong letter at the joint, which a
    // value of one repeated letter would hide.
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    std::lock_guard lock(Host().Database().Mutex());
    testhost::HostFile file;
    file.library = "QIWS";
    file.name = "LONGTEXT";
    file.text = "A long value";
    file.owner = User().name;
    // BODY is declared with 6000 characters, so `length` has to stay within that; the 5000 of the
    // long value test fit.
    file.columns = {{"ID", testhost::HostColumnType::Integer(), false, "Id", "Id"},
                    {"BODY", testhost::HostColumnType::Varchar(6000), true, "Body", "Body"}};
    Host().Database().CreateFile(file);
    Host().Database().InsertRow("QIWS", "LONGTEXT", {std::int64_t{1}, text});
    return text;
  }
  // Keeps the lines that start with the prefix, in their order, and cuts it off: with "row|" the
  // line "row|1|Plain" becomes "1|Plain". A prefix found further along a line does not count, and
  // no match gives an empty vector.
  static std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
  }
};

TEST_F(ResultsHostTest, TheOdbc3ClientReadsEveryColumnTypeWithGetDataAndBoundColumns) {
  // Both ways of reading must give the same text, so one list of expected rows serves for both.
  for (const char* how : {"fetch", "bind"}) {
    const std::string out = Client({std::string("direct:") + kAllTypes, how});
    EXPECT_EQ(Lines(out, "row|"), kAllTypesText) << how << "\n" << out;
    // 100 is SQL_NO_DATA. Without this check a fetch that failed after the sixth row would pass,
    // since the rows before it would be right.
    EXPECT_NE(out.find("SQLFetch=100\n"), std::string::npos) << out;
  }
}

TEST_F(ResultsHostTest, IsqlPrintsTheRowsOfEveryColumnType) {
  ProgramOptions options;
  options.foreign = true;
  // isql takes one statement from each line of its input, so the query must stay on a single line;
  // "quit" ends the session.
  options.input = std::string(kAllTypes) + "\nquit\n";
  // The arguments reach isql through execv and not through a shell, so the bar in "-d|" needs no
  // quoting. It makes isql separate the columns as kAllTypesText does.
  auto r = RunProgram({"/usr/bin/isql", "-v", "-d|", "-b", kDataSource, User().name, User().password}, options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<std::string> rows;
  std::istringstream in(r.out);
  // The IDs run from 1 to 6, so the first character tells a row from isql's other output. A row
  // added to the file with another leading digit would be dropped here without notice.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] >= '1' && line[0] <= '6') rows.push_back(line);
  // isql prints a NULL as the empty text.
  std::vector<std::string> expected = kAllTypesText;
  // Row 6 has its ID and eleven NULL columns, which leaves the digit and the eleven separators.
  // The change is made in a copy, because the other readers tell NULL from the empty text of row
  // 4.
  expected[5] = "6|||||||||||";
  EXPECT_EQ(rows, expected) << r.out << r.err;
}

TEST_F(ResultsHostTest, PyodbcGetsEveryColumnWithItsPythonTypeAndValue) {
  // Python's time has no hour 24: the TIME of row 3 is asked for as text.
  auto r = Script("/usr/bin/python3", "alltypes.py",
                  "import pyodbc, sys\n"
                  "c = pyodbc.connect(sys.argv[1])\n"
                  "c.setdecoding(pyodbc.SQL_CHAR, encoding='cp1252')\n"
                  "c.setencoding(encoding='cp1252')\n"
                  "cur = c.cursor()\n"
                  "cur.execute('SELECT * FROM QIWS.ALLTYPES WHERE ID <> 3 ORDER BY ID')\n"
                  "print([(d[0], d[1].__name__, d[4], d[5], d[6]) for d in cur.description])\n"
                  "for row in cur.fetchall():\n"
                  "    print('|'.join(type(v).__name__ + ':' + repr(v) for v in row))\n"
                  "cur.execute('SELECT CHAR(TIMECOL), FLOATCOL, REALCOL, SMALLCOL FROM QIWS.ALLTYPES WHERE ID = 3')\n"
                  "print('|'.join(type(v).__name__ + ':' + repr(v) for v in cur.fetchone()))\n",
                  {ConnectString()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The description entries are name, Python type, precision, scale and nullability, so
  // DECIMAL(11,2) reads 11, 2, True. The driver sends numbers without padding: 12.5 in a column of
  // scale 3 is Decimal('12.5'), not '12.500'. REAL values must arrive as the double nearest to
  // their short decimal form, since a widened 4-byte 3e+38 would print with many more digits. The
  // cp1252 bytes of row 5 are decoded and appear here as ordinary accented letters.
  EXPECT_EQ(r.out,
            "[('ID', 'int', 10, 0, False), ('CHARCOL', 'str', 10, 0, True), ('VCHARCOL', 'str', 40, 0, True), "
            "('DECCOL', 'Decimal', 11, 2, True), ('NUMCOL', 'Decimal', 7, 3, True), ('SMALLCOL', 'int', 5, 0, True), "
            "('INTCOL', 'int', 10, 0, True), ('FLOATCOL', 'float', 15, 0, True), ('REALCOL', 'float', 7, 0, True), "
            "('DATECOL', 'date', 10, 0, True), ('TIMECOL', 'time', 8, 0, True), ('TSCOL', 'datetime', 26, 6, True)]\n"
            "int:1|str:'Plain'|str:'A varying text'|Decimal:Decimal('1234.56')|Decimal:Decimal('12.5')|int:7|int:42|"
            "float:3.25|float:0.5|date:datetime.date(1996, 7, 4)|time:datetime.time(10, 30)|"
            "datetime:datetime.datetime(1996, 7, 4, 10, 30, 0, 123456)\n"
            "int:2|str:'Negative'|str:'-'|Decimal:Decimal('-1234.56')|Decimal:Decimal('-0.001')|int:-7|int:-42|"
            "float:-0.001|float:-2.5|date:datetime.date(2000, 2, 29)|time:datetime.time(23, 59, 59)|"
            "datetime:datetime.datetime(2000, 2, 29, 23, 59, 59, 999999)\n"
            "int:4|str:'Smallest'|str:''|Decimal:Decimal('-999999999.99')|Decimal:Decimal('-9999.999')|int:-32768|"
            "int:-2147483648|float:-1e-300|float:-1e-30|date:datetime.date(1, 1, 1)|time:datetime.time(0, 0)|"
            "datetime:datetime.datetime(1, 1, 1, 0, 0)\n"
            "int:5|str:'Café ñ'|str:'Grüße'|Decimal:Decimal('0')|Decimal:Decimal('0')|int:0|int:0|float:0.0|"
            "float:0.0|date:datetime.date(1970, 1, 1)|time:datetime.time(12, 0)|"
            "datetime:datetime.datetime(1970, 1, 1, 0, 0, 0, 1)\n"
            "int:6|NoneType:None|NoneType:None|NoneType:None|NoneType:None|NoneType:None|NoneType:None|NoneType:None|"
            "NoneType:None|NoneType:None|NoneType:None|NoneType:None\n"
            "str:'24.00.00'|float:1e+300|float:3e+38|int:32767\n");
}

TEST_F(ResultsHostTest, PerlReadsTheSameThroughBoundColumns) {
  // RaiseError turns a failed call into a Perl exception and so into a bad exit code. An undefined
  // value is printed as <NULL> and an empty one as nothing, which matches kAllTypesText without
  // changes. The query is pasted into q{}, so it must not contain an unbalanced brace.
  auto r = Script("/usr/bin/perl", "alltypes.pl",
                  "use strict; use DBI;\n"
                  "my $dbh = DBI->connect('dbi:ODBC:DSN=' . $ARGV[0], $ARGV[1], $ARGV[2], {RaiseError => 1});\n"
                  "my $sth = $dbh->prepare(q{" + std::string(kAllTypes) + "});\n"
                  "$sth->execute;\n"
                  "print join(',', @{$sth->{NAME}}), \"\\n\";\n"
                  "while (my @row = $sth->fetchrow_array) {\n"
                  "  print join('|', map { defined $_ ? $_ : '<NULL>' } @row), \"\\n\";\n"
                  "}\n"
                  "$dbh->disconnect;\n",
                  {kDataSource, User().name, User().password});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string expected = "ID,CHARCOL,VCHARCOL,DECCOL,NUMCOL,SMALLCOL,INTCOL,FLOATCOL,REALCOL,DATECOL,TIMECOL,TSCOL\n";
  // Row 5 is compared in its cp1252 bytes, because the script prints what it receives without
  // decoding it.
  for (const auto& row : kAllTypesText) expected += row + "\n";
  EXPECT_EQ(r.out, expected) << r.err;
}

TEST_F(ResultsHostTest, DescribeColAndColAttributeAnswerByHostType) {
  // The display sizes follow from the column sizes. Character and date columns have one more than
  // their size, as 10 gives 11; whole numbers add one for the sign, as 5 gives 6; DECIMAL(11,2)
  // adds a sign and a decimal point and gives 13.
  const std::string out = Client({std::string("direct:") + kAllTypes, "columns"});
  // name|type|size|scale|nullable|type name|label|display size|unsigned; the ODBC 3 fields the
  // driver manager passes through (here SQL_DESC_OCTET_LENGTH) are refused.
  EXPECT_EQ(Lines(out, "column|"), (std::vector<std::string>{
                                        "1|ID|4|10|0|0|INTEGER|Row|11|0|refused",
                                        "2|CHARCOL|1|10|0|1|CHAR|Char|11|1|refused",
                                        "3|VCHARCOL|12|40|0|1|VARCHAR|Varchar|41|1|refused",
                                        "4|DECCOL|3|11|2|1|DECIMAL|Packed|13|0|refused",
                                        "5|NUMCOL|2|7|3|1|NUMERIC|Zoned|9|0|refused",
                                        "6|SMALLCOL|5|5|0|1|SMALLINT|Smallint|6|0|refused",
                                        "7|INTCOL|4|10|0|1|INTEGER|Integer|11|0|refused",
                                        "8|FLOATCOL|8|15|0|1|DOUBLE PRECISION|Float|24|0|refused",
                                        "9|REALCOL|7|7|0|1|REAL|Real|14|0|refused",
                                        "10|DATECOL|91|10|0|1|DATE|Date|11|1|refused",
                                        "11|TIMECOL|92|8|0|1|TIME|Time|9|1|refused",
                                        "12|TSCOL|93|26|6|1|TIMESTAMP|Timestamp|27|1|refused",
                                    }))
      << out;
  // The refused field must also leave a diagnostic, with the driver's own prefix and a native
  // error of 0.
  EXPECT_NE(out.find("SQLColAttribute|HY091|0|[Dorvane][DV/ODBC] Descriptor type out of range\n"), std::string::npos);
}

TEST_F(ResultsHostTest, BoundParametersSelectTheirRowsAndARunAfterTheEndRunsAgain) {
  // The first run finds row 1 by 42, row 3 by 'Largest' and row 2 by -1234.56. The second run
  // repeats it with the same bindings, with no close between them. For the third, the NULL makes
  // INTCOL = ? unknown for each row, even for row 6 where INTCOL is NULL; 'Smallest' finds row 4,
  // and the third parameter, still bound, finds row 2 again.
  const std::string out =
      Client({"prepare:SELECT ID FROM QIWS.ALLTYPES WHERE INTCOL = ? OR CHARCOL = ? OR DECCOL = ? ORDER BY ID",
              "param:1:long:42", "param:2:char:Largest", "param:3:decimal:-1234.56", "execute", "fetch", "execute",
              "fetch", "param:1:null:0", "param:2:char:Smallest", "execute", "fetch"});
  EXPECT_EQ(Lines(out, "row|"), (std::vector<std::string>{"1", "2", "3", "1", "2", "3", "2", "4"})) << out;
  EXPECT_EQ(Lines(out, "SQLExecute="), (std::vector<std::string>{"0", "0", "0"})) << out;
}

TEST_F(ResultsHostTest, AnUnknownTableGivesTheHostsTextWithTheDriversPrefix) {
  const std::string out = Client({"direct:SELECT * FROM QIWS.NOSUCH WHERE 1 = 1"});
  const std::string prefix = "SQLExecDirect|HY000|262|[Dorvane][DV/DVODBC][SQL/400][DRDA Error]";
  const std::size_t at = out.find(prefix);
  // The search below starts at this position, so the test stops here if the prefix is absent.
  ASSERT_NE(at, std::string::npos) << out;
  // Searching from the prefix on makes sure that the table's name belongs to the diagnostic and
  // not to text printed before it.
  EXPECT_NE(out.find("NOSUCH", at), std::string::npos) << out;
}

TEST_F(ResultsHostTest, MaxRowsEndsTheResultWithoutAskingTheHostForMore) {
  BenchRows(5000);
  // The log is cleared after the rows exist and before the client starts, so that the exact counts
  // below cover this one query.
  Host().Log().Clear();
  // The first fetch reads the three rows up to the limit, and the second must add none, though the
  // table holds 5000.
  const std::string out = Client({"maxrows:3", "direct:SELECT ID, NAME, STAMP FROM BENCH.ROWS8 WHERE ID > 0 ORDER BY ID",
                                  "fetch", "fetch", "close"});
  EXPECT_EQ(Lines(out, "row|"), (std::vector<std::string>{"1|Customer 1 of the benchmark|2001-01-01 00:01:01.000037",
                                                          "2|Customer 2 of the benchmark|2001-01-01 00:02:02.000074",
                                                          "3|Customer 3 of the benchmark|2001-01-01 00:03:03.000111"}))
      << out;
  // The rows came in the open's query block; the fourth fetch asked the host for nothing, the
  // close ended the host's cursor.
  EXPECT_EQ(Requests("OPNQRY"), 1);
  // CNTQRY is the DRDA command that asks for the next query block.
  EXPECT_EQ(Requests("CNTQRY"), 0);
  // The host's cursor still has rows to give when the limit is reached, so it stays open until the
  // client's close sends CLSQRY.
  EXPECT_EQ(Requests("CLSQRY"), 1);
}

TEST_F(ResultsHostTest, AHundredThousandRowsSpanManyQueryBlocks) {
  BenchRows(100000);
  Host().Log().Clear();
  const std::string out =
      Client({"direct:SELECT ID, SMALL, AMOUNT, COUNTER, CODE, NAME, DAY, STAMP FROM BENCH.ROWS8 WHERE ID > 0", "count"});
  // Count and return code are searched as one text, so the end of the data must follow directly on
  // the last row.
  EXPECT_NE(out.find("rows=100000\nSQLFetch=100\n"), std::string::npos) << out;
  // A low bound is enough to show that the result was continued many times, and it leaves the
  // block size free to change.
  EXPECT_GT(Requests("CNTQRY"), 10);
}

TEST_F(ResultsHostTest, ALongValueIsReadWholeInPieces) {
  const std::string text = LongText(5000);
  // The C client: each piece reports what was left before it.
  const std::string out = Client({"direct:SELECT ID, BODY FROM QIWS.LONGTEXT WHERE ID = 1", "pieces:2:1000"});
  std::vector<std::string> lengths;
  // The search starts at index 2 to pass the bar behind the one-digit return code, so "1|5000|"
  // and what follows is cut to "1|5000".
  for (const auto& piece : Lines(out, "piece|")) lengths.push_back(piece.substr(0, piece.find('|', 2)));
  EXPECT_EQ(lengths, (std::vector<std::string>{"1|5000", "1|4001", "1|3002", "1|2003", "1|1004", "0|5"})) << out;
  // One more call after the last piece must answer 100, no data, and the pieces together must have
  // 5000 characters.
  EXPECT_NE(out.find("pieces=100|5000\n"), std::string::npos) << out;

  // The scripts get the expected text as an argument and compare it themselves, so a difference
  // shows in the output as one word instead of 5000 characters.
  auto python = Script("/usr/bin/python3", "long.py",
                       "import pyodbc, sys\n"
                       "c = pyodbc.connect(sys.argv[1])\n"
                       "c.setdecoding(pyodbc.SQL_CHAR, encoding='cp1252')\n"
                       "v = c.cursor().execute('SELECT BODY FROM QIWS.LONGTEXT WHERE ID = 1').fetchone()[0]\n"
                       "print(len(v), v == sys.argv[2])\n",
                       {ConnectString(), text});
  EXPECT_EQ(python.out, "5000 True\n") << python.err;
  auto perl = Script("/usr/bin/perl", "long.pl",
                     "use strict; use DBI;\n"
                     "my $dbh = DBI->connect('dbi:ODBC:DSN=' . $ARGV[0], $ARGV[1], $ARGV[2], {RaiseError => 1});\n"
                     "my ($v) = $dbh->selectrow_array('SELECT BODY FROM QIWS.LONGTEXT WHERE ID = 1');\n"
                     "print length($v), ' ', ($v eq $ARGV[3] ? 'same' : 'differs'), \"\\n\";\n",
                     {kDataSource, User().name, User().password, text});
  EXPECT_EQ(perl.out, "5000 same\n") << perl.err;
}

}  // namespace
