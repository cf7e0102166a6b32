<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AdminCommands</name>
    <message>
        <source>unknown option or argument "%1"</source>
        <translation>unknown option or argument "%1"</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 is given twice</translation>
    </message>
    <message>
        <source>"%1" is not a unit id (a whole number)</source>
        <translation>"%1" is not a unit id (a whole number)</translation>
    </message>
    <message>
        <source>%1 "%2" is not a day (yyyy-MM-dd)</source>
        <translation>%1 "%2" is not a day (yyyy-MM-dd)</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>report needs --since</source>
        <translation>report needs --since</translation>
    </message>
    <message>
        <source>--until %1 is before --since %2</source>
        <translation>--until %1 is before --since %2</translation>
    </message>
    <message>
        <source>report needs --html FILE or --csv FILE (or both)</source>
        <translation>report needs --html FILE or --csv FILE (or both)</translation>
    </message>
    <message>
        <source>--html and --csv must name different files</source>
        <translation>--html and --csv must name different files</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>created the tables dw and jl (%1)</source>
        <translation>created the tables dw and jl (%1)</translation>
    </message>
    <message>
        <source>upgrade takes no arguments</source>
        <translation>upgrade takes no arguments</translation>
    </message>
    <message>
        <source>unit %1 needs a unit id</source>
        <translation>unit %1 needs a unit id</translation>
    </message>
    <message>
        <source>unit add needs --name</source>
        <translation>unit add needs --name</translation>
    </message>
    <message>
        <source>added unit %1</source>
        <translation>added unit %1</translation>
    </message>
    <message>
        <source>changed unit %1</source>
        <translation>changed unit %1</translation>
    </message>
    <message>
        <source>--encoding must be utf-8 or gbk</source>
        <translation>--encoding must be utf-8 or gbk</translation>
    </message>
    <message>
        <source>the registrations hold characters that GBK cannot write; export them with --encoding utf-8</source>
        <translation>the registrations hold characters that GBK cannot write; export them with --encoding utf-8</translation>
    </message>
    <message>
        <source>cannot write the export to standard output</source>
        <translation>cannot write the export to standard output</translation>
    </message>
    <message>
        <source>unknown command "%1"</source>
        <translation>unknown command "%1"</translation>
    </message>
    <message>
        <source>nothing to do: the tables are up to date</source>
        <translation>nothing to do: the tables are up to date</translation>
    </message>
    <message>
        <source>check takes no arguments</source>
        <translation>check takes no arguments</translation>
    </message>
    <message>
        <source>--since %1 is after the database's today, %2, where the report ends without --until</source>
        <translation>--since %1 is after the database's today, %2, where the report ends without --until</translation>
    </message>
    <message>
        <source>usage: labcard-admin [--config FILE] COMMAND
</source>
        <translation>usage: labcard-admin [--config FILE] COMMAND
</translation>
    </message>
    <message>
        <source>DATE is yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss], in the database server's local time;
DAY is yyyy-MM-dd, the stored registration times' own days.
</source>
        <translation>DATE is yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss], in the database server's local time;
DAY is yyyy-MM-dd, the stored registration times' own days.
</translation>
    </message>
    <message>
        <source>  check                            whether a computer with these settings can register
</source>
        <translation>  check                            whether a computer with these settings can register
</translation>
    </message>
    <message>
        <source>  machine show | set-unit N | set-computer-no TEXT
</source>
        <translation>  machine show | set-unit N | set-computer-no TEXT
</translation>
    </message>
    <message>
        <source>  queue show | deliver | retry | drop ID
                                   the registrations waiting for the server (as root)
</source>
        <translation>  queue show | deliver | retry | drop ID
                                   the registrations waiting for the server (as root)
</translation>
    </message>
    <message>
        <source>  upgrade                          bring tables of an earlier labcard up to date
</source>
        <translation>  upgrade                          bring tables of an earlier labcard up to date
</translation>
    </message>
    <message>
        <source>  unit set ID [the options of unit add]   change only the values given
</source>
        <translation>  unit set ID [the options of unit add]   change only the values given
</translation>
    </message>
    <message>
        <source>the computers' role labcard_client is missing, and this login may not make roles: the computers cannot register yet. A superuser (or a login with CREATEROLE) runs once on this server:
    create role labcard_client nologin;
then run labcard-admin upgrade here, which gives the role its rights.</source>
        <translation>the computers' role labcard_client is missing, and this login may not make roles: the computers cannot register yet. A superuser (or a login with CREATEROLE) runs once on this server:
    create role labcard_client nologin;
then run labcard-admin upgrade here, which gives the role its rights.</translation>
    </message>
    <message>
        <source>  unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]
           [--link-caption TEXT] [--link-url URL] [--start-page URL]
           (the link caption on the bar is the name unless given)
</source>
        <translation>  unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]
           [--link-caption TEXT] [--link-url URL] [--start-page URL]
           (the link caption on the bar is the name unless given)
</translation>
    </message>
    <message>
        <source>  install apply [OPTIONS] [Key=Value ...] | show | remove
</source>
        <translation>  install apply [OPTIONS] [Key=Value ...] | show | remove
</translation>
    </message>
    <message>
        <source>%1 cannot be copied to %2 before it is emptied</source>
        <translation>%1 cannot be copied to %2 before it is emptied</translation>
    </message>
    <message>
        <source>init takes only --replace [--yes]</source>
        <translation>init takes only --replace [--yes]</translation>
    </message>
    <message>
        <source>: init makes new tables only. labcard-admin upgrade brings tables of an earlier labcard up to date; init --replace drops these with every registration</source>
        <translation>: init makes new tables only. labcard-admin upgrade brings tables of an earlier labcard up to date; init --replace drops these with every registration</translation>
    </message>
    <message>
        <source>: init --replace --yes drops them (an embedded database's file is copied first; back a server's tables up yourself)</source>
        <translation>: init --replace --yes drops them (an embedded database's file is copied first; back a server's tables up yourself)</translation>
    </message>
    <message>
        <source>kept a copy of the old tables in %1</source>
        <translation>kept a copy of the old tables in %1</translation>
    </message>
    <message>
        <source>  init [--replace --yes]           create the tables dw and jl (--replace --yes drops them first)
</source>
        <translation>  init [--replace --yes]           create the tables dw and jl (--replace --yes drops them first)
</translation>
    </message>
    <message>
        <source>see labcard-admin --help for the commands</source>
        <translation>see labcard-admin --help for the commands</translation>
    </message>
    <message>
        <source>The settings are read from %1 unless --config names a file.</source>
        <translation>The settings are read from %1 unless --config names a file.</translation>
    </message>
    <message>
        <source>--classes: an empty class between commas</source>
        <translation>--classes: an empty class between commas</translation>
    </message>
    <message>
        <source>--classes: a class holds a character the class list cannot keep</source>
        <translation>--classes: a class holds a character the class list cannot keep</translation>
    </message>
    <message>
        <source>%1 "%2" is not a date (yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss])</source>
        <translation>%1 "%2" is not a date (yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss])</translation>
    </message>
    <message>
        <source>Type yes to go on:</source>
        <translation>Type yes to go on:</translation>
    </message>
    <message>
        <source>yes</source>
        <comment>the answer typed</comment>
        <translation>yes</translation>
    </message>
    <message>
        <source>nothing was changed (answer yes to go on, or give --yes in advance)</source>
        <translation>nothing was changed (answer yes to go on, or give --yes in advance)</translation>
    </message>
    <message>
        <source>records purge needs --before DAY</source>
        <translation>records purge needs --before DAY</translation>
    </message>
    <message>
        <source>of unit %1 </source>
        <translation>of unit %1 </translation>
    </message>
    <message>
        <source>no registrations %1made before %2: nothing to delete</source>
        <translation>no registrations %1made before %2: nothing to delete</translation>
    </message>
    <message numerus="yes">
        <source>%n registration(s) %1made before %2, from %3 to %4</source>
        <translation>
            <numerusform>%n registration %1made before %2, from %3 to %4</numerusform>
            <numerusform>%n registrations %1made before %2, from %3 to %4</numerusform>
        </translation>
    </message>
    <message>
        <source>a dry run: nothing was deleted</source>
        <translation>a dry run: nothing was deleted</translation>
    </message>
    <message>
        <source>: delete them?</source>
        <translation>: delete them?</translation>
    </message>
    <message numerus="yes">
        <source>deleted %n registration(s) %1made before %2</source>
        <translation>
            <numerusform>deleted %n registration %1made before %2</numerusform>
            <numerusform>deleted %n registrations %1made before %2</numerusform>
        </translation>
    </message>
    <message>
        <source>  records purge --before DAY [--unit ID] [--dry-run] [--yes]
                                   delete the registrations made before DAY
                                   (it shows how many and asks; --yes does not ask)
