------------------------------------------------------------------------------
-- Maintenance works (accounts_dep.fatigue): saving and deleting an entry and
-- the month's average-piecework recompute, each one call and one
-- transaction. The day cells of the hourly-work rows follow by the upkeep
-- triggers of 45_upkeep.sql (the same statement, the same transaction); a
-- closed month is refused by the history triggers (SQLSTATE TB001).
------------------------------------------------------------------------------

-- Saves one entry. p_id null or 0: a new entry of date p_date and shift
-- p_shift, its month and year from the date. Otherwise a change of entry
-- p_id, which keeps the stored date, month, year and shift. Returns the
-- entry's id. Refuses a new entry without a date (22023) and a change of an
-- entry that no longer exists (P0002).
create or replace function accounts_dep.maintenance_store(p_id integer, p_worker integer, p_nomenclature integer,
                                                          p_kind integer, p_date date, p_shift integer,
                                                          p_hours integer, p_price numeric, p_holiday integer,
                                                          p_night integer)
returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
declare
  v_id integer;
begin
  if coalesce(p_id, 0) = 0 then
    if p_date is null then
      raise exception 'Неверная дата позиции.' using errcode = '22023';
    end if;
    insert into accounts_dep.fatigue (id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, price, i_holiday,
                                      i_night)
    values (p_nomenclature, p_kind, p_worker, p_date, extract(month from p_date)::integer,
            extract(year from p_date)::integer, p_shift, p_hours, p_price, p_holiday, p_night)
    returning id into v_id;
  else
    update accounts_dep.fatigue
       set id_nom = p_nomenclature, id_o = p_kind, id_p = p_worker, cnt = p_hours, price = p_price,
           i_holiday = p_holiday, i_night = p_night
     where id = p_id
    returning id into v_id;
    if v_id is null then
      raise exception 'Позиция не найдена: она удалена с другого рабочего места.' using errcode = 'P0002';
    end if;
  end if;
  return v_id;
end $$;

-- Deletes one entry. False when it no longer exists.
create or replace function accounts_dep.maintenance_delete(p_id integer)
returns boolean
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
declare
  v_id integer;
begin
  delete from accounts_dep.fatigue where id = p_id returning id into v_id;
  return v_id is not null;
end $$;

-- Gives every average-piecework entry (kind 7778) of the month the worker's
-- piecework pay per hour in that month on products of the entry's
-- nomenclature group (the unit price doubled for an entry flagged as day-off
-- work), rounded to 2 decimals; 0 without such journal hours. Prices are
-- money, not hours: the timesheet stays as it is. Returns the number of
-- entries updated. Refuses an invalid month (22023).
create or replace function accounts_dep.average_prices_recompute(p_month integer, p_year integer)
returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
declare
  v_d1 date;
  v_d2 date;
  v_n integer;
begin
  if p_month is null or p_year is null or p_month not between 1 and 12 or p_year not between 1 and 9999 then
    raise exception 'Неверный месяц пересчета.' using errcode = '22023';
  end if;
  v_d1 := make_date(p_year, p_month, 1);
  v_d2 := (v_d1 + interval '1 month')::date;
  update accounts_dep.fatigue f
     set price = coalesce((
       select case when coalesce(sum(s.time), 0)::numeric(10,2) = 0 then 0
                   else coalesce(sum((s.kol_vo - s.brak) * (s.cena + s.cena * f.i_holiday)) / sum(s.time),
                                 0)::numeric(10,2) end
         from cmn_classifier.item i, accounts_dep.smena s, accounts_dep.izdel gas, accounts_dep.person p
        where i.id_level = 2 and s.i_id = gas.id and gas.id_class_item = i.id
          and s.data < v_d2 and s.data >= v_d1
          and p.id = s.w_id and p.id = f.id_p and i.id = f.id_nom
        group by i.s_caption, i.id, p.id), 0)
   where f.i_mnth = p_month and f.i_year = p_year and f.id_o = 7778;
  get diagnostics v_n = row_count;
  return v_n;
end $$;
