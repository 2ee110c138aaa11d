------------------------------------------------------------------------------
-- Workers: the program's list, kept in step with the enterprise persons.
-- A worker gets an id from the enterprise person sequence, the same id in
-- cmn_contractor.person and that id as its numeric s_code.
------------------------------------------------------------------------------

-- Runs with its owner's rights (the program's login may only read the
-- persons): it writes only the person that is this worker, and a new worker
-- never takes over a person of the enterprise that is not one.
create or replace function accounts_dep.person_sync() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  if tg_op = 'INSERT' then
    insert into cmn_contractor.person (id, s_caption, s_code)
    values (new.id, new.fio, new.id::text)
    on conflict (id) do nothing;
    if not found then
      raise exception 'Номер % уже занят другим лицом предприятия: сохраните работника ещё раз.', new.id
        using errcode = 'unique_violation';
    end if;
    return new;
  elsif tg_op = 'UPDATE' then
    update cmn_contractor.person
       set id = new.id, s_caption = new.fio, s_code = new.id::text
     where id = old.id;
    if not found then
      insert into cmn_contractor.person (id, s_caption, s_code)
      values (new.id, new.fio, new.id::text);
    end if;
    return new;
  else
    delete from cmn_contractor.person where id = old.id;
    return old;
  end if;
end $$;

drop trigger if exists person_sync on accounts_dep.person;
create trigger person_sync after insert or update or delete on accounts_dep.person
  for each row execute function accounts_dep.person_sync();


-- The product editor's writes to the goods catalogue. The program's login
-- reads products through accounts_dep.izdel only and writes the catalogue
-- only through these functions, which run with their owner's rights and touch
-- only the goods the editor keeps: rows in its unit of measure 6, never the
-- fixed rows 7777 and 7778. Goods of other programs stay out of its reach.
------------------------------------------------------------------------------
create or replace function accounts_dep.product_guard(p_id numeric) returns void
language plpgsql stable set search_path = pg_catalog, pg_temp as $$
declare
  g record;
begin
  select id, s_caption, id_msm_bs into g from cmn_gds_and_srv.gds_and_srv where id = p_id;
  if not found then
    return;
  end if;
  if g.id in (7777, 7778) then
    raise exception 'Изделие "%" служебное: его нельзя изменить или удалить.', g.s_caption
      using errcode = 'insufficient_privilege';
  end if;
  if g.id_msm_bs is distinct from 6 then
    raise exception 'Запись каталога "%" ведёт другая программа: здесь её нельзя изменить или удалить.',
      g.s_caption using errcode = 'insufficient_privilege';
  end if;
end $$;

-- A new product; returns its id.
create or replace function accounts_dep.product_insert(p_marka text, p_massa numeric, p_item numeric)
returns numeric
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_id numeric;
begin
  insert into cmn_gds_and_srv.gds_and_srv (s_caption, s_description, id_msm_bs, massa, id_class_item)
  values (p_marka, '', 6, p_massa, p_item)
  returning id into v_id;
  return v_id;
end $$;

-- Changes a product; returns the number of rows changed (0: no such product).
create or replace function accounts_dep.product_update(p_id numeric, p_marka text, p_massa numeric,
                                                       p_item numeric) returns integer
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  n integer;
begin
  perform accounts_dep.product_guard(p_id);
  update cmn_gds_and_srv.gds_and_srv
     set s_caption = p_marka, s_description = '', id_msm_bs = 6, massa = p_massa, id_class_item = p_item
   where id = p_id and id_msm_bs = 6 and id not in (7777, 7778);
  get diagnostics n = row_count;
  return n;
end $$;

-- Deletes a product; returns the number of rows deleted (0: no such product).
create or replace function accounts_dep.product_delete(p_id numeric) returns integer
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  n integer;
begin
  perform accounts_dep.product_guard(p_id);
  delete from cmn_gds_and_srv.gds_and_srv where id = p_id and id_msm_bs = 6 and id not in (7777, 7778);
  get diagnostics n = row_count;
  return n;
end $$;
