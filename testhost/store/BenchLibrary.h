// The benchmark's file BENCH/ROWS8: eight columns of the common host types and a number of
// generated rows, the same rows that scripts/bench-odbc.sh writes for the other drivers it
// compares with, so that every driver reads the same data. Row i of 1..N:
//
//   ID INTEGER           i
//   SMALL SMALLINT       i mod 20001 - 10000
//   AMOUNT DECIMAL(11,2) (i * 7919 mod 10^9) cents, negative when 3 divides i
//   COUNTER NUMERIC(9,0) i * 104729 mod 10^9
//   CODE CHAR(10)        'C' and i in 9 digits
//   NAME VARCHAR(40)     'Customer <i> of the benchmark'
//   DAY DATE             2000-01-01 + (i mod 10000) days
//   STAMP TIMESTAMP      2001-01-01 00:00:00 + 61 * i seconds and (37 * i mod 10^6) microseconds
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "testhost/store/HostDatabase.h"

namespace testhost {

inline constexpr const char* kBenchLibrary = "BENCH";
inline constexpr const char* kBenchFile = "ROWS8";
// The file's columns in order, as the host benchmarks select them.
inline constexpr const char* kBenchSelect = "SELECT ID, SMALL, AMOUNT, COUNTER, CODE, NAME, DAY, STAMP FROM BENCH.ROWS8";

// The values of row i (1-based) of the file.
std::vector<HostValue> BenchRow(std::size_t i);

// Creates the library when it does not exist (owned by owner, usable by everyone) and replaces
// the file with one of `rows` rows, readable by everyone.
void CreateBenchRows(CHostDatabase& db, const std::string& owner, std::size_t rows);

}  // namespace testhost
