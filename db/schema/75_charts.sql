------------------------------------------------------------------------------
-- Figures of the charts window ("Показатели"): one function per page, each
-- answering in one statement. They only read, with the caller's rights (the
-- program's clients read these tables); periods are half-open, from the
-- first day of the first month to the first day of the month after the last.
-- A worker of 0 (or NULL) means the whole shop. The page functions plan
-- their statement for the values of each call (EXECUTE ... USING): a plan
-- made once for any period and any worker reads the whole journal.
------------------------------------------------------------------------------

-- Each worker's pay and hours of each month of the period, by the one
-- definition of pay (accounts_dep.pay_lines): piecework from the journal,
-- maintenance works and average piecework from their journal, each line
-- rounded to kopecks once and summed; hours are the journal's time and the
-- maintenance hours. The charts read pay only through this function.
create or replace function accounts_dep.chart_month_pay(p_from date, p_to date, p_worker integer)
returns table (w_id integer, month date, piece_hours numeric, piece_pay numeric,
               other_hours numeric, other_pay numeric)
language sql stable security invoker parallel safe as $$
  -- The one definition of pay (70_pay.sql): lines rounded once, sums of lines.
  select l.w_id, date_trunc('month', l.d::timestamp)::date,
         coalesce(sum(l.hours) filter (where l.part = 1), 0)::numeric,
         coalesce(sum(l.amount) filter (where l.part = 1), 0),
         coalesce(sum(l.hours) filter (where l.part = 2), 0)::numeric,
         coalesce(sum(l.amount) filter (where l.part = 2), 0)
    from accounts_dep.pay_lines(p_from, p_to) l
   where l.w_id is not null and (coalesce(p_worker, 0) = 0 or l.w_id = p_worker)
   group by l.w_id, date_trunc('month', l.d::timestamp)
$$;

-- "Заработок в час": per month of the period, the hours and pay (piecework
-- and all work), piecework pay per piecework hour and pay per hour of all
-- work (NULL without hours), and for the whole shop the 10th and 90th
-- percentiles of the workers' pay per hour of all work.
create or replace function accounts_dep.chart_pay_rate(p_from date, p_to date, p_worker integer)
returns table (month date, piece_hours numeric, piece_pay numeric, hours numeric, pay numeric,
               piece_rate numeric, rate numeric, rate_p10 numeric, rate_p90 numeric, workers integer)
language plpgsql stable security invoker parallel safe as $$
begin
  return query execute $q$
  with m as (
    select g::date as month
      from generate_series($1::timestamp, ($2 - 1)::timestamp, interval '1 month') g),
  p as (
    select * from accounts_dep.chart_month_pay($1, $2, $3)),
  w as (
    select p.month, ((p.piece_pay + p.other_pay) / (p.piece_hours + p.other_hours))::float8 as rate
      from p where p.piece_hours + p.other_hours > 0),
  band as (
    select w.month,
           round(percentile_cont(0.1) within group (order by w.rate)::numeric, 2) as p10,
           round(percentile_cont(0.9) within group (order by w.rate)::numeric, 2) as p90
      from w group by w.month)
  select m.month,
         coalesce(sum(p.piece_hours), 0), coalesce(sum(p.piece_pay), 0),
         coalesce(sum(p.piece_hours + p.other_hours), 0), coalesce(sum(p.piece_pay + p.other_pay), 0),
         round(sum(p.piece_pay) / nullif(sum(p.piece_hours), 0), 2),
         round(sum(p.piece_pay + p.other_pay) / nullif(sum(p.piece_hours + p.other_hours), 0), 2),
         case when coalesce($3, 0) = 0 then min(band.p10) end,
         case when coalesce($3, 0) = 0 then min(band.p90) end,
         count(p.w_id)::integer
    from m
    left join p on p.month = m.month
    left join band on band.month = m.month
   group by m.month
   order by m.month
  $q$ using p_from, p_to, p_worker;
end
$$;

-- "Брак": rows of part 'm', per month of the period and product kind
-- (oper.naimen 0 "Готовая продукция", anything else "Заготовки"), the
-- quantity, the rejects and the rejects as a percentage of the quantity
-- (NULL without quantity); then rows of part 't', the five products with the
-- most rejects in the period (ties by mark), with the same figures.
create or replace function accounts_dep.chart_rejects(p_from date, p_to date, p_worker integer)
returns table (part text, n integer, month date, kind text, marka text, kol_vo numeric, brak numeric,
               pct numeric)