</source>
        <translation>  records purge --before DAY [--unit ID] [--dry-run] [--yes]
                                   delete the registrations made before DAY
                                   (it shows how many and asks; --yes does not ask)
</translation>
    </message>
    <message>
        <source>time</source>
        <comment>export header</comment>
        <translation>time</translation>
    </message>
    <message>
        <source>unit</source>
        <comment>export header</comment>
        <translation>unit</translation>
    </message>
    <message>
        <source>class</source>
        <comment>export header</comment>
        <translation>class</translation>
    </message>
    <message>
        <source>computer</source>
        <comment>export header</comment>
        <translation>computer</translation>
    </message>
    <message>
        <source>name</source>
        <comment>export header</comment>
        <translation>name</translation>
    </message>
    <message>
        <source>custom field 1</source>
        <comment>export header</comment>
        <translation>custom field 1</translation>
    </message>
    <message>
        <source>custom field 2</source>
        <comment>export header</comment>
        <translation>custom field 2</translation>
    </message>
    <message>
        <source>records at needs a computer number and a time</source>
        <translation>records at needs a computer number and a time</translation>
    </message>
    <message>
        <source>records at needs a time of day: %1T10:00, say</source>
        <translation>records at needs a time of day: %1T10:00, say</translation>
    </message>
    <message>
        <source>no registration names computer %1</source>
        <translation>no registration names computer %1</translation>
    </message>
    <message>
        <source>computer %1 of unit %2</source>
        <translation>computer %1 of unit %2</translation>
    </message>
    <message>
        <source>%1: no registration up to %2</source>
        <translation>%1: no registration up to %2</translation>
    </message>
    <message>
        <source>%1: registered to %2 (%3) at %4; the next registration was at %5</source>
        <translation>%1: registered to %2 (%3) at %4; the next registration was at %5</translation>
    </message>
    <message>
        <source>%1: registered to %2 (%3) at %4; no registration since</source>
        <translation>%1: registered to %2 (%3) at %4; no registration since</translation>
    </message>
    <message>
        <source>  records list [--since DATE] [--until DATE] [--unit ID] [--computer NO]
               [--class TEXT] [--name TEXT]
                                   the registrations, tab-separated; --until's
                                   day or minute counts, --name matches a part
</source>
        <translation>  records list [--since DATE] [--until DATE] [--unit ID] [--computer NO]
               [--class TEXT] [--name TEXT]
                                   the registrations, tab-separated; --until's
                                   day or minute counts, --name matches a part
</translation>
    </message>
    <message>
        <source>  records export [the options of records list] [--output FILE]
                 [--encoding utf-8|gbk] [--raw-headers]
                                   as CSV with the units' captions (UTF-8 with a
                                   byte order mark); --raw-headers for scripts
</source>
        <translation>  records export [the options of records list] [--output FILE]
                 [--encoding utf-8|gbk] [--raw-headers]
                                   as CSV with the units' captions (UTF-8 with a
                                   byte order mark); --raw-headers for scripts
</translation>
    </message>
    <message>
        <source>  records at NO DATE [--unit ID]   who was at computer NO then: its last
                                   registration up to DATE and the next one
</source>
        <translation>  records at NO DATE [--unit ID]   who was at computer NO then: its last
                                   registration up to DATE and the next one
</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>classes</source>
        <translation>classes</translation>
    </message>
    <message>
        <source>custom field 1</source>
        <translation>custom field 1</translation>
    </message>
    <message>
        <source>custom field 2</source>
        <translation>custom field 2</translation>
    </message>
    <message>
        <source>link caption</source>
        <translation>link caption</translation>
    </message>
    <message>
        <source>link</source>
        <translation>link</translation>
    </message>
    <message>
        <source>start page</source>
        <translation>start page</translation>
    </message>
    <message>
        <source>no units; add one with unit add</source>
        <translation>no units; add one with unit add</translation>
    </message>
    <message>
        <source>unit remove needs a unit id</source>
        <translation>unit remove needs a unit id</translation>
    </message>
    <message>
        <source>unit %1 does not exist</source>
        <translation>unit %1 does not exist</translation>
    </message>
    <message numerus="yes">
        <source>unit %1 has %n registration(s), from %2 to %3. Delete them first (records purge --unit %1 --before DAY), or remove only the unit with --keep-registrations</source>
        <translation>
            <numerusform>unit %1 has %n registration, from %2 to %3. Delete them first (records purge --unit %1 --before DAY), or remove only the unit with --keep-registrations</numerusform>
            <numerusform>unit %1 has %n registrations, from %2 to %3. Delete them first (records purge --unit %1 --before DAY), or remove only the unit with --keep-registrations</numerusform>
        </translation>
    </message>
    <message>
        <source>unit %1 (%2)</source>
        <translation>unit %1 (%2)</translation>
    </message>
    <message numerus="yes">
        <source>, keeping its %n registration(s)</source>
        <translation>
            <numerusform>, keeping its %n registration</numerusform>
            <numerusform>, keeping its %n registrations</numerusform>
        </translation>
    </message>
    <message>
        <source>remove %1? The computers enrolled in it show the enrolment panel from their next start.</source>
        <translation>remove %1? The computers enrolled in it show the enrolment panel from their next start.</translation>
    </message>
    <message>
        <source>removed %1</source>
        <translation>removed %1</translation>
    </message>
    <message>
        <source>  unit list [--raw]                the units, their classes as the lock screen
                                   lists them (--raw: as stored, tab-separated)
</source>
        <translation>  unit list [--raw]                the units, their classes as the lock screen
                                   lists them (--raw: as stored, tab-separated)
</translation>
    </message>
    <message>
        <source>  unit remove ID [--keep-registrations] [--yes]
                                   refused while registrations name the unit
</source>
        <translation>  unit remove ID [--keep-registrations] [--yes]
                                   refused while registrations name the unit
</translation>
    </message>
    <message numerus="yes">
        <source>exported %n registration(s) to %1</source>
        <translation>
            <numerusform>exported %n registration to %1</numerusform>
            <numerusform>exported %n registrations to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the report counts %n registration(s)</source>
        <translation>
            <numerusform>the report counts %n registration</numerusform>
            <numerusform>the report counts %n registrations</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the tables dw and jl are there already, with %n registration(s)</source>
        <translation>
            <numerusform>the tables dw and jl are there already, with %n registration</numerusform>
            <numerusform>the tables dw and jl are there already, with %n registrations</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> and %n unit(s)</source>
        <translation>
            <numerusform> and %n unit</numerusform>
            <numerusform> and %n units</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 "%2" is not a number of hours from 1 to %3</source>
        <translation>%1 "%2" is not a number of hours from 1 to %3</translation>
    </message>
    <message>
        <source>  report --since DAY [--until DAY] [--unit ID] [--html FILE] [--csv FILE]
         [--max-session HOURS]
                                   registrations and hours of use per day, hour of the
                                   week, computer and class, and the room's computers in
                                   use, as an HTML page and/or CSV; --until's day counts
                                   (without it, the report ends today); a session
                                   without a recorded end lasts until the next
                                   registration there, at most HOURS (4)
</source>
        <translation>  report --since DAY [--until DAY] [--unit ID] [--html FILE] [--csv FILE]
         [--max-session HOURS]
                                   registrations and hours of use per day, hour of the
                                   week, computer and class, and the room's computers in
                                   use, as an HTML page and/or CSV; --until's day counts
                                   (without it, the report ends today); a session
                                   without a recorded end lasts until the next
                                   registration there, at most HOURS (4)
</translation>
    </message>
    <message numerus="yes">
        <source>%n computer(s) in use at %1</source>
        <translation>
            <numerusform>%n computer in use at %1</numerusform>
            <numerusform>%n computers in use at %1</numerusform>
        </translation>
    </message>
    <message>
        <source>  status [--unit ID] [--at DATE] [--max-session HOURS]
                                   the computers in use now (or at DATE):
                                   computer, unit, class, name and since when,
                                   by the report's rules for sessions
</source>
        <translation>  status [--unit ID] [--at DATE] [--max-session HOURS]
                                   the computers in use now (or at DATE):
                                   computer, unit, class, name and since when,
                                   by the report's rules for sessions
