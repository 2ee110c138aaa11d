#pragma once
#include <QString>

class Connection;

// The timesheet rows' locks as the database takes them. The database keeps
// the day cells of the monthly timesheet (accounts_dep.h_tabel) itself, for
// every writer (the upkeep triggers of db/schema/45_upkeep.sql), and rebuilds
// a month in one call (db/schema/50_timesheets.sql); both serialise a row by
// a transaction-scoped advisory lock on hashtext of these key texts, taken
// in one order (worker, shift or kind, night flag, month, year, compared as
// numbers). A client that must hold a row the way the upkeep and the
// rebuilds do takes the same key.
namespace TimesheetDay {

// Key of one shift row (worker, shift 1..4, month, year).
QString ShiftRowKey(int worker, int shift, int month, int year);
void LockShiftRow(Connection &conn, int worker, int shift, int month, int year);

// Key of one hourly-work row (worker, kind, night flag 0/1, month, year).
QString HourlyRowKey(int worker, int type, int night, int month, int year);
void LockHourlyRow(Connection &conn, int worker, int type, int night, int month, int year);

} // namespace TimesheetDay
