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
-- registration that waited in a computer's offline queue);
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
-- Roles belong to the whole server, so another database may have made this one already.
do $$
begin
    create role labcard_client nologin;
exception
    when duplicate_object then null;
end
$$;
revoke all on dw, jl from public;
grant select on dw to labcard_client;
-- sj too: a registration kept on a computer while the server was away arrives later with the
-- time the user registered.
grant insert (dwid, ip, mac, class, jsjbh, name, zdy1, zdy2, djid, sj) on jl to labcard_client;

-- The login itself is made by the administrator, with a password of its own, e.g. in psql:
--   create role labcard_station login password 'a long random password' in role labcard_client;
--   grant connect on database DATABASE to labcard_station;
-- and its ODBC connection string goes into labcard.conf (Database=odbc).
