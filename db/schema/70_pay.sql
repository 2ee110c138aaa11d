------------------------------------------------------------------------------
-- Pay: the one definition that the timesheets, the pay statements and the
-- summary reports read.
--
-- The rounding rule: every paid entry is one line, its amount rounded once to
-- cents (numeric, half away from zero); every total is a sum of such lines.
-- So lines add up to their totals, and any two views of the same entries
-- agree to the cent.
--
-- A journal line (part 1) is (kol_vo - brak) x cena; its premium, the part
-- above the base price it was written with, is rounded to cents on its own
-- and is NULL where the base price is unknown (entries written by other
-- programs). A maintenance-works or average-piecework line (part 2) is
-- cnt x price; its premium is what the day-off (x 2) and night (x 1.2)
-- factors added to the hourly price. A line's base is amount - premium
-- (the whole amount when the premium is unknown).
------------------------------------------------------------------------------

-- The paid lines dated d_from (included) to d_to (excluded). A plain SQL
-- function: the planner inlines it, so the date range and any filter of the
-- caller reach the journal's and the maintenance works' indexes. It only
-- reads, so it is parallel safe: a year of the journal is read by the
-- server's parallel workers.
create or replace function accounts_dep.pay_lines(d_from date, d_to date)
returns table (part integer, id integer, w_id integer, d date, smena integer, kind integer, i_night integer,
               i_holiday integer, hours integer, qty integer, rej integer, price numeric, amount numeric,
               premium numeric, i_id integer, o_id integer, color integer, prize double precision)
language sql stable parallel safe as $$
  select 1, s.id, s.w_id, s.data, s.smena, 0, 0, s.i_holiday, s.time, s.kol_vo, s.brak, s.cena::numeric,
         round((s.kol_vo - s.brak) * s.cena::numeric, 2),
         round((s.kol_vo - s.brak) * (s.cena::numeric - s.base_cena::numeric), 2),
         s.i_id, s.o_id, s.color, s.prize
    from accounts_dep.smena s
   where s.data >= d_from and s.data < d_to
  union all
  select 2, f.id::integer, f.id_p::integer, f.d_date, 0, f.id_o::integer, coalesce(f.i_night, 0), f.i_holiday,
         f.cnt, f.cnt, null::integer, f.price::numeric,
         round(f.cnt * f.price, 2),
         round(f.cnt * f.price - f.cnt * f.price
                 / ((case when f.i_holiday = 1 then 2 else 1 end) * (case when f.i_night = 1 then 1.2 else 1 end)), 2),
         null::integer, null::integer, null::integer, null::double precision
    from accounts_dep.fatigue f
   where f.d_date >= d_from and f.d_date < d_to
$$;

-- Each worker's pay in the period, one row per kind of pay: kind 0 the
-- journal's piecework, otherwise the maintenance entries' kind (7777
-- maintenance works, 7778 average piecework) and night flag. A worker's
-- total is the sum of the worker's rows.
--   hours     journal hours (time) or hours worked (cnt)
--   pay       sum of the lines' amounts
--   premium   sum of the known premiums (0 when none is known)
--   base      pay - premium
--   n_unknown lines without a known premium
create or replace function accounts_dep.month_pay(d_from date, d_to date)
returns table (w_id integer, kind integer, i_night integer, hours bigint, pay numeric, premium numeric,
               base numeric, n_unknown bigint)
language sql stable parallel safe as $$
  select l.w_id, l.kind, l.i_night, sum(l.hours), sum(l.amount), coalesce(sum(l.premium), 0),
         sum(l.amount) - coalesce(sum(l.premium), 0), count(*) filter (where l.premium is null)
    from accounts_dep.pay_lines(d_from, d_to) l
   group by l.w_id, l.kind, l.i_night
$$;
