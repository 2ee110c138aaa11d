------------------------------------------------------------------------------
-- The program's login role and what it may touch. The roles belong to the
-- whole server and are a superuser's step (db/create_roles.sql); what they
-- may do here is said in one place, db/roles.sql, applied here once the
-- roles exist, so that every run of this file leaves the grants complete.
------------------------------------------------------------------------------
select exists (select 1 from pg_roles where rolname = 'tabel_client') as tabel_roles_exist \gset
\if :tabel_roles_exist
\ir ../roles.sql
\else
do $$ begin
  raise notice 'role tabel_client does not exist yet: nothing granted. Run db/create_roles.sql as a superuser, then db/roles.sql';
end $$;
\endif
