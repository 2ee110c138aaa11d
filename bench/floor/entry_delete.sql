-- Deleting a journal entry (an entry of the date): the journal's function,
-- which deletes it and keeps the timesheet in step. Ended by a rollback, so
-- that the floor leaves the database as it found it.
begin;
select accounts_dep.entry_delete(:entry);
rollback;
