-- The console's database: reference rows for the objects. Run after the
-- system rows, on a connection to the new database. Placeholder: $(varDBName).
use "$(varDBName)"
GO
insert into atm_access_level (aal_name) values ('филиал СЗ ЗКБН'), ('сторонняя организация')
GO
insert into atm_ext_desc (aed_name) values ('СКС'), ('Не СКС')
GO
insert into atm_decis_type (adt_name) values ('Со шляпой'), ('Без шляпы')
GO
insert into atm_status (name) values ('Работает'), ('На обслуживании'), ('Выведен из работы')
GO
insert into atm_link (name) values ('Выделенная линия'), ('GPRS'), ('ADSL'), ('rs232')
GO
insert into atm_form (name) values ('Внутренний'), ('Уличный'), ('Отдельностоящий')
GO
insert into atm_cash_type (name) values ('Выдача наличных'), ('Приём и выдача наличных')
