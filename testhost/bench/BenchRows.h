// The answer set the host's streaming benchmarks read: file BENCH/ROWS8 of 8 mixed columns
// (INTEGER, SMALLINT, DECIMAL(11,2), NUMERIC(9,0), CHAR(10), VARCHAR(40), DATE, TIMESTAMP), with
// the rows of scripts/bench-odbc.sh, so that every benchmark reads the same values.
#pragma once

#include <cstddef>
#include <string>

#include "testhost/store/HostDatabase.h"

namespace testhost::bench {

inline constexpr const char* kRows8Query = "SELECT ID, SMALL, AMOUNT, COUNTER, CODE, NAME, DAY, STAMP FROM BENCH.ROWS8";

// Creates library BENCH and its file ROWS8, both owned by `owner`, holding rows 1 to `rows`:
//   ID i; SMALL i mod 20001 - 10000; AMOUNT (i*7919 mod 10^9) cents, negative when 3 divides i;
//   COUNTER i*104729 mod 10^9; CODE 'C' and i in 9 digits; NAME 'Customer <i> of the benchmark';
//   DAY 2000-01-01 + (i mod 10000) days; STAMP 2001-01-01 00:00:00 + 61*i seconds and
//   (37*i mod 10^6) microseconds.
void CreateRows8(CHostDatabase& db, std::size_t rows, const std::string& owner);

}  // namespace testhost::bench
