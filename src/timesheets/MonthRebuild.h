#pragma once
#include "data/MonthPeriod.h"

class Connection;

// Month rebuilds of the timesheet table accounts_dep.h_tabel from their
// sources, the repair of older data beside the database's own upkeep of the
// day cells (db/schema/45_upkeep.sql):
//  - the shift rows (smena other than 0) from the journal accounts_dep.smena,
//  - the hourly-work rows (smena 0, i_type = kind, i_night) from the
//    maintenance-work entries accounts_dep.fatigue.
//
// They write what the month check (accounts_dep.month_check) compares, no
// more: rows only for entries of a worker in accounts_dep.person, shift rows
// only for shifts 1..4, hourly-work rows only for entries with a kind, a
// NULL night flag counting as day work (0). Rows of the month that no entry
// owns (another shift, no worker, no entries) are removed, and the days past
// the month's end stay empty. Entries the rebuild cannot place are listed by
// the check for correction by hand.
//
// Each rebuild is one call of the database's function (rebuild_shifts,
// rebuild_hourly, rebuild_month in db/schema/50_timesheets.sql) and one
// transaction (the caller's when one is open), so a failure anywhere leaves
// the month as it was. The function first takes, in the rows' lock order
// (worker, shift or kind, night flag; the key texts of TimesheetDay), the
// lock of every row key the month has at that moment, then removes and
// rewrites only the rows of those keys: a save holding such a lock is waited
// for and counted, one saved later rewrites its day over the rebuilt row, and
// a row whose key first appears after the locks were taken is left to the
// saves that made it. So an entry saved during a rebuild is neither lost nor
// counted twice. A closed month is refused (SQLSTATE TB001).
namespace MonthRebuild {

// The shift rows of the month from the journal: one row per known worker and
// shift 1..4 with entries in the month, day i = sum of `time` of that day's
// entries; rows with smena 0 stay as they are. Returns the rows written.
// Throws DbError (nothing changed).
int RebuildShifts(Connection &conn, const MonthPeriod &month);

// The hourly-work rows of the month from the maintenance-work entries: one
// row per known worker, kind (id_o -> i_type) and night flag (NULL -> 0) with
// entries in the month, day i = sum of `cnt` of that day's entries; shift
// rows stay as they are. Returns the rows written. Throws DbError (nothing
// changed).
int RebuildHourly(Connection &conn, const MonthPeriod &month);

// Both rebuilds of the month in one call, the locks of both kinds of rows
// taken in one pass of the lock order. Returns the rows written. Throws
// DbError (nothing changed).
int RebuildMonth(Connection &conn, const MonthPeriod &month);

} // namespace MonthRebuild
