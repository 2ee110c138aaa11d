#!/usr/bin/env bash
# Every PL/pgSQL function of the program's schema passes plpgsql_check: each
# function on its own, each trigger function with every table it is a trigger
# of (and the trigger's transition tables). Any error-level finding fails the
# test; warnings are listed.
#   plpgsql_check_test.sh <build dir> <cluster dir>
set -euo pipefail
cluster=$(realpath "$2")
addr=$(cat "$cluster/server")
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
db=t_plpgsql_check
export PGCONNECT_TIMEOUT=10

pg() { "$bin/psql" -X -q -h "$addr" -p 5432 -v ON_ERROR_STOP=1 "$@"; }
admin() { PGOPTIONS="-c client_min_messages=warning" pg -U postgres -d postgres -c "$1" >/dev/null; }
fail() { echo "FAIL: $*" >&2; exit 1; }

ver=$(basename "$(dirname "$bin")")
[ -f "/usr/share/postgresql/$ver/extension/plpgsql_check.control" ] \
  || fail "plpgsql_check is not installed (scripts/packages.sh installs postgresql-15-plpgsql-check)"

admin "drop database if exists $db with (force)"
trap 'admin "drop database if exists $db with (force)" || true' EXIT
admin "create database $db template tabel_tpl"

# One line per finding: level, function, table (triggers), line, message.
findings=$(PGOPTIONS="-c client_min_messages=warning" pg -U postgres -d "$db" -At -F $'\t' <<'SQL'
create extension plpgsql_check;
create function pg_temp.check_all()
returns table (level text, fn text, rel text, lineno integer, message text, detail text)
language plpgsql as $$
declare
  f record;
  c record;
begin
  for f in
    -- A trigger function shared by the insert, update and delete triggers
    -- of a table reads each transition table in its own branch: it is
    -- checked once per table with the names of all of them.
    select p.oid, p.oid::regprocedure::text as fn, t.tgrelid,
           max(t.tgoldtable) as tgoldtable, max(t.tgnewtable) as tgnewtable
      from pg_proc p
      join pg_namespace n on n.oid = p.pronamespace
      join pg_language l on l.oid = p.prolang
      left join pg_trigger t on t.tgfoid = p.oid and not t.tgisinternal
     where n.nspname = 'accounts_dep' and l.lanname = 'plpgsql' and p.prokind = 'f'
     group by p.oid, t.tgrelid
     order by 2, t.tgrelid::regclass::text
  loop
    if f.tgrelid is null and (select prorettype = 'trigger'::regtype from pg_proc where oid = f.oid) then
      level := 'warning'; fn := f.fn; rel := null; lineno := null;
      message := 'trigger function of no trigger: not checked'; detail := null;
      return next;
      continue;
    end if;
    begin
      for c in
        select * from plpgsql_check_function_tb(f.oid, coalesce(f.tgrelid, 0), fatal_errors => false,
                                                other_warnings => true, extra_warnings => true,
                                                oldtable => f.tgoldtable, newtable => f.tgnewtable)
      loop
        level := c.level; fn := f.fn; rel := f.tgrelid::regclass::text; lineno := c.lineno;
        message := c.message; detail := c.detail;
        return next;
      end loop;
    exception when others then
      level := 'error'; fn := f.fn; rel := f.tgrelid::regclass::text; lineno := null;
      message := 'plpgsql_check failed: ' || sqlerrm; detail := null;
      return next;
    end;
  end loop;
end $$;
select count(distinct p.oid) || ' functions' from pg_proc p join pg_namespace n on n.oid = p.pronamespace
  join pg_language l on l.oid = p.prolang where n.nspname = 'accounts_dep' and l.lanname = 'plpgsql';
select level, fn, coalesce(rel, '-'), coalesce(lineno::text, '-'), message, coalesce(detail, '')
  from pg_temp.check_all() order by level = 'error' desc, fn, rel, lineno;
SQL
) || fail "plpgsql_check could not run"

echo "plpgsql_check on accounts_dep: $(head -n1 <<<"$findings") checked"
grep -Eq '^[1-9][0-9]* functions$' <<<"$(head -n1 <<<"$findings")" || fail "no PL/pgSQL functions found in accounts_dep"
rest=$(tail -n +2 <<<"$findings")
if [ -n "$rest" ]; then
  echo "findings (level, function, table, line, message, detail):"
  echo "$rest"
fi
errors=$(awk -F'\t' '$1 == "error"' <<<"$rest")
[ -z "$errors" ] || fail "plpgsql_check found $(wc -l <<<"$errors") error(s)"
echo "no errors"
