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

-- Registration records. The client inserts the eight columns dwid..zdy2 and nothing else. The
-- computer number is at most 10 bytes in the client's code page (GBK): 10 bytes of Chinese_PRC.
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
    sj datetime2(0) not null constraint jl_sj_default default sysdatetime()
);
GO
create index jl_sj on dbo.jl (sj);
GO

-- The rights of the computers' login: read the units, add registration records, nothing else.
if database_principal_id('labcard_client') is null
    create role labcard_client;
GO
grant select on dbo.dw to labcard_client;
GO
grant insert on dbo.jl to labcard_client;
GO

-- The login itself is made by the administrator, with a password of its own:
--   create login labcard_station with password = 'a long random password', check_policy = on;
--   create user labcard_station for login labcard_station;
--   alter role labcard_client add member labcard_station;
-- and its OLE DB connection string goes into labcard.conf (Database=sqlserver).
