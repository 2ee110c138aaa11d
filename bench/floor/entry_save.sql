-- Saving a new journal entry (the sample entry in the overtime shift): the
-- journal's function, which checks, writes and keeps the timesheet in step.
-- Ended by a rollback, so that the floor leaves the database as it found it.
begin;
select accounts_dep.entry_insert(:worker, :product, :operation, to_date(':dmy', 'DD.MM.YYYY'), 4, 0, 12.5, 10, 0, 8, current_date, 12.5, 0);
rollback;
