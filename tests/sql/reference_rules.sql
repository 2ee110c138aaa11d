-- The reference editors' functions: duplicates refused under the client's
-- lock keys, a vanished row reported, the operation's last norm kept, closed
-- months refused, and each call written whole or not at all.
begin;
select plan(33);

-- Fixtures: a nomenclature group, a worker, a product with an operation.
insert into cmn_classifier.item (id, id_classifier, id_level, s_caption) values (900001, 1, 2, 'Группа проверки');
select accounts_dep.worker_save(null, 'Проверкин П.П.', 'Сборщик') as w \gset
select accounts_dep.product_save(null, 'ПР-100', 1.5, 900001) as st \gset
select id as product from accounts_dep.izdel where marka = 'ПР-100' \gset

-- Kinds of operations: a name once, whatever its case.
select is(accounts_dep.operation_kind_save(null, 'Сборка проверки'), 'saved', 'new kind saved');
select ok(exists (select 1 from pg_locks where locktype = 'advisory' and pid = pg_backend_pid() and objsubid = 1
                    and objid = (hashtext('vid_oper:' || upper('Сборка проверки'))::bigint & 4294967295)::oid),
          'the kind is checked under the lock of its upper-case name');
select is(accounts_dep.operation_kind_save(null, 'сборка ПРОВЕРКИ'), 'duplicate', 'same name in another case refused');
select is((select count(*)::integer from accounts_dep.vid_oper where upper(vid) = upper('Сборка проверки')), 1,
          'a refused kind writes nothing');
select id as kind from accounts_dep.vid_oper where vid = 'Сборка проверки' \gset
select accounts_dep.operation_kind_save(null, 'Покраска проверки') as st \gset
select id as kind2 from accounts_dep.vid_oper where vid = 'Покраска проверки' \gset
select is(accounts_dep.operation_kind_save(:kind2, 'СБОРКА проверки'), 'duplicate', 'renaming onto another kind refused');
select is(accounts_dep.operation_kind_save(:kind, 'СБОРКА ПРОВЕРКИ'), 'saved', 'a kind renamed in its own name');
select throws_ok('select accounts_dep.operation_kind_save(-5, ''Нет такого'')', 'P0002',
                 'Вид операции не найден: возможно, его удалили с другого рабочего места.',
                 'renaming a vanished kind says so');

-- Products: a mark once.
select is(accounts_dep.product_save(null, 'пр-100', 2, 900001), 'duplicate', 'same mark in another case refused');
select is(accounts_dep.product_save(:product, 'ПР-100', 2, 900001), 'saved', 'a product changed in its own mark');
select is((select massa from accounts_dep.izdel where id = :product), 2::numeric(28,6), 'the change is written');
select throws_ok('select accounts_dep.product_save(-5, ''ПР-999'', 1, 900001)', 'P0002',
                 'Изделие не найдено: возможно, его удалили с другого рабочего места.',
                 'changing a vanished product says so');

-- Operations: one per kind, product kind and product; a new one gets a first norm.
select is(accounts_dep.operation_save(null, :kind, 0, :product::integer), 'saved', 'new operation saved');
select id as oper from accounts_dep.oper where vid = :kind and naimen = 0 and i_id = :product \gset
select results_eq(format('select norma, price, prize from accounts_dep.norm where o_id = %s', :oper),
                  'values (0, 0::double precision, 0)', 'the new operation has a first norm of zeros');
select is(accounts_dep.operation_save(null, :kind, 0, :product::integer), 'duplicate', 'the same operation refused');
select is(accounts_dep.operation_save(null, :kind, 1, :product::integer), 'saved', 'another product kind is another operation');
select is(accounts_dep.operation_save((select id from accounts_dep.oper where vid = :kind and naimen = 1 and i_id = :product),
                                      :kind, 0, :product::integer), 'duplicate', 'moving onto another operation refused');
select throws_ok(format('select accounts_dep.operation_save(-5, %s, 1, %s)', :kind2, :product), 'P0002',
                 'Операция не найдена: возможно, её удалили с другого рабочего места.',
                 'changing a vanished operation says so');

-- Norms: the last one stays.
select is(accounts_dep.norm_delete(:oper, (select id from accounts_dep.norm where o_id = :oper)), false,
          'the only norm is not deleted');
select accounts_dep.norm_add(:oper, 10, 2.5, 1) as norm2 \gset
select is(accounts_dep.norm_change(:norm2, 20, 3.5, 0), true, 'a norm changed');
select is(accounts_dep.norm_change(-5, 20, 3.5, 0), false, 'a vanished norm is not changed');
select is(accounts_dep.norm_delete(:oper, :norm2), true, 'a second norm is deleted');
select is(accounts_dep.norm_delete(:oper, (select id from accounts_dep.norm where o_id = :oper)), false,
          'then the first is the last and stays');
select is((select count(*)::integer from accounts_dep.norm where o_id = :oper), 1, 'one norm left');

-- An entry of the worker in March 2024, then the month closed.
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok)
values (:w, :product, :oper, 5, 0, '2024-03-11', 1, 1, 0, 8, 'ok');
select is((select d11 from accounts_dep.h_tabel where w_id = :w and month = 3 and year = 2024 and smena = 1),
          8::smallint, 'the entry is in the timesheet');
select accounts_dep.close_month(2024, 3, 'test');
select throws_ok(format('select accounts_dep.worker_delete(%s)', :w), 'TB001',
                 'Удаление невозможно: есть записи за закрытый месяц март 2024.', 'worker of a closed month kept');
select throws_ok(format('select accounts_dep.product_remove(%s, true, true)', :product), 'TB001',
                 'Удаление невозможно: есть записи за закрытый месяц март 2024.', 'product of a closed month kept');
select throws_ok(format('select accounts_dep.operation_save(%s, %s, 0, %s)', :oper, :kind2, :product), 'TB001',
                 'Перенос операции невозможен: есть записи за закрытый месяц март 2024.',
                 'operation of a closed month not moved to another kind');
select throws_ok(format('select accounts_dep.operation_kind_delete(%s)', :kind), 'TB001',
                 null, 'kind of a closed month kept');
select is((select count(*)::integer from accounts_dep.oper where i_id = :product), 2,
          'a refused product deletion leaves its operations');

-- Reopened: the product goes with its operations and entries, and the
-- timesheet day the entry leaves is emptied.
select accounts_dep.reopen_month(2024, 3);
select is(accounts_dep.product_remove(:product::integer, true, true), 1, 'the product is deleted');
select ok(not exists (select 1 from accounts_dep.smena where i_id = :product)
          and not exists (select 1 from accounts_dep.oper where i_id = :product)
          and (select d11 from accounts_dep.h_tabel where w_id = :w and month = 3 and year = 2024 and smena = 1) is null,
          'with its operations, its entries and their timesheet hours');

-- All or nothing: a product of another program is refused after its
-- operations were deleted in the same call; they are all still there.
insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, s_description, id_msm_bs, massa, id_class_item)
values (900002, 'Чужой товар', '', 1, 1, 900001);
insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:kind, 0, 900002, 0);
select throws_ok('select accounts_dep.product_remove(900002, true, true)', '42501', null,
                 'a product of another program is refused');
select is((select count(*)::integer from accounts_dep.oper where i_id = 900002), 1,
          'and its operations deleted before the refusal are back');

select * from finish();
rollback;
