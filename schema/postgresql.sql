-- labcard database for PostgreSQL. Run it as the database's owner in the database that is to
-- hold the tables: labcard-admin init, or psql -d DATABASE -f postgresql.sql.

-- Units. The client only reads them; labcard-admin unit add|set writes them.
create table dw (
    bzid integer not null,
    name text,
    bjlist text,
    zdy text
);
create index dw_bzid on dw (bzid);

-- Registration records. The client inserts the columns dwid..zdy2 and djid (and sj for a
-- registration that waited in a computer's offline queue, within jl_sj_window's bound below);
-- the computer number is at most 10 bytes in the client's code page, so never more than 10
-- characters. djid is the id the client gives each registration (a UUID) and keeps when it tries
-- the same registration again, so a retry after a lost answer cannot write it twice; rows of
-- older clients leave it NULL.
create table jl (
    id bigint generated always as identity primary key,
    dwid integer not null,
    ip varchar(64) not null,
    mac varchar(64) not null,
    class text not null,
    jsjbh varchar(10) not null,
    name text not null,
    zdy1 text not null,
    zdy2 text not null,
    sj timestamp(0) not null default localtimestamp(0),
    djid varchar(36)
);
create index jl_sj on jl (sj);
create unique index jl_djid on jl (djid);

-- The rights of the computers' login: read the units, add registration records, nothing else.
-- Roles belong to the whole server, so another database may have made this one already. Making a
-- role needs a superuser or the CREATEROLE right, which a database's owner often lacks: the
-- tables are made all the same, and the rights are given once the role is there (a superuser
-- runs "create role labcard_client nologin;", then the owner runs labcard-admin upgrade).
do $$
begin
    if not exists (select from pg_roles where rolname = 'labcard_client') then
        create role labcard_client nologin;
    end if;
exception
    when duplicate_object then null;
    when insufficient_privilege then
        raise warning 'the role labcard_client is missing and this login may not make it';
end
$$;
revoke all on dw, jl from public;
-- sj too: a registration kept on a computer while the server was away arrives later with the
-- time the user registered.
do $$
begin
    if exists (select from pg_roles where rolname = 'labcard_client') then
        grant select on dw to labcard_client;
        grant insert (dwid, ip, mac, class, jsjbh, name, zdy1, zdy2, djid, sj) on jl
            to labcard_client;
    end if;
end
$$;

-- The times a row may bring in sj: from max_age_days days before the server's clock up to 5
-- minutes after it. A registration delivered from a computer's offline queue brings the time the
-- user registered; one from a forged or damaged queue could bring any time (a year 9999 would
-- swell every report). The server's clock is localtimestamp, as for the default, so the server and
-- the computers need the same time zone. One row; raise the days where computers may stay away
-- from the server longer:
--   update jl_sj_window set max_age_days = 120;
-- Without the row the bound is 90 days. labcard-admin upgrade adds the statements that name
-- jl_sj_window or jl_sj_in_window to an earlier database, keeping a row already there.
create table if not exists jl_sj_window (
    id integer primary key check (id = 1),
    max_age_days integer not null check (max_age_days between 1 and 36500)
);
insert into jl_sj_window (id, max_age_days) values (1, 90) on conflict do nothing;
-- It runs as the owner (security definer), so every login that may insert into jl may do so
-- without a right on jl_sj_window; its search path holds nothing a login could put there, and
-- the table is named with jl's own schema.
create or replace function jl_sj_in_window() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
    max_age_days integer;
begin
    execute format('select max_age_days from %I.jl_sj_window where id = 1', tg_table_schema)
        into max_age_days;
    max_age_days := coalesce(max_age_days, 90);
    if new.sj > localtimestamp + interval '5 minutes'
            or new.sj < localtimestamp - make_interval(days => max_age_days) then
        raise exception '%.sj % refused: a row''s time must lie between % days before the '
                        'server''s clock (%) and 5 minutes after it',
                        tg_table_name, new.sj, max_age_days, localtimestamp(0)
            using errcode = 'check_violation',
                  hint = 'the days are jl_sj_window.max_age_days';
    end if;
    return new;
end
$$;
revoke all on function jl_sj_in_window() from public;
drop trigger if exists jl_sj_in_window on jl;
create trigger jl_sj_in_window before insert on jl
    for each row execute function jl_sj_in_window();

-- The ends of sessions, written by computers whose labcard.conf says SessionEnd=on: when the
-- person registered left (the desktop session ended, they registered anew from the status bar,
-- or labcard was ended). djid is the registration's own id (jl.djid), sj the end's time (the
-- server's own, or for an end that waited in a computer's offline queue the time it noted, within
-- jl_sj_window's bound), how which way it ended: logoff, reregister or closed. One end per
-- registration: a retry cannot write a second. The computers' login may only add rows.
-- labcard-admin upgrade adds the statements that name jlend to an earlier database.
create table if not exists jlend (
    id bigint generated always as identity primary key,
    djid varchar(36) not null,
    sj timestamp(0) not null default localtimestamp(0),
    how varchar(16) not null
);
create unique index if not exists jlend_djid on jlend (djid);
revoke all on jlend from public;
do $$
begin
    if exists (select from pg_roles where rolname = 'labcard_client') then
        grant insert (djid, sj, how) on jlend to labcard_client;
    end if;
end
$$;
drop trigger if exists jlend_sj_in_window on jlend;
create trigger jlend_sj_in_window before insert on jlend
    for each row execute function jl_sj_in_window();

-- The login itself is made by the administrator, with a password of its own, e.g. in psql:
--   create role labcard_station login password 'a long random password' in role labcard_client;
--   grant connect on database DATABASE to labcard_station;
-- and its ODBC connection string goes into labcard.conf (Database=odbc).
