-- Tabel database schema. Idempotent: safe to run on an empty database and
-- again on one that already holds it; it is also the upgrade of any earlier
-- database of this program, and keeps every row. Loaded with psql
-- (ON_ERROR_STOP) by the owner of the tables:
--   psql -v ON_ERROR_STOP=1 -d DATABASE -f db/schema.sql
-- The parts follow in the order they depend on each other; each one is
-- idempotent on its own.

\ir schema/10_tables.sql
\ir schema/20_history.sql
\ir schema/30_journal.sql
\ir schema/40_maintenance.sql
\ir schema/45_upkeep.sql
\ir schema/50_timesheets.sql
\ir schema/60_reference.sql
\ir schema/70_pay.sql
\ir schema/75_charts.sql
\ir schema/90_grants.sql