</translation>
    </message>
</context>
<context>
    <name>AdminDatabase</name>
    <message>
        <source>cannot connect to the database: </source>
        <translation>cannot connect to the database: </translation>
    </message>
    <message>
        <source>init knows SQLite, PostgreSQL and SQL Server; this server is none of them</source>
        <translation>init knows SQLite, PostgreSQL and SQL Server; this server is none of them</translation>
    </message>
    <message>
        <source>the schema script for %1 is missing from labcard-admin</source>
        <translation>the schema script for %1 is missing from labcard-admin</translation>
    </message>
    <message>
        <source>upgrade knows SQLite, PostgreSQL and SQL Server; this server is none of them</source>
        <translation>upgrade knows SQLite, PostgreSQL and SQL Server; this server is none of them</translation>
    </message>
    <message>
        <source>unit %1 exists already; change it with unit set</source>
        <translation>unit %1 exists already; change it with unit set</translation>
    </message>
    <message>
        <source>unit %1 does not exist; add it with unit add</source>
        <translation>unit %1 does not exist; add it with unit add</translation>
    </message>
    <message>
        <source>added column jl.djid</source>
        <translation>added column jl.djid</translation>
    </message>
    <message>
        <source>added unique index jl_djid</source>
        <translation>added unique index jl_djid</translation>
    </message>
    <message>
        <source>granted insert on %1 to labcard_client</source>
        <translation>granted insert on %1 to labcard_client</translation>
    </message>
    <message>
        <source>labcard-admin knows the catalogs of SQLite, PostgreSQL and SQL Server; this server is none of them</source>
        <translation>labcard-admin knows the catalogs of SQLite, PostgreSQL and SQL Server; this server is none of them</translation>
    </message>
    <message>
        <source>added trigger jl_sj_in_window: a row's time jl.sj is taken only from %1 days before the server's clock up to 5 minutes after it (the days are jl_sj_window.max_age_days)</source>
        <translation>added trigger jl_sj_in_window: a row's time jl.sj is taken only from %1 days before the server's clock up to 5 minutes after it (the days are jl_sj_window.max_age_days)</translation>
    </message>
    <message>
        <source>the server's date reads as "%1"</source>
        <translation>the server's date reads as "%1"</translation>
    </message>
    <message>
        <source>granted select on dw to labcard_client</source>
        <translation>granted select on dw to labcard_client</translation>
    </message>
    <message>
        <source>granted insert on jlend to labcard_client</source>
        <translation>granted insert on jlend to labcard_client</translation>
    </message>
    <message>
        <source>added table jlend, where computers with SessionEnd=on write when a session ended</source>
        <translation>added table jlend, where computers with SessionEnd=on write when a session ended</translation>
    </message>
    <message>
        <source>the server's time reads as "%1"</source>
        <translation>the server's time reads as "%1"</translation>
    </message>
