-- labcard database for SQLite, the embedded default.
-- labcard-admin init runs this script; sqlite3 FILE < sqlite.sql does the same by hand.

-- Units. The client only reads them; labcard-admin unit add|set writes them.
create table dw (
    bzid integer not null,
    name text,
    bjlist text,
    zdy text
);
create index dw_bzid on dw (bzid);

-- Registration records. The client inserts the columns dwid..zdy2 and djid and nothing else;
-- the time stamp is the database's own, in the local time of the computer that holds the file.
-- djid is the id the client gives each registration (a UUID) and keeps when it tries the same
-- registration again, so a retry cannot write it twice; rows of older clients leave it NULL.
create table jl (
    id integer primary key autoincrement,
    dwid integer not null,
    ip text not null,
    mac text not null,
    class text not null,
    jsjbh text not null,
    name text not null,
    zdy1 text not null,
    zdy2 text not null,
    sj text not null default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')),
    djid text
);
create index jl_sj on jl (sj);
create unique index jl_djid on jl (djid);
