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

-- Registration records. The client inserts the columns dwid..zdy2 and djid (and sj for a
-- registration that waited in a computer's offline queue); the time stamp is otherwise the
-- database's own, in the local time of the computer that writes the row.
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

-- The times a row may bring in sj: from max_age_days days before the writing computer's clock up
-- to 5 minutes after it, as text in the form the default writes. A registration delivered from a
-- computer's offline queue brings the time the user registered; one from a forged or damaged
-- queue could bring any time (a year 9999 would swell every report). One row; raise the days
-- where computers may stay away from the database longer:
--   update jl_sj_window set max_age_days = 120;
-- Without the row the bound is 90 days. labcard-admin upgrade adds these three statements (all
-- that name jl_sj_window or jl_sj_in_window) to an earlier database, keeping a row already there.
create table if not exists jl_sj_window (
    id integer primary key check (id = 1),
    max_age_days integer not null check (max_age_days between 1 and 36500)
);
insert or ignore into jl_sj_window (id, max_age_days) values (1, 90);
create trigger if not exists jl_sj_in_window before insert on jl
when new.sj is not strftime('%Y-%m-%d %H:%M:%S', new.sj)
    or new.sj > strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '+5 minutes')
    or new.sj < strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime',
                         -coalesce((select max_age_days from jl_sj_window), 90) || ' days')
-- (The body's statement and its end share a line: scripts are cut at a ";" that ends a line.)
begin
    select raise(abort, 'jl.sj refused: a row''s time must be yyyy-mm-dd hh:mm:ss, from jl_sj_window.max_age_days days before this computer''s clock up to 5 minutes after it'); end;

-- The ends of sessions, written by computers whose labcard.conf says SessionEnd=on: when the
-- person registered left (the desktop session ended, they registered anew from the status bar,
-- or labcard was ended). djid is the registration's own id (jl.djid), sj the end's time (the
-- database's own, or for an end that waited in a computer's offline queue the time it noted,
-- within jl_sj_window's bound), how which way it ended: logoff, reregister or closed. One end
-- per registration: a retry cannot write a second. labcard-admin upgrade adds the statements that
-- name jlend to an earlier database.
create table if not exists jlend (
    id integer primary key autoincrement,
    djid text not null,
    sj text not null default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')),
    how text not null
);
create unique index if not exists jlend_djid on jlend (djid);
create trigger if not exists jlend_sj_in_window before insert on jlend
when new.sj is not strftime('%Y-%m-%d %H:%M:%S', new.sj)
    or new.sj > strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '+5 minutes')
    or new.sj < strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime',
                         -coalesce((select max_age_days from jl_sj_window), 90) || ' days')
begin
    select raise(abort, 'jlend.sj refused: a row''s time must be yyyy-mm-dd hh:mm:ss, from jl_sj_window.max_age_days days before this computer''s clock up to 5 minutes after it'); end;