</context>
<context>
    <name>CheckCommand</name>
    <message>
        <source>run labcard-admin upgrade as the database owner</source>
        <translation>run labcard-admin upgrade as the database owner</translation>
    </message>
    <message>
        <source>table dw is not readable: %1</source>
        <translation>table dw is not readable: %1</translation>
    </message>
    <message>
        <source>the server's reason is above: the computers' login needs the right to read dw (the schema scripts give it to the role labcard_client), and a new database needs labcard-admin init as its owner</source>
        <translation>the server's reason is above: the computers' login needs the right to read dw (the schema scripts give it to the role labcard_client), and a new database needs labcard-admin init as its owner</translation>
    </message>
    <message>
        <source>table dw readable</source>
        <translation>table dw readable</translation>
    </message>
    <message>
        <source>this computer's unit cannot be read: %1</source>
        <translation>this computer's unit cannot be read: %1</translation>
    </message>
    <message>
        <source>labcard stops with the same error on this computer; labcard-admin machine show shows the store</source>
        <translation>labcard stops with the same error on this computer; labcard-admin machine show shows the store</translation>
    </message>
    <message>
        <source>this computer has no unit (dwid) yet: labcard will show the enrolment panel, where the unit's code is typed once</source>
        <translation>this computer has no unit (dwid) yet: labcard will show the enrolment panel, where the unit's code is typed once</translation>
    </message>
    <message>
        <source>or enrol it now, as an administrator: labcard-admin machine set-unit CODE</source>
        <translation>or enrol it now, as an administrator: labcard-admin machine set-unit CODE</translation>
    </message>
    <message>
        <source>unit %1 of this computer is not in table dw: labcard will show the enrolment panel instead of registering</source>
        <translation>unit %1 of this computer is not in table dw: labcard will show the enrolment panel instead of registering</translation>
    </message>
    <message>
        <source>add the unit (labcard-admin unit add %1 --name NAME) or enrol this computer in a unit that exists (labcard-admin machine set-unit CODE)</source>
        <translation>add the unit (labcard-admin unit add %1 --name NAME) or enrol this computer in a unit that exists (labcard-admin machine set-unit CODE)</translation>
    </message>
    <message>
        <source>unit %1 has %2 rows in table dw; labcard takes the first the server returns</source>
        <translation>unit %1 has %2 rows in table dw; labcard takes the first the server returns</translation>
    </message>
    <message>
        <source>keep one row per unit</source>
        <translation>keep one row per unit</translation>
    </message>
    <message>
        <source>unit %1 of this computer is in dw: %2</source>
        <translation>unit %1 of this computer is in dw: %2</translation>
    </message>
    <message>
        <source>the version of table jl cannot be told: %1</source>
        <translation>the version of table jl cannot be told: %1</translation>
    </message>
    <message>
        <source>table jl has no registration id column djid (the tables of an earlier labcard): registrations still work, but a retry after a lost answer may write a registration twice</source>
        <translation>table jl has no registration id column djid (the tables of an earlier labcard): registrations still work, but a retry after a lost answer may write a registration twice</translation>
    </message>
    <message>
        <source>table jl has the registration id djid but not its unique index jl_djid: a retry after a lost answer may write a registration twice</source>
        <translation>table jl has the registration id djid but not its unique index jl_djid: a retry after a lost answer may write a registration twice</translation>
    </message>
    <message>
        <source>the index jl_djid is not unique: a retry after a lost answer may write a registration twice</source>
        <translation>the index jl_djid is not unique: a retry after a lost answer may write a registration twice</translation>
    </message>
    <message>
        <source>as the database owner, drop the index jl_djid and run labcard-admin upgrade</source>
        <translation>as the database owner, drop the index jl_djid and run labcard-admin upgrade</translation>
    </message>
    <message>
        <source>table jl has the registration id djid and its unique index jl_djid</source>
        <translation>table jl has the registration id djid and its unique index jl_djid</translation>
    </message>
    <message>
        <source> (the login's rights could not be read either: %1)</source>
        <translation> (the login's rights could not be read either: %1)</translation>
    </message>
    <message>
        <source>registrations from the offline queue cannot be written: this login has no insert right on %1</source>
        <translation>registrations from the offline queue cannot be written: this login has no insert right on %1</translation>
    </message>
    <message>
        <source>a registration cannot be written: this login has no insert right on %1</source>
        <translation>a registration cannot be written: this login has no insert right on %1</translation>
    </message>
    <message>
        <source>as the database owner, grant the computers' login (or its role labcard_client) insert on these columns of jl; labcard-admin upgrade gives labcard_client djid and sj</source>
        <translation>as the database owner, grant the computers' login (or its role labcard_client) insert on these columns of jl; labcard-admin upgrade gives labcard_client djid and sj</translation>
    </message>
    <message>
        <source>registrations from the offline queue cannot be written to jl: %1</source>
        <translation>registrations from the offline queue cannot be written to jl: %1</translation>
    </message>
    <message>
        <source>a registration cannot be written to jl: %1</source>
        <translation>a registration cannot be written to jl: %1</translation>
    </message>
    <message>
        <source>every user who registers needs write access to the database file and its folder</source>
        <translation>every user who registers needs write access to the database file and its folder</translation>
    </message>
    <message>
        <source>the server refuses the row the computers write, for the reason above; mend the table or the login's rights as the database owner</source>
        <translation>the server refuses the row the computers write, for the reason above; mend the table or the login's rights as the database owner</translation>
    </message>
    <message>
        <source>registrations from the offline queue can be written to jl with their time sj (tried, then rolled back)</source>
        <translation>registrations from the offline queue can be written to jl with their time sj (tried, then rolled back)</translation>
    </message>
    <message>
        <source>a registration can be written to jl (tried in a transaction that was rolled back: no row stays)</source>
        <translation>a registration can be written to jl (tried in a transaction that was rolled back: no row stays)</translation>
    </message>
    <message>
        <source>the database file and its folder are writable for this user; every user who registers needs that</source>
        <translation>the database file and its folder are writable for this user; every user who registers needs that</translation>
    </message>
    <message>
        <source>the database file %1 or its folder is not writable for this user, who therefore cannot register</source>
        <translation>the database file %1 or its folder is not writable for this user, who therefore cannot register</translation>
    </message>
    <message>
        <source>check SqlitePath in the settings; labcard-admin init makes the database file</source>
        <translation>check SqlitePath in the settings; labcard-admin init makes the database file</translation>
    </message>
    <message>
        <source>the server was not reached or refused the login: check the server's address and port in the settings, that it runs and this computer may reach it, and the login's name and password</source>
        <translation>the server was not reached or refused the login: check the server's address and port in the settings, that it runs and this computer may reach it, and the login's name and password</translation>
    </message>
    <message>
        <source>database file opened: %1</source>
        <translation>database file opened: %1</translation>
    </message>
    <message>
        <source>server reached</source>
        <translation>server reached</translation>
    </message>
    <message>
        <source>login accepted</source>
        <translation>login accepted</translation>
    </message>
    <message>
        <source>the server did not answer in time, or the link to it broke: %1</source>
        <translation>the server did not answer in time, or the link to it broke: %1</translation>
    </message>
    <message>
        <source>labcard meets the same on this computer: look at the server's load and locks, the network, and the ConnectTimeout and CommandTimeout settings</source>
        <translation>labcard meets the same on this computer: look at the server's load and locks, the network, and the ConnectTimeout and CommandTimeout settings</translation>
    </message>
    <message>
        <source>offline queue: %1 waiting, %2 refused (%3)</source>
        <translation>offline queue: %1 waiting, %2 refused (%3)</translation>
    </message>
    <message>
        <source>the server refused those rows: see them with labcard-admin queue show, then queue retry once the cause is mended, or queue drop ID</source>
        <translation>the server refused those rows: see them with labcard-admin queue show, then queue retry once the cause is mended, or queue drop ID</translation>
    </message>
    <message>
        <source>offline queue: %1</source>
        <translation>offline queue: %1</translation>
    </message>
    <message>
        <source>mend the settings file: labcard stops with the same error on this computer</source>
        <translation>mend the settings file: labcard stops with the same error on this computer</translation>
    </message>
    <message>
        <source>settings read: %1</source>
        <translation>settings read: %1</translation>
    </message>
    <message>
        <source>offline queue: the drop helper %1 is missing or not set up</source>
        <translation>offline queue: the drop helper %1 is missing or not set up</translation>
    </message>
    <message>
        <source>labcard cannot keep a registration without it: reinstall the package (README, standalone mode)</source>
        <translation>labcard cannot keep a registration without it: reinstall the package (README, standalone mode)</translation>
    </message>
    <message>
        <source>offline queue: nothing queued yet (%1)</source>
        <translation>offline queue: nothing queued yet (%1)</translation>
    </message>
    <message>
        <source>the system queue can be read only as root (or as an administrator on Windows)</source>
        <translation>the system queue can be read only as root (or as an administrator on Windows)</translation>
    </message>
    <message>
        <source>this user may not write the database file %1: labcard hands the registrations to the system's delivery part</source>
        <translation>this user may not write the database file %1: labcard hands the registrations to the system's delivery part</translation>
    </message>
    <message>
        <source>this computer has no unit (dwid) yet</source>
        <translation>this computer has no unit (dwid) yet</translation>
    </message>
    <message>
        <source>as root: labcard-admin machine set-unit UNIT-ID</source>
        <translation>as root: labcard-admin machine set-unit UNIT-ID</translation>
    </message>
    <message>
        <source>the delivery part keeps the profile of unit %1 (%2)</source>
        <translation>the delivery part keeps the profile of unit %1 (%2)</translation>
    </message>
    <message>
        <source>the delivery part keeps no profile of unit %1 yet</source>
        <translation>the delivery part keeps no profile of unit %1 yet</translation>
    </message>
    <message>
        <source>as root: labcard-admin queue deliver (the system runs it every few minutes and whenever a user asks)</source>
        <translation>as root: labcard-admin queue deliver (the system runs it every few minutes and whenever a user asks)</translation>
    </message>
    <message>
        <source>SessionEnd=on, but the end of a session cannot be written to jlend: %1</source>
        <translation>SessionEnd=on, but the end of a session cannot be written to jlend: %1</translation>
    </message>
    <message>
        <source>as the database owner, run labcard-admin upgrade, which adds jlend and gives labcard_client its right; or set SessionEnd=off</source>
        <translation>as the database owner, run labcard-admin upgrade, which adds jlend and gives labcard_client its right; or set SessionEnd=off</translation>
    </message>
    <message>
        <source>the end of a session can be written to jlend (tried, then rolled back)</source>
        <translation>the end of a session can be written to jlend (tried, then rolled back)</translation>
    </message>
</context>
<context>
    <name>CustomFields</name>
    <message>
        <source>%1 must not hold the marker %2</source>
        <translation>%1 must not hold the marker %2</translation>
    </message>
</context>
<context>
    <name>DatabaseThread</name>
    <message>
        <source>the connection was given up after a time-out</source>
        <translation>the connection was given up after a time-out</translation>
    </message>
    <message>
        <source>the database did not answer within %1 ms</source>
        <translation>the database did not answer within %1 ms</translation>
    </message>
</context>
<context>
    <name>DesktopBrowser</name>
    <message>
        <source>No default web browser is set on this computer (xdg-settings get default-web-browser names none)</source>
        <translation>No default web browser is set on this computer (xdg-settings get default-web-browser names none)</translation>
    </message>
    <message>
        <source>The default web browser could not be looked up with xdg-settings: %1</source>
        <translation>The default web browser could not be looked up with xdg-settings: %1</translation>
    </message>
    <message>
        <source>The default web browser "%1" has no desktop entry in the applications folders</source>
        <translation>The default web browser "%1" has no desktop entry in the applications folders</translation>
    </message>
    <message>
        <source>The desktop entry "%1" of the default web browser names no program to start</source>
        <translation>The desktop entry "%1" of the default web browser names no program to start</translation>
    </message>
    <message>
        <source>it did not answer in time</source>
        <translation>it did not answer in time</translation>
    </message>
    <message>
        <source>it crashed</source>
        <translation>it crashed</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>上机登记卡</source>
        <translation>Computer Use Card</translation>
    </message>
    <message>
        <source>上机记录平台提示</source>
        <translation>Computer Use Platform</translation>
    </message>
    <message>
        <source>无法连结远程服务器!请稍后重试。</source>
        <translation>Cannot connect to the remote server! Please try again later.</translation>
    </message>
</context>
<context>
    <name>HostIdentity</name>
    <message>
        <source>No IPv4 address found for host "%1"</source>
        <translation>No IPv4 address found for host "%1"</translation>
    </message>
</context>
<context>
    <name>IdFile</name>
    <message>
        <source>Cannot open file "%1". %2</source>
        <translation>Cannot open file "%1". %2</translation>
    </message>
</context>
<context>
    <name>InstallCommand</name>
    <message>
        <source>usage: labcard-admin install apply [--settings-file FILE] [--replace-settings 0|1]
           [--unit N] [--key-group GROUP] [Key=Value ...]
       labcard-admin install show
       labcard-admin install remove
</source>
        <translation>usage: labcard-admin install apply [--settings-file FILE] [--replace-settings 0|1]
           [--unit N] [--key-group GROUP] [Key=Value ...]
       labcard-admin install show
       labcard-admin install remove
</translation>
    </message>
    <message>
        <source>word %1 is neither --option value nor Key=Value</source>
        <translation>word %1 is neither --option value nor Key=Value</translation>
    </message>
    <message>
        <source>word %1 holds a line break</source>
        <translation>word %1 holds a line break</translation>
    </message>
    <message>
        <source>give either a settings file or settings, not both</source>
        <translation>give either a settings file or settings, not both</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced</source>
        <translation>%1 cannot be replaced</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>kept %1</source>
        <translation>kept %1</translation>
    </message>
    <message>
        <source>no settings given: %1 not written (labcard.conf.sample shows what it holds)</source>
        <translation>no settings given: %1 not written (labcard.conf.sample shows what it holds)</translation>
    </message>
    <message>
        <source>unit %1 enrolled</source>
        <translation>unit %1 enrolled</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>wrote %1</translation>
    </message>
    <message>
        <source>the rights of %1 cannot be set</source>
        <translation>the rights of %1 cannot be set</translation>
    </message>
    <message>
        <source>(unreadable)</source>
        <translation>(unreadable)</translation>
    </message>
    <message>
        <source>no group or account named "%1": %2</source>
        <translation>no group or account named "%1": %2</translation>
    </message>
    <message>
        <source>schtasks ended with exit code %1</source>
        <translation>schtasks ended with exit code %1</translation>
    </message>
    <message>
        <source>%1 cannot be created</source>
        <translation>%1 cannot be created</translation>
    </message>
    <message>
        <source>prepared %1 and its drop folder</source>
        <translation>prepared %1 and its drop folder</translation>
    </message>
    <message>
        <source>no temporary folder for the task files: %1</source>
        <translation>no temporary folder for the task files: %1</translation>
    </message>
    <message>
        <source>the task %1 cannot be created: %2</source>
        <translation>the task %1 cannot be created: %2</translation>
    </message>
    <message>
        <source>task %1 created</source>
        <translation>task %1 created</translation>
    </message>
    <message>
        <source>task %1 removed</source>
        <translation>task %1 removed</translation>
    </message>
    <message>
        <source>task %1 not removed: %2</source>
        <translation>task %1 not removed: %2</translation>
    </message>
    <message>
        <source>%1 may write HKEY_LOCAL_MACHINE\SOFTWARE\quorin (32-bit view)</source>
        <translation>%1 may write HKEY_LOCAL_MACHINE\SOFTWARE\quorin (32-bit view)</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>this step of the installation is for Windows only</source>
        <translation>this step of the installation is for Windows only</translation>
    </message>
    <message>
        <source>the offline folder is prepared by the package on this system</source>
        <translation>the offline folder is prepared by the package on this system</translation>
    </message>
    <message>
        <source>OfflineQueue is not on and the database is a server: no delivery tasks</source>
        <translation>OfflineQueue is not on and the database is a server: no delivery tasks</translation>
    </message>
</context>
<context>
    <name>InstallationSettings</name>
    <message>
        <source>%1: the installation settings file is missing</source>
        <translation>%1: the installation settings file is missing</translation>
    </message>
    <message>
        <source>%1: the installation settings file cannot be read: %2</source>
        <translation>%1: the installation settings file cannot be read: %2</translation>
    </message>
    <message>
        <source>%1: the installation settings file is not UTF-8 text</source>
        <translation>%1: the installation settings file is not UTF-8 text</translation>
    </message>
    <message>
        <source>expected Key=Value</source>
        <translation>expected Key=Value</translation>
    </message>
    <message>
        <source>unknown key (known keys: %1)</source>
        <translation>unknown key (known keys: %1)</translation>
    </message>
    <message>
        <source>%1 is given twice (first on line %2)</source>
        <translation>%1 is given twice (first on line %2)</translation>
    </message>
    <message>
        <source>%1 applies to Database=%2 only</source>
        <translation>%1 applies to Database=%2 only</translation>
    </message>
    <message>
        <source>%1: %2 is missing (Database=%3 needs it)</source>
        <translation>%1: %2 is missing (Database=%3 needs it)</translation>
    </message>
    <message>
        <source>%1 is empty</source>
        <translation>%1 is empty</translation>
    </message>
    <message>
        <source>sqlserver or odbc</source>
        <translation>sqlserver or odbc</translation>
    </message>
    <message>
        <source>%1 must be a whole number of seconds from 1 to 3600</source>
        <translation>%1 must be a whole number of seconds from 1 to 3600</translation>
    </message>
    <message>
        <source>Database must be sqlite, sqlserver or odbc</source>
        <translation>Database must be sqlite, sqlserver or odbc</translation>
    </message>
    <message>
        <source>Language must be zh or en</source>
        <translation>Language must be zh or en</translation>
    </message>
    <message>
        <source>OfflineQueue must be on or off</source>
        <translation>OfflineQueue must be on or off</translation>
    </message>
    <message>
        <source>CoverAllScreens must be on or off</source>
        <translation>CoverAllScreens must be on or off</translation>
    </message>
    <message>
        <source>SessionEnd must be on or off</source>
        <translation>SessionEnd must be on or off</translation>
    </message>
</context>
<context>
    <name>KeptProfile</name>
    <message>
        <source>kept unit profile %1: %2</source>
        <translation>kept unit profile %1: %2</translation>
    </message>
    <message>
        <source>not a plain file</source>
        <translation>not a plain file</translation>
    </message>
    <message>
        <source>others than the delivery part may write it</source>
        <translation>others than the delivery part may write it</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>too large</translation>
    </message>
    <message>
        <source>not a kept profile</source>
        <translation>not a kept profile</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>Qt's translations %1 are missing: Qt's own texts, such as the buttons of a message box, stay in English</source>
        <translation>Qt's translations %1 are missing: Qt's own texts, such as the buttons of a message box, stay in English</translation>
    </message>
</context>
<context>
    <name>LockScreenNotices</name>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>正在连接服务器…</source>
        <translation>Connecting to the server…</translation>
    </message>
    <message>
        <source>服务器暂时无法连接：登记先保存在本机，恢复后自动上传。</source>
        <translation>The server cannot be reached: registrations are kept on this computer and sent once it is back.</translation>
    </message>
</context>
<context>
    <name>MachineCommands</name>
    <message>
        <source>(not set)</source>
        <translation>(not set)</translation>
    </message>
    <message>
        <source>(unreadable)</source>
        <translation>(unreadable)</translation>
    </message>
    <message>
        <source>cannot open the machine settings (%1) for writing; an administrator's rights are needed</source>
        <translation>cannot open the machine settings (%1) for writing; an administrator's rights are needed</translation>
    </message>
    <message>
        <source>cannot open the machine settings (%1) for writing: %2</source>
        <translation>cannot open the machine settings (%1) for writing: %2</translation>
    </message>
    <message>
        <source>the unit must be a whole number from -2147483648 to 2147483647, not "%1"</source>
        <translation>the unit must be a whole number from -2147483648 to 2147483647, not "%1"</translation>
    </message>
    <message>
        <source>warning: unit %1 is not in the database's table dw (labcard-admin unit list shows the units): the lock screen shows the enrolment panel until it is</source>
        <translation>warning: unit %1 is not in the database's table dw (labcard-admin unit list shows the units): the lock screen shows the enrolment panel until it is</translation>
    </message>
    <message>
        <source>the database knows it: %1</source>
        <translation>the database knows it: %1</translation>
    </message>
    <message>
        <source>not checked against the database: %1</source>
        <translation>not checked against the database: %1</translation>
    </message>
    <message>
        <source>this computer's unit is now %1</source>
        <translation>this computer's unit is now %1</translation>
    </message>
    <message>
        <source>the computer number "%1" takes %2 bytes of the Chinese code page; the lock screen takes at most %3</source>
        <translation>the computer number "%1" takes %2 bytes of the Chinese code page; the lock screen takes at most %3</translation>
    </message>
    <message>
        <source>this computer's number is now "%1"</source>
        <translation>this computer's number is now "%1"</translation>
    </message>
    <message>
        <source>machine takes show, set-unit N or set-computer-no TEXT</source>
        <translation>machine takes show, set-unit N or set-computer-no TEXT</translation>
    </message>
</context>
<context>
    <name>MachineStoreFile</name>
    <message>
        <source>Failed to get data for '%1'</source>
        <translation>Failed to get data for '%1'</translation>
    </message>
    <message>
        <source>Invalid data type for '%1'</source>
        <translation>Invalid data type for '%1'</translation>
    </message>
    <message>
        <source>Failed to set data for '%1'</source>
        <translation>Failed to set data for '%1'</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1: not a regular file</translation>
    </message>
    <message>
        <source>%1: another writer has held the lock for more than %2 seconds</source>
        <translation>%1: another writer has held the lock for more than %2 seconds</translation>
    </message>
    <message>
        <source>%1: missing, or not the file of the store's owner; a write by root (for example labcard-admin machine set-computer-no) makes it afresh</source>
        <translation>%1: missing, or not the file of the store's owner; a write by root (for example labcard-admin machine set-computer-no) makes it afresh</translation>
    </message>
</context>
<context>
    <name>MachineStoreFileFormat</name>
    <message>
        <source>Machine settings store "%1", line %2: %3</source>
        <translation>Machine settings store "%1", line %2: %3</translation>
    </message>
    <message>
        <source>binary data (a zero character)</source>
        <translation>binary data (a zero character)</translation>
    </message>
    <message>
        <source>binary data (control character %1)</source>
        <translation>binary data (control character %1)</translation>
    </message>
    <message>
        <source>broken UTF-16 text</source>
        <translation>broken UTF-16 text</translation>
    </message>
    <message>
        <source>UTF-16 text cut in the middle</source>
        <translation>UTF-16 text cut in the middle</translation>
    </message>
    <message>
        <source>binary data (a zero byte)</source>
        <translation>binary data (a zero byte)</translation>
    </message>
    <message>
        <source>not UTF-8 text</source>
        <translation>not UTF-8 text</translation>
    </message>
    <message>
        <source>broken escape "\" at the end of the line</source>
        <translation>broken escape "\" at the end of the line</translation>
    </message>
    <message>
        <source>broken escape "\%1" (only \\ and \" are allowed)</source>
        <translation>broken escape "\%1" (only \\ and \" are allowed)</translation>
    </message>
    <message>
        <source>missing closing quote</source>
        <translation>missing closing quote</translation>
    </message>
    <message>
        <source>a key line must end with "]"</source>
        <translation>a key line must end with "]"</translation>
    </message>
    <message>
        <source>removing a key ("[-") is not supported in this file</source>
        <translation>removing a key ("[-") is not supported in this file</translation>
    </message>
    <message>
        <source>unknown root key "%1"</source>
        <translation>unknown root key "%1"</translation>
    </message>
    <message>
        <source>empty part in the key name</source>
        <translation>empty part in the key name</translation>
    </message>
    <message>
        <source>Machine settings store: the %1 "%2" cannot be kept in the store file; nothing was written</source>
        <translation>Machine settings store: the %1 "%2" cannot be kept in the store file; nothing was written</translation>
    </message>
    <message>
        <source>key name</source>
        <translation>key name</translation>
    </message>
    <message>
        <source>value name</source>
        <translation>value name</translation>
    </message>
    <message>
        <source>Machine settings store "%1" is too large (more than %2 bytes); it cannot be a settings file</source>
        <translation>Machine settings store "%1" is too large (more than %2 bytes); it cannot be a settings file</translation>
    </message>
    <message>
        <source>the file must begin with the line "%1"</source>
        <translation>the file must begin with the line "%1"</translation>
    </message>
    <message>
        <source>a value before the first key line</source>
        <translation>a value before the first key line</translation>
    </message>
    <message>
        <source>a value line must begin with a quoted name or @</source>
        <translation>a value line must begin with a quoted name or @</translation>
    </message>
    <message>
        <source>missing "=" after the value name</source>
        <translation>missing "=" after the value name</translation>
    </message>
    <message>
        <source>unexpected text after the closing quote</source>
        <translation>unexpected text after the closing quote</translation>
    </message>
    <message>
        <source>a dword needs 1 to 8 hexadecimal digits, not "%1"</source>
        <translation>a dword needs 1 to 8 hexadecimal digits, not "%1"</translation>
    </message>
    <message>
        <source>missing ":" after "%1"</source>
        <translation>missing ":" after "%1"</translation>
    </message>
    <message>
        <source>unknown value type "%1"</source>
        <translation>unknown value type "%1"</translation>
    </message>
    <message>
        <source>the value ends with "\" but no line continues it</source>
        <translation>the value ends with "\" but no line continues it</translation>
    </message>
    <message>
        <source>removing a value ("=-") is not supported in this file</source>
        <translation>removing a value ("=-") is not supported in this file</translation>
    </message>
    <message>
        <source>value "%1" appears twice in [%2]</source>
        <translation>value "%1" appears twice in [%2]</translation>
    </message>
    <message>
        <source>the file is empty; it must begin with the line "%1"</source>
        <translation>the file is empty; it must begin with the line "%1"</translation>
    </message>
    <message>
        <source>"%1" is not a hexadecimal byte</source>
        <translation>"%1" is not a hexadecimal byte</translation>
    </message>
</context>
<context>
    <name>OdbcConnectionString</name>
    <message>
        <source>part %1 of the connection string %2</source>
        <translation>part %1 of the connection string %2</translation>
    </message>
    <message>
        <source>the connection string holds a key that labcard does not know (known keys: %1)</source>
        <translation>the connection string holds a key that labcard does not know (known keys: %1)</translation>
    </message>
    <message>
        <source>the connection string gives %1 twice</source>
        <translation>the connection string gives %1 twice</translation>
    </message>
    <message>
        <source>%1 must be True or False</source>
        <translation>%1 must be True or False</translation>
    </message>
    <message>
        <source>Provider names no SQL Server provider (SQLOLEDB.1 is one)</source>
        <translation>Provider names no SQL Server provider (SQLOLEDB.1 is one)</translation>
    </message>
    <message>
        <source>Network Address names no host</source>
        <translation>Network Address names no host</translation>
    </message>
    <message>
        <source>Use Procedure for Prepare must be 0, 1 or 2</source>
        <translation>Use Procedure for Prepare must be 0, 1 or 2</translation>
    </message>
    <message>
        <source>Packet Size must be a number from 512 to 32767</source>
        <translation>Packet Size must be a number from 512 to 32767</translation>
    </message>
    <message>
        <source>has no "=" between key and value</source>
        <translation>has no "=" between key and value</translation>
    </message>
    <message>
        <source>has no key before "="</source>
        <translation>has no key before "="</translation>
    </message>
    <message>
        <source>has a quoted value without its closing quote</source>
        <translation>has a quoted value without its closing quote</translation>
    </message>
    <message>
        <source>goes on after its quoted value</source>
        <translation>goes on after its quoted value</translation>
    </message>
    <message>
        <source>has a braced value without its closing brace</source>
        <translation>has a braced value without its closing brace</translation>
    </message>
    <message>
        <source>goes on after its braced value</source>
        <translation>goes on after its braced value</translation>
    </message>
    <message>
        <source>%1 holds "};", which the FreeTDS driver cannot take</source>
        <translation>%1 holds "};", which the FreeTDS driver cannot take</translation>
    </message>
    <message>
        <source>%1 must be True or False (or Optional, Mandatory, Strict)</source>
        <translation>%1 must be True or False (or Optional, Mandatory, Strict)</translation>
    </message>
    <message>
        <source>%1 must be SSPI, True or False</source>
        <translation>%1 must be SSPI, True or False</translation>
    </message>
    <message>
        <source>Application Intent must be ReadWrite: labcard writes registrations, which a read-only connection cannot</source>
        <translation>Application Intent must be ReadWrite: labcard writes registrations, which a read-only connection cannot</translation>
    </message>
    <message>
        <source>%1 cannot be passed on: the ODBC driver "%2" has no such setting (remove %1, or name another driver in OdbcDriver)</source>
        <translation>%1 cannot be passed on: the ODBC driver "%2" has no such setting (remove %1, or name another driver in OdbcDriver)</translation>
    </message>
    <message>
        <source>Integrated Security (Windows authentication) through the FreeTDS driver needs Kerberos, which labcard does not set up: give User ID and Password instead (a SQL Server login, or DOMAIN\user for a Windows account)</source>
        <translation>Integrated Security (Windows authentication) through the FreeTDS driver needs Kerberos, which labcard does not set up: give User ID and Password instead (a SQL Server login, or DOMAIN\user for a Windows account)</translation>
    </message>
    <message>
        <source>Use Encryption for Data=Strict needs ODBC Driver 18 for SQL Server; the ODBC driver "%1" cannot encrypt that way</source>
        <translation>Use Encryption for Data=Strict needs ODBC Driver 18 for SQL Server; the ODBC driver "%1" cannot encrypt that way</translation>
    </message>
    <message>
        <source>Trust Server Certificate=False cannot be honoured: the FreeTDS driver does not check the server's certificate for labcard (leave the key out to encrypt unchecked, or use ODBC Driver 18 for SQL Server)</source>
        <translation>Trust Server Certificate=False cannot be honoured: the FreeTDS driver does not check the server's certificate for labcard (leave the key out to encrypt unchecked, or use ODBC Driver 18 for SQL Server)</translation>
    </message>
    <message>
        <source>the port of Network Address must be a number from 1 to 65535</source>
        <translation>the port of Network Address must be a number from 1 to 65535</translation>
    </message>
    <message>
        <source>the connection string names no server (Data Source or Network Address)</source>
        <translation>the connection string names no server (Data Source or Network Address)</translation>
    </message>
</context>
<context>
    <name>OfflineDropBox</name>
    <message>
        <source>the registration cannot be kept: %1</source>
        <translation>the registration cannot be kept: %1</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 cannot be read</translation>
    </message>
    <message>
        <source>%1 does not hold a count</source>
        <translation>%1 does not hold a count</translation>
    </message>
    <message>
        <source>the offline queue: %1</source>
        <translation>the offline queue: %1</translation>
    </message>
    <message>
        <source>%1 cannot be started: %2</source>
        <translation>%1 cannot be started: %2</translation>
    </message>
    <message>
        <source>%1 did not finish within %2 seconds</source>
        <translation>%1 did not finish within %2 seconds</translation>
    </message>
    <message>
        <source>%1 ended abnormally</source>
        <translation>%1 ended abnormally</translation>
    </message>
    <message>
        <source>%1 failed (exit %2)</source>
        <translation>%1 failed (exit %2)</translation>
    </message>
    <message>
        <source>%1 gave no count</source>
        <translation>%1 gave no count</translation>
    </message>
    <message>
        <source>the offline queue: %1: %2</source>
        <translation>the offline queue: %1: %2</translation>
    </message>
    <message>
        <source>cannot be renamed</source>
        <translation>cannot be renamed</translation>
    </message>
    <message>
        <source>the event log cannot be written</source>
        <translation>the event log cannot be written</translation>
    </message>
</context>
<context>
    <name>OfflinePickup</name>
    <message>
        <source>not a plain file</source>
        <translation>not a plain file</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>too large</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>cannot be read</translation>
    </message>
</context>
<context>
    <name>OfflineRegistration</name>
    <message>
        <source>registration not handed over: %1</source>
        <translation>registration not handed over: %1</translation>
    </message>
</context>
<context>
    <name>OfflineStore</name>
    <message>
        <source>the file does not exist</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>offline store %1: %2</source>
        <translation>offline store %1: %2</translation>
    </message>
</context>
<context>
    <name>OfflineSystemRound</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>QueueCommands</name>
    <message>
        <source>refused</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>%1 waiting, %2 refused (%3)</source>
        <translation>%1 waiting, %2 refused (%3)</translation>
    </message>
    <message>
        <source>no queued registration has the id "%1"</source>
        <translation>no queued registration has the id "%1"</translation>
    </message>
    <message>
        <source>dropped %1</source>
        <translation>dropped %1</translation>
    </message>
    <message>
        <source>%1 picked up, %2 not registrations</source>
        <translation>%1 picked up, %2 not registrations</translation>
    </message>
    <message>
        <source>%1 left in the drop folder: their user's share of the queue is full</source>
        <translation>%1 left in the drop folder: their user's share of the queue is full</translation>
    </message>
    <message>
        <source>%1 delivered, %2 refused, %3 still waiting</source>
        <translation>%1 delivered, %2 refused, %3 still waiting</translation>
    </message>
    <message>
        <source>%1 refused rows put back in line</source>
        <translation>%1 refused rows put back in line</translation>
    </message>
    <message>
        <source>standalone mode is off and nothing waits</source>
        <translation>standalone mode is off and nothing waits</translation>
    </message>
    <message numerus="yes">
        <source>the database server cannot be reached; %n registration(s) wait</source>
        <translation>
            <numerusform>the database server cannot be reached; %n registration wait</numerusform>
            <numerusform>the database server cannot be reached; %n registrations wait</numerusform>
        </translation>
    </message>
    <message>
        <source>queue takes show, deliver, retry or drop ID</source>
        <translation>queue takes show, deliver, retry or drop ID</translation>
    </message>
    <message>
        <source>nothing queued (no queue file %1)</source>
        <translation>nothing queued (no queue file %1)</translation>
    </message>
</context>
<context>
    <name>RecordDatabase</name>
    <message>
        <source>the result has no column %1</source>
        <translation>the result has no column %1</translation>
    </message>
    <message>
        <source>no database connection is open</source>
        <translation>no database connection is open</translation>
    </message>
    <message>
        <source>table jl has no column djid (made by an earlier labcard): registrations are written without their id, so a try repeated after a lost answer may write a second row; run labcard-admin upgrade as the database's owner</source>
        <translation>table jl has no column djid (made by an earlier labcard): registrations are written without their id, so a try repeated after a lost answer may write a second row; run labcard-admin upgrade as the database's owner</translation>
    </message>
    <message>
        <source>the database cannot be reached: %1</source>
        <translation>the database cannot be reached: %1</translation>
    </message>
    <message>
        <source>a registration kept on this computer was written with the time of its delivery, as the server refused its own (%1)</source>
        <translation>a registration kept on this computer was written with the time of its delivery, as the server refused its own (%1)</translation>
    </message>
    <message>
        <source>the database did not answer within the action's time</source>
        <translation>the database did not answer within the action's time</translation>
    </message>
</context>
<context>
    <name>RegistrationSubmission</name>
    <message>
        <source>请填写上级人姓名！！</source>
        <translation>Please enter your name!!</translation>
    </message>
    <message>
        <source>机号长度超限，请缩短文字长度！</source>
        <translation>The computer number is too long, please shorten it!</translation>
    </message>
    <message>
        <source>computer number not remembered: %1</source>
        <translation>computer number not remembered: %1</translation>
    </message>
    <message>
        <source>registration not confirmed: %1</source>
        <translation>registration not confirmed: %1</translation>
    </message>
    <message>
        <source>registration not written in time: %1</source>
        <translation>registration not written in time: %1</translation>
    </message>
    <message>
        <source>labcard ends: the registration could not be completed: %1</source>
        <translation>labcard ends: the registration could not be completed: %1</translation>
    </message>
</context>
<context>
    <name>SessionEnd</name>
    <message>
        <source>this user hands registrations to the system's delivery part, which takes no session ends</source>
        <translation>this user hands registrations to the system's delivery part, which takes no session ends</translation>
    </message>
    <message>
        <source>the end of session %1 (%2) was not recorded: %3</source>
        <translation>the end of session %1 (%2) was not recorded: %3</translation>
    </message>
</context>
<context>
    <name>SettingsFileRights</name>
    <message>
        <source>the link</source>
        <translation>the link</translation>
    </message>
    <message>
        <source>too many symbolic links on the way to it</source>
        <translation>too many symbolic links on the way to it</translation>
    </message>
    <message>
        <source>the link %1 cannot be read</source>
        <translation>the link %1 cannot be read</translation>
    </message>
    <message>
        <source>%1: the installation settings file is refused: %2; it holds the database password and the browser command, so only root (or the file's owner) may be able to change it</source>
        <translation>%1: the installation settings file is refused: %2; it holds the database password and the browser command, so only root (or the file's owner) may be able to change it</translation>
    </message>
    <message>
        <source>who is not root</source>
        <translation>who is not root</translation>
    </message>
    <message>
        <source>who is neither root nor %1, who runs this</source>
        <translation>who is neither root nor %1, who runs this</translation>
    </message>
    <message>
        <source>%1 %2 belongs to %3, %4</source>
        <translation>%1 %2 belongs to %3, %4</translation>
    </message>
    <message>
        <source>the file</source>
        <translation>the file</translation>
    </message>
    <message>
        <source>the folder</source>
        <translation>the folder</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>%1 %2 may be written by %3 (mode %4)</source>
        <translation>%1 %2 may be written by %3 (mode %4)</translation>
    </message>
    <message>
        <source>every user</source>
        <translation>every user</translation>
    </message>
    <message>
        <source>its group</source>
        <translation>its group</translation>
    </message>
</context>
<context>
    <name>SqlConnection</name>
    <message>
        <source>the database driver reported a failure without a text</source>
        <translation>the database driver reported a failure without a text</translation>
    </message>
    <message>
        <source>the database driver gave no statement handle</source>
        <translation>the database driver gave no statement handle</translation>
    </message>
    <message>
        <source>the database driver refused the command time-out</source>
        <translation>the database driver refused the command time-out</translation>
    </message>
</context>
<context>
    <name>StartUpSequence</name>
    <message>
        <source>labcard ends: the database cannot be reached: %1</source>
        <translation>labcard ends: the database cannot be reached: %1</translation>
    </message>
    <message>
        <source>数据库服务器正忙或尚未就绪，%1 秒后自动重试。</source>
        <translation>The database server is busy or not ready yet; trying again in %1 s.</translation>
    </message>
    <message>
        <source>the system's delivery part has kept no profile of this computer's unit (labcard-admin queue deliver, run as root, keeps it)</source>
        <translation>the system's delivery part has kept no profile of this computer's unit (labcard-admin queue deliver, run as root, keeps it)</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>上机登记</source>
        <translation>Registration</translation>
    </message>
    <message>
        <source>若没有单位标识码请点此获取</source>
        <translation>No unit code? Get one here</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>首次运行请在下列文本框中输入单位识别码</source>
        <translation>First run: enter the unit code in the box below</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>[重新登记]</source>
        <translation>[Register again]</translation>
    </message>
    <message>
        <source>%1条登记待上传</source>
        <translation>%1 waiting to be sent</translation>
    </message>
</context>
<context>
    <name>UnitEnrolment</name>
    <message>
        <source>单位标识码必须为数字，请检查！</source>
        <translation>The unit code must be a number, please check!</translation>
    </message>
    <message>
        <source>单位标识码不存在，请先完成注册以获取标识码！</source>
        <translation>This unit code does not exist. Please register first to get a code!</translation>
    </message>
    <message>
        <source>单位标识码已确认，请重新运行软件完成记录！</source>
        <translation>The unit code is confirmed. Please start the program again to register!</translation>
    </message>
    <message>
        <source>labcard ends: the database cannot be reached: %1</source>
        <translation>labcard ends: the database cannot be reached: %1</translation>
    </message>
</context>
<context>
    <name>UsageReport</name>
    <message>
        <source>周一</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>周二</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>周三</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>周四</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>周五</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>周六</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>周日</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>（空）</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>每天的登记次数</source>
        <translation>Registrations per day</translation>
    </message>
    <message>
        <source>工作日</source>
        <translation>Weekday</translation>
    </message>
    <message>
        <source>周末</source>
        <translation>Weekend</translation>
    </message>
    <message>
        <source>一周中每小时的登记次数</source>
        <translation>Registrations per hour of the week</translation>
    </message>
    <message>
        <source>少</source>
        <translation>Fewer</translation>
    </message>
    <message>
        <source>多（最多 %1 次）</source>
        <translation>More (at most %1)</translation>
    </message>
    <message>
        <source>登记次数</source>
        <translation>Registrations</translation>
    </message>
    <message>
        <source>表格</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>上机使用报告</source>
        <translation>Computer use report</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>%1 起</source>
        <translation>from %1</translation>
    </message>
    <message>
        <source>全部单位</source>
        <translation>All units</translation>
    </message>
    <message>
        <source>时间按数据库中记录的登记时间计算，不换算时区。生成于 %1。</source>
        <translation>Times are the registration times as stored in the database, not converted between time zones. Made on %1.</translation>
    </message>
    <message>
        <source>时间段</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>计算机</source>
        <translation>Computers</translation>
    </message>
    <message>
        <source>班级</source>
        <comment>how many</comment>
        <translation>Classes</translation>
    </message>
    <message>
        <source>这段时间没有登记。</source>
        <translation>No registrations in this period.</translation>
    </message>
    <message>
        <source>有 %1 次登记的时间无法读取：它们计入总数、计算机和班级，不计入每天和每小时的统计。</source>
        <translation>The time of %1 registrations could not be read: they count in the total, per computer and per class, but on no day and in no hour.</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>Per day</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>一周中的每小时</source>
        <translation>Per hour of the week</translation>
    </message>
    <message>
        <source>每台计算机</source>
        <translation>Per computer</translation>
    </message>
    <message>
        <source>每台计算机的登记次数</source>
        <translation>Registrations per computer</translation>
    </message>
    <message>
        <source>计算机编号</source>
        <translation>Computer number</translation>
    </message>
    <message>
        <source>每个班级</source>
        <translation>Per class</translation>
    </message>
    <message>
        <source>每个班级的登记次数</source>
        <translation>Registrations per class</translation>
    </message>
    <message>
        <source>班级</source>
        <comment>column heading</comment>
        <translation>Class</translation>
    </message>
    <message>
        <source>上机次数</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>使用时长（小时）</source>
        <translation>Hours of use</translation>
    </message>
    <message>
        <source>平均每次（小时）</source>
        <translation>Average session (hours)</translation>
    </message>
    <message>
        <source>最多同时使用</source>
        <translation>Most in use at once</translation>
    </message>
    <message>
        <source>最多同时使用的时间</source>
        <translation>Most in use at</translation>
    </message>
    <message>
        <source>没有记录结束的上机</source>
        <translation>Sessions without a recorded end</translation>
    </message>
    <message>
        <source>使用时长</source>
        <translation>Hours of use</translation>
    </message>
    <message>
        <source>一次上机从登记开始，到计算机记录的结束为止。没有记录结束的上机到同一台计算机的下一次登记为止，但最长 %1 小时；记录的结束晚于下一次登记时，到下一次登记为止。跨过午夜或整点的上机分别计入各天、各小时。只计算这段时间内、不晚于现在的部分。</source>
        <translation>A session lasts from the registration to the end its computer recorded. A session without a recorded end lasts until the next registration on the same computer, but at most %1 hours; a recorded end after the next registration counts as that registration. A session over midnight or over the hour counts in each day and hour with its part. Only the part within the period and not later than now counts.</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>每天的使用时长</source>
        <translation>Hours of use per day</translation>
    </message>
    <message>
        <source>每天使用的小时数</source>
        <translation>Hours of use per day</translation>
    </message>
    <message>
        <source>一周中每小时的使用时长</source>
        <translation>Hours of use per hour of the week</translation>
    </message>
    <message>
        <source>一周中每小时使用的小时数</source>
        <translation>Hours of use per hour of the week</translation>
    </message>
    <message>
        <source>多（最多 %1 小时）</source>
        <translation>more (at most %1 hours)</translation>
    </message>
    <message>
        <source>每台计算机的使用时长</source>
        <translation>Hours of use per computer</translation>
    </message>
    <message>
        <source>每台计算机使用的小时数</source>
        <translation>Hours of use per computer</translation>
    </message>
    <message>
        <source>每个班级的使用时长</source>
        <translation>Hours of use per class</translation>
    </message>
    <message>
        <source>每个班级使用的小时数</source>
        <translation>Hours of use per class</translation>
    </message>
    <message>
        <source>使用中</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>free</translation>
    </message>
    <message>
        <source>未见</source>
        <translation>not seen</translation>
    </message>
    <message>
        <source>机房</source>
        <translation>Room</translation>
    </message>
    <message>
        <source>截至 %1。连续 %2 天没有登记的计算机标为“未见”。</source>
        <translation>As of %1. A computer without a registration in the last %2 days is marked "not seen".</translation>
    </message>
    <message>
        <source>还没有计算机登记过。</source>
        <translation>No computer has registered yet.</translation>
    </message>
    <message>
        <source>单位 %1 %2</source>
        <translation>Unit %1 %2</translation>
    </message>
</context>
<context>
    <name>WebAddress</name>
    <message>
        <source>The address "%1" is not a web page (http or https)</source>
        <translation>The address "%1" is not a web page (http or https)</translation>
    </message>
</context>
<context>
    <name>WebPageOpener</name>
    <message>
        <source>The browser "%1" could not be started: %2</source>
        <translation>The browser "%1" could not be started: %2</translation>
    </message>
    <message>
        <source>the command line names no program</source>
        <translation>the command line names no program</translation>
    </message>
    <message>
        <source>it ended with exit code %1</source>
        <translation>it ended with exit code %1</translation>
    </message>
    <message>
        <source>it was ended by signal %1</source>
        <translation>it was ended by signal %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>labcard ends: %1</source>
        <translation>labcard ends: %1</translation>
    </message>
    <message>
        <source>labcard ends: it needs an X11 session and cannot lock the screen of this Wayland session. The lab's logins must use X11 sessions: choose them in the display manager's settings (see labcard's README)</source>
        <translation>labcard ends: it needs an X11 session and cannot lock the screen of this Wayland session. The lab's logins must use X11 sessions: choose them in the display manager's settings (see labcard's README)</translation>
    </message>
</context>
</TS>
