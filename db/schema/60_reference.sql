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

------------------------------------------------------------------------------
-- A closed month's figures do not move through the reference data: a worker,
-- product, operation, operation kind or nomenclature group with journal or
-- maintenance entries in a closed month is not deleted, and an operation or
-- product with such entries is not moved to another kind, product, product
-- kind or group. Names may change. The triggers hold every program; the
-- windows ask reference_refusal first, so the user is told before any
-- question.
------------------------------------------------------------------------------

-- The first closed month (year, month) with entries of the object `p_what`
-- ('worker', 'product', 'operation', 'kind' or 'group') p_id; nothing when
-- there is none. A maintenance entry's month is its date's, or its own year
-- and month when it has no date.
create or replace function accounts_dep.entries_closed_month(p_what text, p_id numeric,
  out y integer, out m integer)
language plpgsql stable security definer set search_path = pg_catalog, accounts_dep as $$
begin
  if p_id is null then
    return;
  end if;
  select c.year, c.month into y, m
    from accounts_dep.closed_month c
    cross join lateral (select make_date(c.year, c.month, 1) as d1,
                               (make_date(c.year, c.month, 1) + interval '1 month')::date as d2) b
   where (p_what = 'worker'
          and (exists (select 1 from accounts_dep.smena s where s.w_id = p_id and s.data >= b.d1 and s.data < b.d2)
               or exists (select 1 from accounts_dep.fatigue f where f.id_p = p_id
                            and ((f.d_date >= b.d1 and f.d_date < b.d2)
                                 or (f.d_date is null and f.i_year = c.year and f.i_mnth = c.month)))))
      or (p_what = 'product'
          and exists (select 1 from accounts_dep.smena s where s.i_id = p_id and s.data >= b.d1 and s.data < b.d2))
      or (p_what = 'operation'
          and (exists (select 1 from accounts_dep.smena s where s.o_id = p_id and s.data >= b.d1 and s.data < b.d2)
               or exists (select 1 from accounts_dep.fatigue f where f.id_o = p_id
                            and ((f.d_date >= b.d1 and f.d_date < b.d2)
                                 or (f.d_date is null and f.i_year = c.year and f.i_mnth = c.month)))))
      or (p_what = 'kind'
          and (exists (select 1 from accounts_dep.smena s join accounts_dep.oper o on o.id = s.o_id
                        where o.vid = p_id and s.data >= b.d1 and s.data < b.d2)
               or exists (select 1 from accounts_dep.fatigue f join accounts_dep.oper o on o.id = f.id_o
                           where o.vid = p_id
                             and ((f.d_date >= b.d1 and f.d_date < b.d2)
                                  or (f.d_date is null and f.i_year = c.year and f.i_mnth = c.month)))))
      or (p_what = 'group'
          and (exists (select 1 from accounts_dep.smena s join cmn_gds_and_srv.gds_and_srv g on g.id = s.i_id
                        where g.id_class_item = p_id and s.data >= b.d1 and s.data < b.d2)
               or exists (select 1 from accounts_dep.fatigue f where f.id_nom = p_id
                            and ((f.d_date >= b.d1 and f.d_date < b.d2)
                                 or (f.d_date is null and f.i_year = c.year and f.i_mnth = c.month)))))
   order by c.year, c.month
   limit 1;
end $$;
revoke all on function accounts_dep.entries_closed_month(text, numeric) from public;

-- Why the object may not be deleted (p_move false) or moved (p_move true):
-- "Удаление невозможно: есть записи за закрытый месяц ноябрь 2026.",
-- "Перенос операции невозможен: ..."; NULL when it may.
create or replace function accounts_dep.reference_refusal(p_what text, p_id numeric, p_move boolean default false)
returns text
language plpgsql stable security definer set search_path = pg_catalog, accounts_dep as $$
declare
  c record;
begin
  select e.y, e.m into c from accounts_dep.entries_closed_month(p_what, p_id) e;
  if c.y is null then
    return null;
  end if;
  return format('%s: есть записи за закрытый месяц %s %s.',
                case when not p_move then 'Удаление невозможно'
                     when p_what = 'operation' then 'Перенос операции невозможен'
                     else 'Перенос изделия невозможен' end,
                accounts_dep.month_name(c.m), c.y);
end $$;

-- The guard on a reference table: tg_argv[0] names the object ('worker',
-- ...), the further arguments the columns whose change moves its entries.
-- The id itself always counts: a renumbering is a deletion for the entries.
create or replace function accounts_dep.reference_closed_month() returns trigger
language plpgsql security definer set search_path = pg_catalog, accounts_dep as $$
declare
  o jsonb := to_jsonb(old);
  n jsonb;
  reason text;
  col text;
  moved boolean := false;