language plpgsql stable security invoker parallel safe as $$
begin
  return query execute $q$
  with a as (
    select date_trunc('month', s.data::timestamp)::date as month, s.i_id, s.o_id,
           sum(coalesce(s.kol_vo, 0)) as kol_vo, sum(coalesce(s.brak, 0)) as brak
      from accounts_dep.smena s
     where s.data >= $1 and s.data < $2
       and (coalesce($3, 0) = 0 or s.w_id = $3)
     group by 1, s.i_id, s.o_id),
  s as (
    select a.month, a.i_id, case when o.naimen = 0 then 0 else 1 end as k, a.kol_vo, a.brak
      from a
      left join accounts_dep.oper o on o.id = a.o_id),
  m as (
    select g::date as month
      from generate_series($1::timestamp, ($2 - 1)::timestamp, interval '1 month') g),
  kinds (k, caption) as (values (0, 'Готовая продукция'), (1, 'Заготовки')),
  monthly as (
    select 'm'::text as part,
           (row_number() over (order by m.month, kinds.k))::integer as n,
           m.month, kinds.caption::text as kind, null::text as marka,
           coalesce(sum(s.kol_vo), 0)::numeric as kol_vo, coalesce(sum(s.brak), 0)::numeric as brak,
           round(100.0 * sum(s.brak) / nullif(sum(s.kol_vo), 0), 2) as pct
      from m cross join kinds
      left join s on s.month = m.month and s.k = kinds.k
     group by m.month, kinds.k, kinds.caption),
  top as (
    select 't'::text as part,
           (row_number() over (order by t.brak desc, trim(i.marka), t.i_id))::integer as n,
           null::date as month, null::text as kind, trim(i.marka)::text as marka,
           t.kol_vo::numeric as kol_vo, t.brak::numeric as brak,
           round(100.0 * t.brak / nullif(t.kol_vo, 0), 2) as pct
      from (select s.i_id, sum(s.kol_vo) as kol_vo, sum(s.brak) as brak
              from s group by s.i_id having sum(s.brak) > 0) t
      left join accounts_dep.izdel i on i.id = t.i_id)
  select * from monthly
  union all
  select * from top where top.n <= 5
  order by 1, 2
  $q$ using p_from, p_to, p_worker;
end
$$;

-- "Загрузка": per day of the month that begins on p_month, the hours of the
-- journal and of the maintenance works by shift (1..3, 4 = overtime; a
-- maintenance entry without a known shift counts in the first), their total,
-- and the number of workers with entries that day.
create or replace function accounts_dep.chart_load(p_month date, p_worker integer)
returns table (day date, shift1 numeric, shift2 numeric, shift3 numeric, shift4 numeric, hours numeric,
               workers integer)
language plpgsql stable security invoker parallel safe as $$
begin
  return query execute $q$
  with d as (
    select g::date as day
      from generate_series(date_trunc('month', $1::timestamp),
                           date_trunc('month', $1::timestamp) + interval '1 month' - interval '1 day',
                           interval '1 day') g),
  e as (
    select s.data as day, case when s.smena in (2, 3, 4) then s.smena else 1 end as shift,
           coalesce(s.time, 0) as hours, s.w_id
      from accounts_dep.smena s
     where s.data >= date_trunc('month', $1::timestamp)::date
       and s.data < (date_trunc('month', $1::timestamp) + interval '1 month')::date
       and (coalesce($2, 0) = 0 or s.w_id = $2)
    union all
    select f.d_date, case when f.i_smena in (2, 3, 4) then f.i_smena else 1 end,
           coalesce(f.cnt, 0), f.id_p::integer
      from accounts_dep.fatigue f
     where f.d_date >= date_trunc('month', $1::timestamp)::date
       and f.d_date < (date_trunc('month', $1::timestamp) + interval '1 month')::date
       and (coalesce($2, 0) = 0 or f.id_p = $2))
  select d.day,
         coalesce(sum(e.hours) filter (where e.shift = 1), 0)::numeric,
         coalesce(sum(e.hours) filter (where e.shift = 2), 0)::numeric,
         coalesce(sum(e.hours) filter (where e.shift = 3), 0)::numeric,
         coalesce(sum(e.hours) filter (where e.shift = 4), 0)::numeric,
         coalesce(sum(e.hours), 0)::numeric,
         count(distinct e.w_id)::integer
    from d
    left join e on e.day = d.day
   group by d.day
   order by d.day
  $q$ using p_month, p_worker;
end
$$;
