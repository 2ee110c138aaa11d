------------------------------------------------------------------------------
-- The journal's writes: saving a new entry, changing an entry, deleting it
-- and setting its acceptance mark, each one call and one transaction.
--
-- What every one of them relies on, without doing it itself:
--   * the closed month: the history triggers on smena refuse a write into or
--     out of a closed month (SQLSTATE TB001, "Месяц март 2024 закрыт.
--     Изменения невозможны."), so the whole call writes nothing;
--   * the timesheet upkeep: the statement triggers of 45_upkeep.sql rewrite
--     the day cells the entry enters and leaves, in the rows' lock order.
--
-- The duplicate rule: no two entries agree in worker, operation, product,
-- date, shift and colour. The check and the write are serialised by a
-- transaction-scoped advisory lock on the key
--   smena:<worker>:<operation>:<product>:<DD.MM.YYYY>:<shift>:<colour>
-- (hashtext of it), the same key the program's own code names, so two
-- clients saving the same entry at once cannot both find it missing. A
-- duplicate is an outcome, not an error: the function writes nothing and
-- says so in its result.
--
-- The price is frozen on the entry: cena is stored rounded to 4 places, a
-- half to the even neighbour (as the editor shows it); base_cena and
-- i_holiday record what it was set from when the caller gives a basis.
------------------------------------------------------------------------------

-- The duplicate rule's lock key of an entry.
create or replace function accounts_dep.entry_duplicate_key(p_w integer, p_o integer, p_i integer, p_data date,
                                                            p_smena integer, p_color integer)
returns text
language plpgsql stable security definer set search_path = pg_catalog, accounts_dep as $$
begin
  return format('smena:%s:%s:%s:%s:%s:%s', p_w, p_o, p_i, to_char(p_data, 'DD.MM.YYYY'), p_smena, p_color);
end $$;

comment on function accounts_dep.entry_duplicate_key(integer, integer, integer, date, integer, integer) is
  'internal: the advisory-lock key of the journal''s duplicate rule';

-- A price as the entry stores it: 4 places, halves to the even neighbour,
-- never "-0".
create or replace function accounts_dep.entry_price_round(p_price double precision)
returns double precision
language plpgsql immutable security definer set search_path = pg_catalog, accounts_dep as $$
begin
  return round(p_price * 10000::double precision) / 10000::double precision + 0::double precision;
end $$;

comment on function accounts_dep.entry_price_round(double precision) is
  'internal: the rounding of a journal entry''s stored price';

-- Saves a new journal entry: worker, product, operation, date, shift,
-- colour, unit price, quantity, rejects, hours and the day it is keyed in
-- (vvod); p_base_cena/p_holiday, when p_base_cena is given, what the price
-- was set from (the operation's lowest norm price, 1 for a day off). The
-- entry is not accepted ('no') and carries no bonus and no document links.
-- Returns the new entry's id, or NULL when an entry with the same worker,
-- operation, product, date, shift and colour exists (nothing written).
create or replace function accounts_dep.entry_insert(
  p_w integer, p_i integer, p_o integer, p_data date, p_smena integer, p_color integer,
  p_cena double precision, p_kol_vo integer, p_brak integer, p_time integer, p_vvod date,
  p_base_cena double precision default null, p_holiday integer default null)
returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
declare
  v_id integer;
begin
  if p_data is null then
    raise exception 'Неверная дата позиции.' using errcode = '22007';
  end if;
  perform pg_advisory_xact_lock(hashtext(accounts_dep.entry_duplicate_key(p_w, p_o, p_i, p_data, p_smena,
                                                                          p_color)));
  if exists (select 1 from accounts_dep.smena s
              where s.w_id = p_w and s.o_id = p_o and s.i_id = p_i and s.data = p_data and s.smena = p_smena
                and s.color = p_color) then
    return null;
  end if;
  insert into accounts_dep.smena (w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod, ok,
                                  prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use,
                                  base_cena, i_holiday)
  values (p_w, p_i, p_o, accounts_dep.entry_price_round(p_cena), p_kol_vo, p_brak, p_data, p_smena, p_color,
          p_time, coalesce(p_vvod, current_date), 'no', 0, 0, 0, 0, 0, 0,
          case when p_base_cena is not null then accounts_dep.entry_price_round(p_base_cena) end,
          case when p_base_cena is not null then coalesce(p_holiday, 0) end)
  returning id into v_id;
  return v_id;
end $$;

comment on function accounts_dep.entry_insert(integer, integer, integer, date, integer, integer, double precision,
                                              integer, integer, integer, date, double precision, integer) is
  'Saves a new journal entry; its id, or NULL for a duplicate (nothing written)';

-- Changes journal entry p_id to the given values, as entry_insert takes
-- them; the acceptance mark stays, the bonus and document links become 0.
-- Without p_base_cena the entry keeps the basis it has. Returns true when
-- written, false for a duplicate of another entry (nothing written); refuses
-- (SQLSTATE P0002) when the entry no longer exists.
create or replace function accounts_dep.entry_update(
  p_id integer, p_w integer, p_i integer, p_o integer, p_data date, p_smena integer, p_color integer,
  p_cena double precision, p_kol_vo integer, p_brak integer, p_time integer, p_vvod date,
  p_base_cena double precision default null, p_holiday integer default null)
returns boolean
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
begin
  if p_data is null then
    raise exception 'Неверная дата позиции.' using errcode = '22007';
  end if;
  perform pg_advisory_xact_lock(hashtext(accounts_dep.entry_duplicate_key(p_w, p_o, p_i, p_data, p_smena,
                                                                          p_color)));
  if exists (select 1 from accounts_dep.smena s
              where s.w_id = p_w and s.o_id = p_o and s.i_id = p_i and s.data = p_data and s.smena = p_smena
                and s.color = p_color and s.id <> p_id) then
    return false;
  end if;
  update accounts_dep.smena
     set w_id = p_w, i_id = p_i, o_id = p_o, cena = accounts_dep.entry_price_round(p_cena), kol_vo = p_kol_vo,
         brak = p_brak, data = p_data, smena = p_smena, color = p_color, time = p_time,
         vvod = coalesce(p_vvod, current_date), prize = 0, id_doc = 0, id_doc_item = 0, f_gds_qty_use = 0,
         id_gds_use = 0, id_cons_use = 0,
         base_cena = case when p_base_cena is not null then accounts_dep.entry_price_round(p_base_cena)
                          else base_cena end,
         i_holiday = case when p_base_cena is not null then coalesce(p_holiday, 0) else i_holiday end
   where id = p_id;
  if not found then
    raise exception 'Позиция не найдена: она удалена с другого рабочего места.' using errcode = 'P0002';
  end if;
  return true;
end $$;

comment on function accounts_dep.entry_update(integer, integer, integer, integer, date, integer, integer,
                                              double precision, integer, integer, integer, date,
                                              double precision, integer) is
  'Changes a journal entry; false for a duplicate (nothing written), P0002 when it is gone';

-- Deletes journal entry p_id. False when it no longer exists.
create or replace function accounts_dep.entry_delete(p_id integer)
returns boolean
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
begin
  delete from accounts_dep.smena where id = p_id;
  return found;
end $$;

comment on function accounts_dep.entry_delete(integer) is 'Deletes a journal entry; false when it is gone';

-- Sets the acceptance mark of journal entry p_id ('ok' accepted, 'no' not).
-- False when the entry no longer exists.
create or replace function accounts_dep.entry_set_mark(p_id integer, p_ok text)
returns boolean
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
begin
  update accounts_dep.smena set ok = p_ok where id = p_id;
  return found;
end $$;

comment on function accounts_dep.entry_set_mark(integer, text) is
  'Sets a journal entry''s acceptance mark; false when it is gone';