begin
  if tg_op = 'DELETE' or (to_jsonb(new) -> 'id') is distinct from (o -> 'id') then
    reason := accounts_dep.reference_refusal(tg_argv[0], (o ->> 'id')::numeric, false);
  else
    n := to_jsonb(new);
    foreach col in array tg_argv[1:] loop
      moved := moved or (n -> col) is distinct from (o -> col);
    end loop;
    if moved then
      reason := accounts_dep.reference_refusal(tg_argv[0], (o ->> 'id')::numeric, true);
    end if;
  end if;
  if reason is not null then
    raise exception '%', reason using errcode = 'TB001';
  end if;
  if tg_op = 'DELETE' then
    return old;
  end if;
  return new;
end $$;

drop trigger if exists person_closed_month on accounts_dep.person;
create trigger person_closed_month before delete or update of id on accounts_dep.person
  for each row execute function accounts_dep.reference_closed_month('worker');
drop trigger if exists person_closed_month on cmn_contractor.person;
create trigger person_closed_month before delete or update of id on cmn_contractor.person
  for each row execute function accounts_dep.reference_closed_month('worker');
drop trigger if exists oper_closed_month on accounts_dep.oper;
create trigger oper_closed_month before delete or update of id, vid, i_id, naimen on accounts_dep.oper
  for each row execute function accounts_dep.reference_closed_month('operation', 'vid', 'i_id', 'naimen');
drop trigger if exists vid_oper_closed_month on accounts_dep.vid_oper;
create trigger vid_oper_closed_month before delete or update of id on accounts_dep.vid_oper
  for each row execute function accounts_dep.reference_closed_month('kind');
drop trigger if exists gds_and_srv_closed_month on cmn_gds_and_srv.gds_and_srv;
create trigger gds_and_srv_closed_month before delete or update of id, id_class_item on cmn_gds_and_srv.gds_and_srv
  for each row execute function accounts_dep.reference_closed_month('product', 'id_class_item');
drop trigger if exists item_closed_month on cmn_classifier.item;
create trigger item_closed_month before delete or update of id on cmn_classifier.item
  for each row execute function accounts_dep.reference_closed_month('group');

------------------------------------------------------------------------------
-- The reference editors' saves and deletions: each one call, one
-- transaction. A duplicate-checked save counts the rows it would clash with
-- and writes under a transaction-scoped advisory lock on the row's key (the
-- key texts the client's checked write has always used, hashed by hashtext),
-- so two sessions cannot both pass the check. A clash is not an error: the
-- save returns 'duplicate' and writes nothing, 'saved' otherwise; the window
-- tells the user after the call. A change of a row that no longer exists
-- raises P0002 with the text the window shows. The closed-month triggers
-- above hold every deletion and move (TB001).
------------------------------------------------------------------------------

-- Adds a worker (p_id null) or changes worker p_id; returns the worker's id.
create or replace function accounts_dep.worker_save(p_id integer, p_fio text, p_position text)
returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
declare
  v_id integer;
begin
  if p_id is null then
    insert into accounts_dep.person (fio, s_staffpos_hl) values (p_fio, p_position)
    returning id into v_id;
  else
    update accounts_dep.person set fio = p_fio, s_staffpos_hl = p_position
     where id = p_id
    returning id into v_id;
    if v_id is null then
      raise exception 'Работник не найден: возможно, его удалили с другого рабочего места.'
        using errcode = 'P0002';
    end if;
  end if;
  return v_id;
end $$;

-- Deletes worker p_id (and, by its trigger, the enterprise person that is
-- this worker); returns the number of rows deleted.
create or replace function accounts_dep.worker_delete(p_id integer) returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
declare
  n integer;
begin
  delete from accounts_dep.person where id = p_id;
  get diagnostics n = row_count;
  return n;
end $$;

-- Adds a kind of operations named p_name (p_id null) or renames kind p_id;
-- 'duplicate' when another kind has that name, case-insensitively.
create or replace function accounts_dep.operation_kind_save(p_id integer, p_name text) returns text
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
begin
  perform pg_advisory_xact_lock(hashtext('vid_oper:' || upper(p_name)));
  if exists (select 1 from accounts_dep.vid_oper
              where upper(vid) = upper(p_name) and (p_id is null or id <> p_id)) then
    return 'duplicate';
  end if;
  if p_id is null then
    insert into accounts_dep.vid_oper (vid) values (p_name);
  else
    update accounts_dep.vid_oper set vid = p_name where id = p_id;
    if not found then
      raise exception 'Вид операции не найден: возможно, его удалили с другого рабочего места.'
        using errcode = 'P0002';
    end if;
  end if;
  return 'saved';
end $$;

-- Deletes operation kind p_id; returns the number of rows deleted.
create or replace function accounts_dep.operation_kind_delete(p_id integer) returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
declare
  n integer;
begin
  delete from accounts_dep.vid_oper where id = p_id;
  get diagnostics n = row_count;
  return n;
