-- labcard database for Microsoft SQL Server. Run it in the database that is to hold the tables:
-- labcard-admin init, or sqlcmd -S SERVER,PORT -d DATABASE -i sqlserver.sql.
-- labcard on Linux talks to the server through FreeTDS in the database's code page; create the
-- database with a Chinese collation (for example Chinese_PRC_CI_AS) so that texts keep their
-- characters on the way in.

-- Units. The client only reads them; labcard-admin unit add|set writes them.
create table dbo.dw (
    bzid int not null,
    name nvarchar(400) null,
    bjlist nvarchar(max) null,
    zdy nvarchar(max) null
);
GO
create index dw_bzid on dbo.dw (bzid);
GO

-- Registration records. The client inserts the columns dwid..zdy2 and djid (and sj for a
-- registration that waited in a computer's offline queue, within jl_sj_window's bound below). The
-- computer number is at most 10 bytes in the client's code page (GBK): 10 bytes of Chinese_PRC.
-- djid is the id the client gives each registration (a UUID) and keeps when it tries the same
-- registration again, so a retry after a lost answer cannot write it twice; rows of older clients
-- leave it NULL, which the filtered index lets any number of rows do.
create table dbo.jl (
    id bigint identity(1, 1) not null constraint jl_pk primary key,
    dwid int not null,
    ip varchar(64) not null,
    mac varchar(64) not null,
    class nvarchar(max) not null,
    jsjbh varchar(10) collate Chinese_PRC_CI_AS not null,
    name nvarchar(max) not null,
    zdy1 nvarchar(max) not null,
    zdy2 nvarchar(max) not null,
    sj datetime2(0) not null constraint jl_sj_default default sysdatetime(),
    djid varchar(36) null
);
GO
create index jl_sj on dbo.jl (sj);
GO
create unique index jl_djid on dbo.jl (djid) where djid is not null;
GO

-- The rights of the computers' login: read the units, add registration records, nothing else.
if database_principal_id('labcard_client') is null
    create role labcard_client;
GO
grant select on dbo.dw to labcard_client;
GO
grant insert on dbo.jl to labcard_client;
GO

-- The times a row may bring in sj: from max_age_days days before the server's clock up to 5
-- minutes after it. A registration delivered from a computer's offline queue brings the time the
-- user registered; one from a forged or damaged queue could bring any time (a year 9999 would
-- swell every report). The server's clock is sysdatetime(), as for the default, so the server and
-- the computers need the same time zone. One row; raise the days where computers may stay away
-- from the server longer:
--   update dbo.jl_sj_window set max_age_days = 120;
-- Without the row the bound is 90 days. labcard-admin upgrade adds the statements that name
-- jl_sj_window or jl_sj_in_window to an earlier database, keeping a row already there. The
-- trigger reads the table through its owner (dbo), so the computers' login needs no right on it.
if object_id('dbo.jl_sj_window', 'U') is null
    create table dbo.jl_sj_window (
        id int not null constraint jl_sj_window_pk primary key
            constraint jl_sj_window_one_row check (id = 1),
        max_age_days int not null
            constraint jl_sj_window_days check (max_age_days between 1 and 36500)
    );
GO
if not exists (select 1 from dbo.jl_sj_window)
    insert into dbo.jl_sj_window (id, max_age_days) values (1, 90);
GO
if object_id('dbo.jl_sj_in_window', 'TR') is not null
    drop trigger dbo.jl_sj_in_window;
GO
create trigger dbo.jl_sj_in_window on dbo.jl after insert as
begin
    -- No semicolons end these lines: labcard-admin cuts statements at them.
    set nocount on
    declare @days int
    declare @now datetime2(0)
    declare @refused varchar(19)
    declare @shownNow varchar(19)
    select @days = max_age_days from dbo.jl_sj_window where id = 1
    set @days = coalesce(@days, 90)
    set @now = sysdatetime()
    select top (1) @refused = convert(varchar(19), sj, 120) from inserted
        where sj > dateadd(minute, 5, @now) or sj < dateadd(day, -@days, @now)
    if @refused is not null
    begin
        -- The insert's transaction ends here: no row stays.
        rollback transaction
        set @shownNow = convert(varchar(19), @now, 120)
        raiserror('jl.sj %s refused: a row''s time must lie between %d days before the server''s clock (%s) and 5 minutes after it (the days are jl_sj_window.max_age_days)',
                  16, 1, @refused, @days, @shownNow)
    end
end
GO

-- The ends of sessions, written by computers whose labcard.conf says SessionEnd=on: when the
-- person registered left (the desktop session ended, they registered anew from the status bar,
-- or labcard was ended). djid is the registration's own id (jl.djid), sj the end's time (the
-- server's own, or for an end that waited in a computer's offline queue the time it noted, within
-- jl_sj_window's bound), how which way it ended: logoff, reregister or closed. One end per
-- registration: a retry cannot write a second. The computers' login may only add rows.
-- labcard-admin upgrade adds the statements that name jlend to an earlier database.
if object_id('dbo.jlend', 'U') is null
    create table dbo.jlend (
        id bigint identity(1, 1) not null constraint jlend_pk primary key,
        djid varchar(36) not null,
        sj datetime2(0) not null constraint jlend_sj_default default sysdatetime(),
        how varchar(16) not null
    );
GO
if not exists (select 1 from sys.indexes where name = 'jlend_djid' and object_id = object_id('dbo.jlend'))
    create unique index jlend_djid on dbo.jlend (djid);
GO
grant insert on dbo.jlend to labcard_client;
GO
if object_id('dbo.jlend_sj_in_window', 'TR') is not null
    drop trigger dbo.jlend_sj_in_window;
GO
create trigger dbo.jlend_sj_in_window on dbo.jlend after insert as
begin
    -- No semicolons end these lines: labcard-admin cuts statements at them.
    set nocount on
    declare @days int
    declare @now datetime2(0)
    declare @refused varchar(19)
    declare @shownNow varchar(19)
    select @days = max_age_days from dbo.jl_sj_window where id = 1
    set @days = coalesce(@days, 90)
    set @now = sysdatetime()
    select top (1) @refused = convert(varchar(19), sj, 120) from inserted
        where sj > dateadd(minute, 5, @now) or sj < dateadd(day, -@days, @now)
    if @refused is not null
    begin
        rollback transaction
        set @shownNow = convert(varchar(19), @now, 120)
        raiserror('jlend.sj %s refused: a row''s time must lie between %d days before the server''s clock (%s) and 5 minutes after it (the days are jl_sj_window.max_age_days)',
                  16, 1, @refused, @days, @shownNow)
    end
end
GO

-- The login itself is made by the administrator, with a password of its own:
--   create login labcard_station with password = 'a long random password', check_policy = on;
--   create user labcard_station for login labcard_station;
--   alter role labcard_client add member labcard_station;
-- and its OLE DB connection string goes into labcard.conf (Database=sqlserver).
