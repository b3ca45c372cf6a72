// The day of the year of a date, by the Gregorian calendar: shared by the host value routines
// and the date literals of the transfer path.
#pragma once

// The day of the year (1 to 366), or -1 when the month is not 1-12, the day not 1-31 or the
// year negative (the day is not checked against its month's length).
int DayOfYear(int day, int month, int year);