end $$;

-- Adds a product (p_id null) or changes product p_id through the product
-- functions; 'duplicate' when another product has the mark,
-- case-insensitively.
create or replace function accounts_dep.product_save(p_id numeric, p_marka text, p_massa numeric,
                                                     p_item numeric) returns text
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
begin
  perform pg_advisory_xact_lock(hashtext('izdel:' || upper(p_marka)));
  if exists (select 1 from accounts_dep.izdel
              where upper(marka) = upper(p_marka) and (p_id is null or id <> p_id)) then
    return 'duplicate';
  end if;
  if p_id is null then
    perform accounts_dep.product_insert(p_marka, p_massa, p_item);
  elsif accounts_dep.product_update(p_id, p_marka, p_massa, p_item) = 0 then
    raise exception 'Изделие не найдено: возможно, его удалили с другого рабочего места.'
      using errcode = 'P0002';
  end if;
  return 'saved';
end $$;

-- Deletes product p_id, with its operations when p_with_operations and with
-- all its journal entries when p_with_entries (the journal's triggers keep
-- the timesheet days they leave in step): all of it or nothing. A product
-- with entries in a closed month is refused before anything is deleted.
-- Returns the number of products deleted.
create or replace function accounts_dep.product_remove(p_id integer, p_with_operations boolean,
                                                       p_with_entries boolean) returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
declare
  reason text;
begin
  reason := accounts_dep.reference_refusal('product', p_id);
  if reason is not null then
    raise exception '%', reason using errcode = 'TB001';
  end if;
  if p_with_operations then
    delete from accounts_dep.oper where i_id = p_id;
  end if;
  if p_with_entries then
    delete from accounts_dep.smena where i_id = p_id;
  end if;
  return accounts_dep.product_delete(p_id);
end $$;

-- Adds an operation (p_id null) with a price of 0 and, unless it has one
-- already, a first norm of zeros, so that it is listed and its norms can be
-- edited; or changes operation p_id. 'duplicate' when another operation has
-- the same kind, product kind and product.
create or replace function accounts_dep.operation_save(p_id integer, p_kind integer, p_naimen integer,
                                                       p_product integer) returns text
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
declare
  v_id integer;
begin
  perform pg_advisory_xact_lock(hashtext(format('accounts_dep.oper:%s:%s:%s', p_kind, p_naimen, p_product)));
  if exists (select 1 from accounts_dep.oper
              where vid = p_kind and naimen = p_naimen and i_id = p_product
                and (p_id is null or id <> p_id)) then
    return 'duplicate';
  end if;
  if p_id is null then
    insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (p_kind, p_naimen, p_product, 0)
    returning id into v_id;
    insert into accounts_dep.norm (o_id, norma, price, prize)
    select v_id, 0, 0, 0
     where not exists (select 1 from accounts_dep.norm m where m.o_id = v_id);
  else
    update accounts_dep.oper set vid = p_kind, naimen = p_naimen, i_id = p_product where id = p_id;
    if not found then
      raise exception 'Операция не найдена: возможно, её удалили с другого рабочего места.'
        using errcode = 'P0002';
    end if;
  end if;
  return 'saved';
end $$;

-- Deletes operation p_id; false when it no longer exists.
create or replace function accounts_dep.operation_delete(p_id integer) returns boolean
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
begin
  delete from accounts_dep.oper where id = p_id;
  return found;
end $$;

-- Adds a norm to operation p_operation; returns its id.
create or replace function accounts_dep.norm_add(p_operation integer, p_norma integer,
                                                 p_price double precision, p_prize integer) returns integer
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
declare
  v_id integer;
begin
  insert into accounts_dep.norm (o_id, norma, price, prize) values (p_operation, p_norma, p_price, p_prize)
  returning id into v_id;
  return v_id;
end $$;

-- Changes norm p_id; false when it no longer exists.
create or replace function accounts_dep.norm_change(p_id integer, p_norma integer, p_price double precision,
                                                    p_prize integer) returns boolean
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
begin
  update accounts_dep.norm set norma = p_norma, price = p_price, prize = p_prize where id = p_id;
  return found;
end $$;

-- Deletes norm p_id of operation p_operation unless it is the operation's
-- last norm: counted and deleted under a lock on the operation. True when
-- deleted.
create or replace function accounts_dep.norm_delete(p_operation integer, p_id integer) returns boolean
language plpgsql security definer set search_path = pg_catalog, accounts_dep, pg_temp as $$
begin
  perform pg_advisory_xact_lock(hashtext('accounts_dep.norm:' || p_operation));
  if (select count(*) from accounts_dep.norm where o_id = p_operation) <= 1 then
    return false;
  end if;
  delete from accounts_dep.norm where id = p_id and o_id = p_operation;
  return found;
end $$;
