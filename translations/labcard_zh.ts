<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AdminCommands</name>
    <message>
        <source>unknown option or argument "%1"</source>
        <translation>未知的选项或参数“%1”</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 出现了两次</translation>
    </message>
    <message>
        <source>"%1" is not a unit id (a whole number)</source>
        <translation>“%1”不是单位编号（应为整数）</translation>
    </message>
    <message>
        <source>%1 "%2" is not a day (yyyy-MM-dd)</source>
        <translation>%1“%2”不是日期（应为 yyyy-MM-dd）</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>report needs --since</source>
        <translation>report 需要 --since</translation>
    </message>
    <message>
        <source>--until %1 is before --since %2</source>
        <translation>--until %1 早于 --since %2</translation>
    </message>
    <message>
        <source>report needs --html FILE or --csv FILE (or both)</source>
        <translation>report 需要 --html 文件或 --csv 文件（或两者都给）</translation>
    </message>
    <message>
        <source>--html and --csv must name different files</source>
        <translation>--html 和 --csv 必须是两个不同的文件</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>没有给出命令</translation>
    </message>
    <message>
        <source>created the tables dw and jl (%1)</source>
        <translation>已建立 dw 和 jl 两张表（%1）</translation>
    </message>
    <message>
        <source>upgrade takes no arguments</source>
        <translation>upgrade 不接受参数</translation>
    </message>
    <message>
        <source>unit %1 needs a unit id</source>
        <translation>unit %1 需要单位编号</translation>
    </message>
    <message>
        <source>unit add needs --name</source>
        <translation>unit add 需要 --name</translation>
    </message>
    <message>
        <source>added unit %1</source>
        <translation>已添加单位 %1</translation>
    </message>
    <message>
        <source>changed unit %1</source>
        <translation>已修改单位 %1</translation>
    </message>
    <message>
        <source>--encoding must be utf-8 or gbk</source>
        <translation>--encoding 必须是 utf-8 或 gbk</translation>
    </message>
    <message>
        <source>the registrations hold characters that GBK cannot write; export them with --encoding utf-8</source>
        <translation>登记记录中有 GBK 无法表示的字符；请用 --encoding utf-8 导出</translation>
    </message>
    <message>
        <source>cannot write the export to standard output</source>
        <translation>无法把导出内容写到标准输出</translation>
    </message>
    <message>
        <source>unknown command "%1"</source>
        <translation>未知的命令“%1”</translation>
    </message>
    <message>
        <source>nothing to do: the tables are up to date</source>
        <translation>无需改动：表已是最新的</translation>
    </message>
    <message>
        <source>check takes no arguments</source>
        <translation>check 不接受参数</translation>
    </message>
    <message>
        <source>--since %1 is after the database's today, %2, where the report ends without --until</source>
        <translation>--since %1 晚于数据库的今天（%2），不给 --until 时报告到今天为止</translation>
    </message>
    <message>
        <source>usage: labcard-admin [--config FILE] COMMAND
</source>
        <translation>用法：labcard-admin [--config 文件] 命令
</translation>
    </message>
    <message>
        <source>DATE is yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss], in the database server's local time;
DAY is yyyy-MM-dd, the stored registration times' own days.
</source>
        <translation>日期格式为 yyyy-MM-dd 或 yyyy-MM-ddTHH:mm[:ss]，按数据库服务器的本地时间；
日的格式为 yyyy-MM-dd，按登记时记录的时间所在的那一天。
</translation>
    </message>
    <message>
        <source>  check                            whether a computer with these settings can register
</source>
        <translation>  check                            检查用这些设置的计算机能否登记
</translation>
    </message>
    <message>
        <source>  machine show | set-unit N | set-computer-no TEXT
</source>
        <translation>  machine show | set-unit 数字 | set-computer-no 文字
</translation>
    </message>
    <message>
        <source>  queue show | deliver | retry | drop ID
                                   the registrations waiting for the server (as root)
</source>
        <translation>  queue show | deliver | retry | drop 编号
                                   等待服务器的登记（以 root 身份）
</translation>
    </message>
    <message>
        <source>  upgrade                          bring tables of an earlier labcard up to date
</source>
        <translation>  upgrade                          把早期 labcard 的表升级到当前版本
</translation>
    </message>
    <message>
        <source>  unit set ID [the options of unit add]   change only the values given
</source>
        <translation>  unit set 编号 [unit add 的选项]   只修改给出的值
</translation>
    </message>
    <message>
        <source>the computers' role labcard_client is missing, and this login may not make roles: the computers cannot register yet. A superuser (or a login with CREATEROLE) runs once on this server:
    create role labcard_client nologin;
then run labcard-admin upgrade here, which gives the role its rights.</source>
        <translation>计算机用的角色 labcard_client 不存在，而当前登录无权建立角色：计算机还不能登记。请超级用户（或有 CREATEROLE 权限的登录）在这台服务器上执行一次：
    create role labcard_client nologin;
然后在此运行 labcard-admin upgrade，为该角色授予权限。</translation>
    </message>
    <message>
        <source>  unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]
           [--link-caption TEXT] [--link-url URL] [--start-page URL]
           (the link caption on the bar is the name unless given)
</source>
        <translation>  unit add ID --name TEXT [--classes TEXT] [--custom1 TEXT] [--custom2 TEXT]
           [--link-caption TEXT] [--link-url URL] [--start-page URL]
           （未给出 --link-caption 时，状态栏上的链接文字为单位名称）
</translation>
    </message>
    <message>
        <source>  install apply [OPTIONS] [Key=Value ...] | show | remove
</source>
        <translation>  install apply [选项] [键=值 ...] | show | remove
</translation>
    </message>
    <message>
        <source>%1 cannot be copied to %2 before it is emptied</source>
        <translation>无法在清空前把 %1 复制为 %2</translation>
    </message>
    <message>
        <source>init takes only --replace [--yes]</source>
        <translation>init 只接受 --replace [--yes]</translation>
    </message>
    <message>
        <source>: init makes new tables only. labcard-admin upgrade brings tables of an earlier labcard up to date; init --replace drops these with every registration</source>
        <translation>：init 只建立新表。labcard-admin upgrade 可把旧版 labcard 的表升级到最新；init --replace 会删除这些表及其中所有登记记录</translation>
    </message>
    <message>
        <source>: init --replace --yes drops them (an embedded database's file is copied first; back a server's tables up yourself)</source>
        <translation>：init --replace --yes 才会删除它们（嵌入式数据库的文件会先复制一份；服务器上的表请自行备份）</translation>
    </message>
    <message>
        <source>kept a copy of the old tables in %1</source>
        <translation>旧表已复制保存在 %1</translation>
    </message>
    <message>
        <source>  init [--replace --yes]           create the tables dw and jl (--replace --yes drops them first)
</source>
        <translation>  init [--replace --yes]           建立 dw 和 jl 两张表（--replace --yes 先删除已有的表）
</translation>
    </message>
    <message>
        <source>see labcard-admin --help for the commands</source>
        <translation>命令列表见 labcard-admin --help</translation>
    </message>
    <message>
        <source>The settings are read from %1 unless --config names a file.</source>
        <translation>设置读自 %1，除非用 --config 指定另一个文件。</translation>
    </message>
    <message>
        <source>--classes: an empty class between commas</source>
        <translation>--classes：逗号之间有一个空的班级</translation>
    </message>
    <message>
        <source>--classes: a class holds a character the class list cannot keep</source>
        <translation>--classes：某个班级含有班级列表无法保存的字符</translation>
    </message>
    <message>
        <source>%1 "%2" is not a date (yyyy-MM-dd or yyyy-MM-ddTHH:mm[:ss])</source>
        <translation>%1 “%2”不是日期（yyyy-MM-dd 或 yyyy-MM-ddTHH:mm[:ss]）</translation>
    </message>
    <message>
        <source>Type yes to go on:</source>
        <translation>输入 yes 继续：</translation>
    </message>
    <message>
        <source>yes</source>
        <comment>the answer typed</comment>
        <translation>是</translation>
    </message>
    <message>
        <source>nothing was changed (answer yes to go on, or give --yes in advance)</source>
        <translation>没有做任何更改（回答 yes 才会继续，或预先给出 --yes）</translation>
    </message>
    <message>
        <source>records purge needs --before DAY</source>
        <translation>records purge 需要 --before DAY</translation>
    </message>
    <message>
        <source>of unit %1 </source>
        <translation>单位 %1 </translation>
    </message>
    <message>
        <source>no registrations %1made before %2: nothing to delete</source>
        <translation>%2 之前没有%1的登记：没有要删除的</translation>
    </message>
    <message numerus="yes">
        <source>%n registration(s) %1made before %2, from %3 to %4</source>
        <translation>
            <numerusform>%2 之前%1的 %n 次登记，从 %3 到 %4</numerusform>
        </translation>
    </message>
    <message>
        <source>a dry run: nothing was deleted</source>
        <translation>试运行：没有删除任何内容</translation>
    </message>
    <message>
        <source>: delete them?</source>
        <translation>：删除它们吗？</translation>
    </message>
    <message numerus="yes">
        <source>deleted %n registration(s) %1made before %2</source>
        <translation>
            <numerusform>已删除 %2 之前%1的 %n 次登记</numerusform>
        </translation>
    </message>
    <message>
        <source>  records purge --before DAY [--unit ID] [--dry-run] [--yes]
                                   delete the registrations made before DAY
                                   (it shows how many and asks; --yes does not ask)
</source>
        <translation>  records purge --before DAY [--unit ID] [--dry-run] [--yes]
                                   删除 DAY 之前的登记
                                   （先显示条数并询问；--yes 不询问）
</translation>
    </message>
    <message>
        <source>time</source>
        <comment>export header</comment>
        <translation>登记时间</translation>
    </message>
    <message>
        <source>unit</source>
        <comment>export header</comment>
        <translation>单位</translation>
    </message>
    <message>
        <source>class</source>
        <comment>export header</comment>
        <translation>班级</translation>
    </message>
    <message>
        <source>computer</source>
        <comment>export header</comment>
        <translation>计算机编号</translation>
    </message>
    <message>
        <source>name</source>
        <comment>export header</comment>
        <translation>姓名</translation>
    </message>
    <message>
        <source>custom field 1</source>
        <comment>export header</comment>
        <translation>自定义项 1</translation>
    </message>
    <message>
        <source>custom field 2</source>
        <comment>export header</comment>
        <translation>自定义项 2</translation>
    </message>
    <message>
        <source>records at needs a computer number and a time</source>
        <translation>records at 需要计算机编号和时间</translation>
    </message>
    <message>
        <source>records at needs a time of day: %1T10:00, say</source>
        <translation>records at 需要具体时刻，例如 %1T10:00</translation>
    </message>
    <message>
        <source>no registration names computer %1</source>
        <translation>没有计算机 %1 的登记</translation>
    </message>
    <message>
        <source>computer %1 of unit %2</source>
        <translation>单位 %2 的计算机 %1</translation>
    </message>
    <message>
        <source>%1: no registration up to %2</source>
        <translation>%1：%2 之前没有登记</translation>
    </message>
    <message>
        <source>%1: registered to %2 (%3) at %4; the next registration was at %5</source>
        <translation>%1：%4 由 %2（%3）登记；下一次登记在 %5</translation>
    </message>
    <message>
        <source>%1: registered to %2 (%3) at %4; no registration since</source>
        <translation>%1：%4 由 %2（%3）登记；此后没有登记</translation>
    </message>
    <message>
        <source>  records list [--since DATE] [--until DATE] [--unit ID] [--computer NO]
               [--class TEXT] [--name TEXT]
                                   the registrations, tab-separated; --until's
                                   day or minute counts, --name matches a part
</source>
        <translation>  records list [--since DATE] [--until DATE] [--unit ID] [--computer NO]
               [--class TEXT] [--name TEXT]
                                   列出登记，以制表符分隔；--until 的那一天或
                                   那一分钟计算在内，--name 匹配姓名的一部分
</translation>
    </message>
    <message>
        <source>  records export [the options of records list] [--output FILE]
                 [--encoding utf-8|gbk] [--raw-headers]
                                   as CSV with the units' captions (UTF-8 with a
                                   byte order mark); --raw-headers for scripts
</source>
        <translation>  records export [records list 的选项] [--output FILE]
                 [--encoding utf-8|gbk] [--raw-headers]
                                   导出为 CSV，表头用单位的项目名称（UTF-8，带
                                   字节顺序标记）；脚本请用 --raw-headers
</translation>
    </message>
    <message>
        <source>  records at NO DATE [--unit ID]   who was at computer NO then: its last
                                   registration up to DATE and the next one
</source>
        <translation>  records at NO DATE [--unit ID]   当时谁在计算机 NO 上：DATE 之前的最后一次
                                   登记和之后的下一次登记
</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>classes</source>
        <translation>班级</translation>
    </message>
    <message>
        <source>custom field 1</source>
        <translation>自定义项 1</translation>
    </message>
    <message>
        <source>custom field 2</source>
        <translation>自定义项 2</translation>
    </message>
    <message>
        <source>link caption</source>
        <translation>链接标题</translation>
    </message>
    <message>
        <source>link</source>
        <translation>链接</translation>
    </message>
    <message>
        <source>start page</source>
        <translation>起始页</translation>
    </message>
    <message>
        <source>no units; add one with unit add</source>
        <translation>没有单位；请用 unit add 添加</translation>
    </message>
    <message>
        <source>unit remove needs a unit id</source>
        <translation>unit remove 需要单位编号</translation>
    </message>
    <message>
        <source>unit %1 does not exist</source>
        <translation>单位 %1 不存在</translation>
    </message>
    <message numerus="yes">
        <source>unit %1 has %n registration(s), from %2 to %3. Delete them first (records purge --unit %1 --before DAY), or remove only the unit with --keep-registrations</source>
        <translation>
            <numerusform>单位 %1 有 %n 次登记，从 %2 到 %3。请先删除它们（records purge --unit %1 --before DAY），或用 --keep-registrations 只删除单位</numerusform>
        </translation>
    </message>
    <message>
        <source>unit %1 (%2)</source>
        <translation>单位 %1（%2）</translation>
    </message>
    <message numerus="yes">
        <source>, keeping its %n registration(s)</source>
        <translation>
            <numerusform>，保留其 %n 次登记</numerusform>
        </translation>
    </message>
    <message>
        <source>remove %1? The computers enrolled in it show the enrolment panel from their next start.</source>
        <translation>删除%1吗？登记在此单位的计算机下次启动时将显示注册面板。</translation>
    </message>
    <message>
        <source>removed %1</source>
        <translation>已删除%1</translation>
    </message>
    <message>
        <source>  unit list [--raw]                the units, their classes as the lock screen
                                   lists them (--raw: as stored, tab-separated)
</source>
        <translation>  unit list [--raw]                列出单位，班级按锁屏上的显示列出
                                   （--raw：按存储原样，以制表符分隔）
</translation>
    </message>
    <message>
        <source>  unit remove ID [--keep-registrations] [--yes]
                                   refused while registrations name the unit
</source>
        <translation>  unit remove ID [--keep-registrations] [--yes]
                                   仍有登记属于该单位时拒绝删除
</translation>
    </message>
    <message numerus="yes">
        <source>exported %n registration(s) to %1</source>
        <translation>
            <numerusform>已导出 %n 次登记到 %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the report counts %n registration(s)</source>
        <translation>
            <numerusform>报告统计了 %n 次登记</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the tables dw and jl are there already, with %n registration(s)</source>
        <translation>
            <numerusform>表 dw 和 jl 已经存在，有 %n 次登记</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> and %n unit(s)</source>
        <translation>
            <numerusform>和 %n 个单位</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 "%2" is not a number of hours from 1 to %3</source>
        <translation>%1“%2”不是 1 到 %3 之间的整小时数</translation>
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
        <translation>  report --since 日期 [--until 日期] [--unit 编号] [--html 文件] [--csv 文件]
         [--max-session 小时数]
                                   每天、一周中每小时、每台计算机和每个班级的
                                   登记次数和使用时长，以及机房中正在使用的
                                   计算机，输出为 HTML 页面和/或 CSV；包括 --until
                                   当天（不给时到今天为止）；没有记录结束的上机
                                   到该计算机的下一次登记为止，最长为给定的
                                   小时数（默认 4）
</translation>
    </message>
    <message numerus="yes">
        <source>%n computer(s) in use at %1</source>
        <translation>
            <numerusform>%1 时有 %n 台计算机在使用</numerusform>
        </translation>
    </message>
    <message>
        <source>  status [--unit ID] [--at DATE] [--max-session HOURS]
                                   the computers in use now (or at DATE):
                                   computer, unit, class, name and since when,
                                   by the report's rules for sessions
</source>
        <translation>  status [--unit 编号] [--at 时间] [--max-session 小时数]
                                   现在（或给定时间）正在使用的计算机：
                                   计算机编号、单位、班级、姓名和开始时间，
                                   按报告的上机规则计算
</translation>
    </message>
</context>
<context>
    <name>AdminDatabase</name>
    <message>
        <source>cannot connect to the database: </source>
        <translation>无法连接数据库：</translation>
    </message>
    <message>
        <source>init knows SQLite, PostgreSQL and SQL Server; this server is none of them</source>
        <translation>init 只认识 SQLite、PostgreSQL 和 SQL Server，这个服务器不是其中之一</translation>
    </message>
    <message>
        <source>the schema script for %1 is missing from labcard-admin</source>
        <translation>labcard-admin 中缺少 %1 的建表脚本</translation>
    </message>
    <message>
        <source>upgrade knows SQLite, PostgreSQL and SQL Server; this server is none of them</source>
        <translation>upgrade 只认识 SQLite、PostgreSQL 和 SQL Server，这个服务器不是其中之一</translation>
    </message>
    <message>
        <source>unit %1 exists already; change it with unit set</source>
        <translation>单位 %1 已经存在；请用 unit set 修改</translation>
    </message>
    <message>
        <source>unit %1 does not exist; add it with unit add</source>
        <translation>单位 %1 不存在；请用 unit add 添加</translation>
    </message>
    <message>
        <source>added column jl.djid</source>
        <translation>已添加列 jl.djid</translation>
    </message>
    <message>
        <source>added unique index jl_djid</source>
        <translation>已添加唯一索引 jl_djid</translation>
    </message>
    <message>
        <source>granted insert on %1 to labcard_client</source>
        <translation>已授予 labcard_client 对 %1 的插入权限</translation>
    </message>
    <message>
        <source>labcard-admin knows the catalogs of SQLite, PostgreSQL and SQL Server; this server is none of them</source>
        <translation>labcard-admin 只认识 SQLite、PostgreSQL 和 SQL Server 的系统目录，这个服务器不是其中之一</translation>
    </message>
    <message>
        <source>added trigger jl_sj_in_window: a row's time jl.sj is taken only from %1 days before the server's clock up to 5 minutes after it (the days are jl_sj_window.max_age_days)</source>
        <translation>已添加触发器 jl_sj_in_window：一行的时间 jl.sj 只接受服务器时钟之前 %1 天到之后 5 分钟之间的值（天数见 jl_sj_window.max_age_days）</translation>
    </message>
    <message>
        <source>the server's date reads as "%1"</source>
        <translation>服务器的日期读作“%1”</translation>
    </message>
    <message>
        <source>granted select on dw to labcard_client</source>
        <translation>已授予 labcard_client 读取 dw 的权限</translation>
    </message>
    <message>
        <source>granted insert on jlend to labcard_client</source>
        <translation>已授予 labcard_client 对 jlend 的插入权限</translation>
    </message>
    <message>
        <source>added table jlend, where computers with SessionEnd=on write when a session ended</source>
        <translation>已添加表 jlend：设置了 SessionEnd=on 的计算机在这里记录上机结束的时间</translation>
    </message>
    <message>
        <source>the server's time reads as "%1"</source>
        <translation>服务器的时间读作“%1”</translation>
    </message>
</context>
<context>
    <name>CheckCommand</name>
    <message>
        <source>run labcard-admin upgrade as the database owner</source>
        <translation>请以数据库所有者的身份运行 labcard-admin upgrade</translation>
    </message>
    <message>
        <source>table dw is not readable: %1</source>
        <translation>无法读取 dw 表：%1</translation>
    </message>
    <message>
        <source>the server's reason is above: the computers' login needs the right to read dw (the schema scripts give it to the role labcard_client), and a new database needs labcard-admin init as its owner</source>
        <translation>服务器给出的原因见上：计算机使用的登录名需要读取 dw 的权限（建表脚本把它授予角色 labcard_client）；新数据库需要先以所有者的身份运行 labcard-admin init</translation>
    </message>
    <message>
        <source>table dw readable</source>
        <translation>dw 表可以读取</translation>
    </message>
    <message>
        <source>this computer's unit cannot be read: %1</source>
        <translation>无法读取本机的单位：%1</translation>
    </message>
    <message>
        <source>labcard stops with the same error on this computer; labcard-admin machine show shows the store</source>
        <translation>本机上的 labcard 会因同样的错误停止；labcard-admin machine show 可查看本机的设置</translation>
    </message>
    <message>
        <source>this computer has no unit (dwid) yet: labcard will show the enrolment panel, where the unit's code is typed once</source>
        <translation>本机还没有单位（dwid）：labcard 将显示输入单位标识码的面板，在那里输入一次即可</translation>
    </message>
    <message>
        <source>or enrol it now, as an administrator: labcard-admin machine set-unit CODE</source>
        <translation>也可以现在以管理员的身份设置：labcard-admin machine set-unit 标识码</translation>
    </message>
    <message>
        <source>unit %1 of this computer is not in table dw: labcard will show the enrolment panel instead of registering</source>
        <translation>本机的单位 %1 不在 dw 表中：labcard 将显示输入单位标识码的面板，而不能登记</translation>
    </message>
    <message>
        <source>add the unit (labcard-admin unit add %1 --name NAME) or enrol this computer in a unit that exists (labcard-admin machine set-unit CODE)</source>
        <translation>请添加该单位（labcard-admin unit add %1 --name 名称），或把本机设为已有的单位（labcard-admin machine set-unit 标识码）</translation>
    </message>
    <message>
        <source>unit %1 has %2 rows in table dw; labcard takes the first the server returns</source>
        <translation>单位 %1 在 dw 表中有 %2 行；labcard 使用服务器返回的第一行</translation>
    </message>
    <message>
        <source>keep one row per unit</source>
        <translation>每个单位只保留一行</translation>
    </message>
    <message>
        <source>unit %1 of this computer is in dw: %2</source>
        <translation>本机的单位 %1 在 dw 表中：%2</translation>
    </message>
    <message>
        <source>the version of table jl cannot be told: %1</source>
        <translation>无法判断 jl 表的版本：%1</translation>
    </message>
    <message>
        <source>table jl has no registration id column djid (the tables of an earlier labcard): registrations still work, but a retry after a lost answer may write a registration twice</source>
        <translation>jl 表没有登记编号列 djid（早期 labcard 的表）：仍然可以登记，但丢失服务器应答后的重试可能把同一次登记写入两次</translation>
    </message>
    <message>
        <source>table jl has the registration id djid but not its unique index jl_djid: a retry after a lost answer may write a registration twice</source>
        <translation>jl 表有登记编号 djid，但没有它的唯一索引 jl_djid：丢失服务器应答后的重试可能把同一次登记写入两次</translation>
    </message>
    <message>
        <source>the index jl_djid is not unique: a retry after a lost answer may write a registration twice</source>
        <translation>索引 jl_djid 不是唯一索引：丢失服务器应答后的重试可能把同一次登记写入两次</translation>
    </message>
    <message>
        <source>as the database owner, drop the index jl_djid and run labcard-admin upgrade</source>
        <translation>请以数据库所有者的身份删除索引 jl_djid，再运行 labcard-admin upgrade</translation>
    </message>
    <message>
        <source>table jl has the registration id djid and its unique index jl_djid</source>
        <translation>jl 表有登记编号 djid 及其唯一索引 jl_djid</translation>
    </message>
    <message>
        <source> (the login's rights could not be read either: %1)</source>
        <translation>（也无法读取该登录名的权限：%1）</translation>
    </message>
    <message>
        <source>registrations from the offline queue cannot be written: this login has no insert right on %1</source>
        <translation>无法写入离线队列中的登记：该登录名对 %1 没有插入权限</translation>
    </message>
    <message>
        <source>a registration cannot be written: this login has no insert right on %1</source>
        <translation>无法写入登记：该登录名对 %1 没有插入权限</translation>
    </message>
    <message>
        <source>as the database owner, grant the computers' login (or its role labcard_client) insert on these columns of jl; labcard-admin upgrade gives labcard_client djid and sj</source>
        <translation>请以数据库所有者的身份授予计算机使用的登录名（或它的角色 labcard_client）对 jl 表这些列的插入权限；labcard-admin upgrade 会授予 labcard_client 对 djid 和 sj 的插入权限</translation>
    </message>
    <message>
        <source>registrations from the offline queue cannot be written to jl: %1</source>
        <translation>无法把离线队列中的登记写入 jl：%1</translation>
    </message>
    <message>
        <source>a registration cannot be written to jl: %1</source>
        <translation>无法把登记写入 jl：%1</translation>
    </message>
    <message>
        <source>every user who registers needs write access to the database file and its folder</source>
        <translation>每个登记的用户都需要对数据库文件及其所在文件夹有写权限</translation>
    </message>
    <message>
        <source>the server refuses the row the computers write, for the reason above; mend the table or the login's rights as the database owner</source>
        <translation>服务器因上述原因拒绝了计算机写入的行；请以数据库所有者的身份修正表或登录名的权限</translation>
    </message>
    <message>
        <source>registrations from the offline queue can be written to jl with their time sj (tried, then rolled back)</source>
        <translation>离线队列中的登记可以连同时间 sj 写入 jl（已试写并回滚）</translation>
    </message>
    <message>
        <source>a registration can be written to jl (tried in a transaction that was rolled back: no row stays)</source>
        <translation>登记可以写入 jl（在事务中试写后已回滚，没有留下任何行）</translation>
    </message>
    <message>
        <source>the database file and its folder are writable for this user; every user who registers needs that</source>
        <translation>当前用户可以写数据库文件及其所在文件夹；每个登记的用户都需要这一权限</translation>
    </message>
    <message>
        <source>the database file %1 or its folder is not writable for this user, who therefore cannot register</source>
        <translation>当前用户不能写数据库文件 %1 或其所在文件夹，因此无法登记</translation>
    </message>
    <message>
        <source>check SqlitePath in the settings; labcard-admin init makes the database file</source>
        <translation>请检查设置中的 SqlitePath；labcard-admin init 会建立数据库文件</translation>
    </message>
    <message>
        <source>the server was not reached or refused the login: check the server's address and port in the settings, that it runs and this computer may reach it, and the login's name and password</source>
        <translation>连不上服务器，或服务器拒绝了登录：请检查设置中服务器的地址和端口、服务器是否在运行、本机能否访问它，以及登录名和密码</translation>
    </message>
    <message>
        <source>database file opened: %1</source>
        <translation>已打开数据库文件：%1</translation>
    </message>
    <message>
        <source>server reached</source>
        <translation>已连上服务器</translation>
    </message>
    <message>
        <source>login accepted</source>
        <translation>登录已被接受</translation>
    </message>
    <message>
        <source>the server did not answer in time, or the link to it broke: %1</source>
        <translation>服务器没有及时应答，或与它的连接断开了：%1</translation>
    </message>
    <message>
        <source>labcard meets the same on this computer: look at the server's load and locks, the network, and the ConnectTimeout and CommandTimeout settings</source>
        <translation>本机上的 labcard 也会遇到同样的情况：请检查服务器的负载和锁、网络，以及 ConnectTimeout 和 CommandTimeout 设置</translation>
    </message>
    <message>
        <source>offline queue: %1 waiting, %2 refused (%3)</source>
        <translation>离线队列：%1 条等待，%2 条被拒绝（%3）</translation>
    </message>
    <message>
        <source>the server refused those rows: see them with labcard-admin queue show, then queue retry once the cause is mended, or queue drop ID</source>
        <translation>服务器拒绝了这些登记：用 labcard-admin queue show 查看，排除原因后运行 queue retry，或用 queue drop 编号 删除</translation>
    </message>
    <message>
        <source>offline queue: %1</source>
        <translation>离线队列：%1</translation>
    </message>
    <message>
        <source>mend the settings file: labcard stops with the same error on this computer</source>
        <translation>请修正设置文件：本机上的 labcard 会因同样的错误停止</translation>
    </message>
    <message>
        <source>settings read: %1</source>
        <translation>已读取设置：%1</translation>
    </message>
    <message>
        <source>offline queue: the drop helper %1 is missing or not set up</source>
        <translation>离线队列：投递程序 %1 不存在或未设置好</translation>
    </message>
    <message>
        <source>labcard cannot keep a registration without it: reinstall the package (README, standalone mode)</source>
        <translation>没有它 labcard 无法保存登记：请重新安装软件包（见 README 单机模式）</translation>
    </message>
    <message>
        <source>offline queue: nothing queued yet (%1)</source>
        <translation>离线队列：尚无排队的登记（%1）</translation>
    </message>
    <message>
        <source>the system queue can be read only as root (or as an administrator on Windows)</source>
        <translation>系统队列只能以 root 身份（Windows 上以管理员身份）读取</translation>
    </message>
    <message>
        <source>this user may not write the database file %1: labcard hands the registrations to the system's delivery part</source>
        <translation>当前用户不能写数据库文件 %1：labcard 把登记交给系统的投送部分</translation>
    </message>
    <message>
        <source>this computer has no unit (dwid) yet</source>
        <translation>本机还没有单位（dwid）</translation>
    </message>
    <message>
        <source>as root: labcard-admin machine set-unit UNIT-ID</source>
        <translation>以 root 身份运行：labcard-admin machine set-unit 单位编号</translation>
    </message>
    <message>
        <source>the delivery part keeps the profile of unit %1 (%2)</source>
        <translation>投送部分保存着单位 %1 的资料（%2）</translation>
    </message>
    <message>
        <source>the delivery part keeps no profile of unit %1 yet</source>
        <translation>投送部分还没有保存单位 %1 的资料</translation>
    </message>
    <message>
        <source>as root: labcard-admin queue deliver (the system runs it every few minutes and whenever a user asks)</source>
        <translation>以 root 身份运行：labcard-admin queue deliver（系统每隔几分钟以及用户请求时都会运行它）</translation>
    </message>
    <message>
        <source>SessionEnd=on, but the end of a session cannot be written to jlend: %1</source>
        <translation>已设置 SessionEnd=on，但无法向 jlend 写入上机结束：%1</translation>
    </message>
    <message>
        <source>as the database owner, run labcard-admin upgrade, which adds jlend and gives labcard_client its right; or set SessionEnd=off</source>
        <translation>请以数据库所有者身份运行 labcard-admin upgrade，它会添加 jlend 并授予 labcard_client 相应权限；或设置 SessionEnd=off</translation>
    </message>
    <message>
        <source>the end of a session can be written to jlend (tried, then rolled back)</source>
        <translation>上机结束可以写入 jlend（已试写并回滚）</translation>
    </message>
</context>
<context>
    <name>CustomFields</name>
    <message>
        <source>%1 must not hold the marker %2</source>
        <translation>%1 中不得含有标记 %2</translation>
    </message>
</context>
<context>
    <name>DatabaseThread</name>
    <message>
        <source>the connection was given up after a time-out</source>
        <translation>连接超时后已放弃</translation>
    </message>
    <message>
        <source>the database did not answer within %1 ms</source>
        <translation>数据库在 %1 毫秒内没有应答</translation>
    </message>
</context>
<context>
    <name>DesktopBrowser</name>
    <message>
        <source>No default web browser is set on this computer (xdg-settings get default-web-browser names none)</source>
        <translation>这台计算机没有设置默认浏览器（xdg-settings get default-web-browser 没有给出）</translation>
    </message>
    <message>
        <source>The default web browser could not be looked up with xdg-settings: %1</source>
        <translation>无法用 xdg-settings 查到默认浏览器：%1</translation>
    </message>
    <message>
        <source>The default web browser "%1" has no desktop entry in the applications folders</source>
        <translation>默认浏览器“%1”在应用程序文件夹中没有桌面项</translation>
    </message>
    <message>
        <source>The desktop entry "%1" of the default web browser names no program to start</source>
        <translation>默认浏览器的桌面项“%1”没有指定要启动的程序</translation>
    </message>
    <message>
        <source>it did not answer in time</source>
        <translation>它没有及时应答</translation>
    </message>
    <message>
        <source>it crashed</source>
        <translation>它崩溃了</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>上机登记卡</source>
        <translation>上机登记卡</translation>
    </message>
    <message>
        <source>上机记录平台提示</source>
        <translation>上机记录平台提示</translation>
    </message>
    <message>
        <source>无法连结远程服务器!请稍后重试。</source>
        <translation>无法连结远程服务器!请稍后重试。</translation>
    </message>
</context>
<context>
    <name>HostIdentity</name>
    <message>
        <source>No IPv4 address found for host "%1"</source>
        <translation>找不到主机“%1”的 IPv4 地址</translation>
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
        <translation>用法：labcard-admin install apply [--settings-file 文件] [--replace-settings 0|1]
           [--unit 数字] [--key-group 组] [键=值 ...]
       labcard-admin install show
       labcard-admin install remove
</translation>
    </message>
    <message>
        <source>word %1 is neither --option value nor Key=Value</source>
        <translation>第 %1 个词既不是“--选项 值”也不是“键=值”</translation>
    </message>
    <message>
        <source>word %1 holds a line break</source>
        <translation>第 %1 个词含有换行</translation>
    </message>
    <message>
        <source>give either a settings file or settings, not both</source>
        <translation>请给出设置文件或设置项之一，不能两者都给</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced</source>
        <translation>无法替换 %1</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>kept %1</source>
        <translation>保留了 %1</translation>
    </message>
    <message>
        <source>no settings given: %1 not written (labcard.conf.sample shows what it holds)</source>
        <translation>未给出设置：未写入 %1（其内容见 labcard.conf.sample）</translation>
    </message>
    <message>
        <source>unit %1 enrolled</source>
        <translation>本机已登记到单位 %1</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>已写入 %1</translation>
    </message>
    <message>
        <source>the rights of %1 cannot be set</source>
        <translation>无法设置 %1 的权限</translation>
    </message>
    <message>
        <source>(unreadable)</source>
        <translation>（无法读取）</translation>
    </message>
    <message>
        <source>no group or account named "%1": %2</source>
        <translation>没有名为“%1”的组或帐户：%2</translation>
    </message>
    <message>
        <source>schtasks ended with exit code %1</source>
        <translation>schtasks 以退出码 %1 结束</translation>
    </message>
    <message>
        <source>%1 cannot be created</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>prepared %1 and its drop folder</source>
        <translation>已准备 %1 及其 drop 文件夹</translation>
    </message>
    <message>
        <source>no temporary folder for the task files: %1</source>
        <translation>没有可存放任务文件的临时文件夹：%1</translation>
    </message>
    <message>
        <source>the task %1 cannot be created: %2</source>
        <translation>无法创建任务 %1：%2</translation>
    </message>
    <message>
        <source>task %1 created</source>
        <translation>已创建任务 %1</translation>
    </message>
    <message>
        <source>task %1 removed</source>
        <translation>已删除任务 %1</translation>
    </message>
    <message>
        <source>task %1 not removed: %2</source>
        <translation>未删除任务 %1：%2</translation>
    </message>
    <message>
        <source>%1 may write HKEY_LOCAL_MACHINE\SOFTWARE\quorin (32-bit view)</source>
        <translation>%1 可写入 HKEY_LOCAL_MACHINE\SOFTWARE\quorin（32 位视图）</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>this step of the installation is for Windows only</source>
        <translation>安装的这一步只用于 Windows</translation>
    </message>
    <message>
        <source>the offline folder is prepared by the package on this system</source>
        <translation>在本系统上离线文件夹由软件包准备</translation>
    </message>
    <message>
        <source>OfflineQueue is not on and the database is a server: no delivery tasks</source>
        <translation>OfflineQueue 未开启且数据库是服务器：不建立投递任务</translation>
    </message>
</context>
<context>
    <name>InstallationSettings</name>
    <message>
        <source>%1: the installation settings file is missing</source>
        <translation>%1：安装设置文件不存在</translation>
    </message>
    <message>
        <source>%1: the installation settings file cannot be read: %2</source>
        <translation>%1：无法读取安装设置文件：%2</translation>
    </message>
    <message>
        <source>%1: the installation settings file is not UTF-8 text</source>
        <translation>%1：安装设置文件不是 UTF-8 文本</translation>
    </message>
    <message>
        <source>expected Key=Value</source>
        <translation>应为 键=值</translation>
    </message>
    <message>
        <source>unknown key (known keys: %1)</source>
        <translation>未知的键（已知的键：%1）</translation>
    </message>
    <message>
        <source>%1 is given twice (first on line %2)</source>
        <translation>%1 重复出现（第一次在第 %2 行）</translation>
    </message>
    <message>
        <source>%1 applies to Database=%2 only</source>
        <translation>%1 只适用于 Database=%2</translation>
    </message>
    <message>
        <source>%1: %2 is missing (Database=%3 needs it)</source>
        <translation>%1：缺少 %2（Database=%3 需要它）</translation>
    </message>
    <message>
        <source>%1 is empty</source>
        <translation>%1 为空</translation>
    </message>
    <message>
        <source>sqlserver or odbc</source>
        <translation>sqlserver 或 odbc</translation>
    </message>
    <message>
        <source>%1 must be a whole number of seconds from 1 to 3600</source>
        <translation>%1 必须是 1 到 3600 之间的整数秒</translation>
    </message>
    <message>
        <source>Database must be sqlite, sqlserver or odbc</source>
        <translation>Database 必须是 sqlite、sqlserver 或 odbc</translation>
    </message>
    <message>
        <source>Language must be zh or en</source>
        <translation>Language 必须是 zh 或 en</translation>
    </message>
    <message>
        <source>OfflineQueue must be on or off</source>
        <translation>OfflineQueue 必须是 on 或 off</translation>
    </message>
    <message>
        <source>CoverAllScreens must be on or off</source>
        <translation>CoverAllScreens 必须是 on 或 off</translation>
    </message>
    <message>
        <source>SessionEnd must be on or off</source>
        <translation>SessionEnd 必须是 on 或 off</translation>
    </message>
</context>
<context>
    <name>KeptProfile</name>
    <message>
        <source>kept unit profile %1: %2</source>
        <translation>保存的单位资料 %1：%2</translation>
    </message>
    <message>
        <source>not a plain file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>others than the delivery part may write it</source>
        <translation>除上传程序外还有别人可以写它</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>太大</translation>
    </message>
    <message>
        <source>not a kept profile</source>
        <translation>不是保存的单位资料</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>Qt's translations %1 are missing: Qt's own texts, such as the buttons of a message box, stay in English</source>
        <translation>Qt 的翻译 %1 缺失：Qt 自带的文字（如提示框的按钮）仍为英文</translation>
    </message>
</context>
<context>
    <name>LockScreenNotices</name>
    <message>
        <source>重试</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>正在连接服务器…</source>
        <translation>正在连接服务器…</translation>
    </message>
    <message>
        <source>服务器暂时无法连接：登记先保存在本机，恢复后自动上传。</source>
        <translation>服务器暂时无法连接：登记先保存在本机，恢复后自动上传。</translation>
    </message>
</context>
<context>
    <name>MachineCommands</name>
    <message>
        <source>(not set)</source>
        <translation>（未设置）</translation>
    </message>
    <message>
        <source>(unreadable)</source>
        <translation>（无法读取）</translation>
    </message>
    <message>
        <source>cannot open the machine settings (%1) for writing; an administrator's rights are needed</source>
        <translation>无法以写入方式打开本机设置（%1）；需要管理员权限</translation>
    </message>
    <message>
        <source>cannot open the machine settings (%1) for writing: %2</source>
        <translation>无法以写入方式打开本机设置（%1）：%2</translation>
    </message>
    <message>
        <source>the unit must be a whole number from -2147483648 to 2147483647, not "%1"</source>
        <translation>单位必须是 -2147483648 到 2147483647 之间的整数，而不是“%1”</translation>
    </message>
    <message>
        <source>warning: unit %1 is not in the database's table dw (labcard-admin unit list shows the units): the lock screen shows the enrolment panel until it is</source>
        <translation>警告：数据库的 dw 表中没有单位 %1（labcard-admin unit list 可列出各单位）：在它加入之前，锁屏会一直显示单位识别码面板</translation>
    </message>
    <message>
        <source>the database knows it: %1</source>
        <translation>数据库中有此单位：%1</translation>
    </message>
    <message>
        <source>not checked against the database: %1</source>
        <translation>未能与数据库核对：%1</translation>
    </message>
    <message>
        <source>this computer's unit is now %1</source>
        <translation>本机的单位现为 %1</translation>
    </message>
    <message>
        <source>the computer number "%1" takes %2 bytes of the Chinese code page; the lock screen takes at most %3</source>
        <translation>机号“%1”在中文代码页中占 %2 字节；锁屏最多接受 %3 字节</translation>
    </message>
    <message>
        <source>this computer's number is now "%1"</source>
        <translation>本机的机号现为“%1”</translation>
    </message>
    <message>
        <source>machine takes show, set-unit N or set-computer-no TEXT</source>
        <translation>machine 后面应为 show、set-unit N 或 set-computer-no TEXT</translation>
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
        <translation>%1：不是普通文件</translation>
    </message>
    <message>
        <source>%1: another writer has held the lock for more than %2 seconds</source>
        <translation>%1：另一个写入者占用锁已超过 %2 秒</translation>
    </message>
    <message>
        <source>%1: missing, or not the file of the store's owner; a write by root (for example labcard-admin machine set-computer-no) makes it afresh</source>
        <translation>%1：缺失，或不属于存储文件的所有者；由 root 写入一次（例如 labcard-admin machine set-computer-no）即可重新建立</translation>
    </message>
</context>
<context>
    <name>MachineStoreFileFormat</name>
    <message>
        <source>Machine settings store "%1", line %2: %3</source>
        <translation>本机设置存储“%1”，第 %2 行：%3</translation>
    </message>
    <message>
        <source>binary data (a zero character)</source>
        <translation>二进制数据（零字符）</translation>
    </message>
    <message>
        <source>binary data (control character %1)</source>
        <translation>二进制数据（控制字符 %1）</translation>
    </message>
    <message>
        <source>broken UTF-16 text</source>
        <translation>损坏的 UTF-16 文本</translation>
    </message>
    <message>
        <source>UTF-16 text cut in the middle</source>
        <translation>UTF-16 文本在中途被截断</translation>
    </message>
    <message>
        <source>binary data (a zero byte)</source>
        <translation>二进制数据（零字节）</translation>
    </message>
    <message>
        <source>not UTF-8 text</source>
        <translation>不是 UTF-8 文本</translation>
    </message>
    <message>
        <source>broken escape "\" at the end of the line</source>
        <translation>行末有不完整的转义“\”</translation>
    </message>
    <message>
        <source>broken escape "\%1" (only \\ and \" are allowed)</source>
        <translation>错误的转义“\%1”（只允许 \\ 和 \"）</translation>
    </message>
    <message>
        <source>missing closing quote</source>
        <translation>缺少右引号</translation>
    </message>
    <message>
        <source>a key line must end with "]"</source>
        <translation>键行必须以“]”结尾</translation>
    </message>
    <message>
        <source>removing a key ("[-") is not supported in this file</source>
        <translation>此文件不支持删除键（“[-”）</translation>
    </message>
    <message>
        <source>unknown root key "%1"</source>
        <translation>未知的根键“%1”</translation>
    </message>
    <message>
        <source>empty part in the key name</source>
        <translation>键名中有空的部分</translation>
    </message>
    <message>
        <source>Machine settings store: the %1 "%2" cannot be kept in the store file; nothing was written</source>
        <translation>本机设置存储：%1“%2”无法保存在存储文件中；没有写入任何内容</translation>
    </message>
    <message>
        <source>key name</source>
        <translation>键名</translation>
    </message>
    <message>
        <source>value name</source>
        <translation>值名</translation>
    </message>
    <message>
        <source>Machine settings store "%1" is too large (more than %2 bytes); it cannot be a settings file</source>
        <translation>本机设置存储“%1”太大（超过 %2 字节），不可能是设置文件</translation>
    </message>
    <message>
        <source>the file must begin with the line "%1"</source>
        <translation>文件必须以“%1”这一行开头</translation>
    </message>
    <message>
        <source>a value before the first key line</source>
        <translation>第一个键行之前出现了值</translation>
    </message>
    <message>
        <source>a value line must begin with a quoted name or @</source>
        <translation>值行必须以带引号的名称或 @ 开头</translation>
    </message>
    <message>
        <source>missing "=" after the value name</source>
        <translation>值名之后缺少“=”</translation>
    </message>
    <message>
        <source>unexpected text after the closing quote</source>
        <translation>右引号之后有多余的文字</translation>
    </message>
    <message>
        <source>a dword needs 1 to 8 hexadecimal digits, not "%1"</source>
        <translation>dword 需要 1 到 8 位十六进制数字，而不是“%1”</translation>
    </message>
    <message>
        <source>missing ":" after "%1"</source>
        <translation>“%1”之后缺少“:”</translation>
    </message>
    <message>
        <source>unknown value type "%1"</source>
        <translation>未知的值类型“%1”</translation>
    </message>
    <message>
        <source>the value ends with "\" but no line continues it</source>
        <translation>值以“\”结尾，但没有续行</translation>
    </message>
    <message>
        <source>removing a value ("=-") is not supported in this file</source>
        <translation>此文件不支持删除值（“=-”）</translation>
    </message>
    <message>
        <source>value "%1" appears twice in [%2]</source>
        <translation>值“%1”在 [%2] 中出现了两次</translation>
    </message>
    <message>
        <source>the file is empty; it must begin with the line "%1"</source>
        <translation>文件为空；它必须以“%1”这一行开头</translation>
    </message>
    <message>
        <source>"%1" is not a hexadecimal byte</source>
        <translation>“%1”不是十六进制字节</translation>
    </message>
</context>
<context>
    <name>OdbcConnectionString</name>
    <message>
        <source>part %1 of the connection string %2</source>
        <translation>连接字符串的第 %1 部分%2</translation>
    </message>
    <message>
        <source>the connection string holds a key that labcard does not know (known keys: %1)</source>
        <translation>连接字符串中有 labcard 不认识的键（已知的键：%1）</translation>
    </message>
    <message>
        <source>the connection string gives %1 twice</source>
        <translation>连接字符串中 %1 出现了两次</translation>
    </message>
    <message>
        <source>%1 must be True or False</source>
        <translation>%1 必须是 True 或 False</translation>
    </message>
    <message>
        <source>Provider names no SQL Server provider (SQLOLEDB.1 is one)</source>
        <translation>Provider 指定的不是 SQL Server 提供程序（例如 SQLOLEDB.1）</translation>
    </message>
    <message>
        <source>Network Address names no host</source>
        <translation>Network Address 没有指定主机</translation>
    </message>
    <message>
        <source>Use Procedure for Prepare must be 0, 1 or 2</source>
        <translation>Use Procedure for Prepare 必须是 0、1 或 2</translation>
    </message>
    <message>
        <source>Packet Size must be a number from 512 to 32767</source>
        <translation>Packet Size 必须是 512 到 32767 之间的数</translation>
    </message>
    <message>
        <source>has no "=" between key and value</source>
        <translation>的键和值之间没有“=”</translation>
    </message>
    <message>
        <source>has no key before "="</source>
        <translation>的“=”之前没有键</translation>
    </message>
    <message>
        <source>has a quoted value without its closing quote</source>
        <translation>的带引号的值缺少右引号</translation>
    </message>
    <message>
        <source>goes on after its quoted value</source>
        <translation>在带引号的值之后还有内容</translation>
    </message>
    <message>
        <source>has a braced value without its closing brace</source>
        <translation>的带花括号的值缺少右花括号</translation>
    </message>
    <message>
        <source>goes on after its braced value</source>
        <translation>在带花括号的值之后还有内容</translation>
    </message>
    <message>
        <source>%1 holds "};", which the FreeTDS driver cannot take</source>
        <translation>%1 中含有 FreeTDS 驱动程序无法接受的“};”</translation>
    </message>
    <message>
        <source>%1 must be True or False (or Optional, Mandatory, Strict)</source>
        <translation>%1 必须是 True 或 False（或 Optional、Mandatory、Strict）</translation>
    </message>
    <message>
        <source>%1 must be SSPI, True or False</source>
        <translation>%1 必须是 SSPI、True 或 False</translation>
    </message>
    <message>
        <source>Application Intent must be ReadWrite: labcard writes registrations, which a read-only connection cannot</source>
        <translation>Application Intent 必须是 ReadWrite：labcard 要写入上机记录，只读连接做不到</translation>
    </message>
    <message>
        <source>%1 cannot be passed on: the ODBC driver "%2" has no such setting (remove %1, or name another driver in OdbcDriver)</source>
        <translation>无法传递 %1：ODBC 驱动程序“%2”没有这项设置（请去掉 %1，或在 OdbcDriver 中指定别的驱动程序）</translation>
    </message>
    <message>
        <source>Integrated Security (Windows authentication) through the FreeTDS driver needs Kerberos, which labcard does not set up: give User ID and Password instead (a SQL Server login, or DOMAIN\user for a Windows account)</source>
        <translation>通过 FreeTDS 驱动程序使用 Integrated Security（Windows 身份验证）需要 Kerberos，而 labcard 不设置 Kerberos：请改为给出 User ID 和 Password（SQL Server 登录名，或 Windows 账户的 DOMAIN\user）</translation>
    </message>
    <message>
        <source>Use Encryption for Data=Strict needs ODBC Driver 18 for SQL Server; the ODBC driver "%1" cannot encrypt that way</source>
        <translation>Use Encryption for Data=Strict 需要 ODBC Driver 18 for SQL Server；ODBC 驱动程序“%1”不能这样加密</translation>
    </message>
    <message>
        <source>Trust Server Certificate=False cannot be honoured: the FreeTDS driver does not check the server's certificate for labcard (leave the key out to encrypt unchecked, or use ODBC Driver 18 for SQL Server)</source>
        <translation>Trust Server Certificate=False 无法做到：FreeTDS 驱动程序不会为 labcard 检查服务器的证书（去掉这个键则加密但不检查证书，或改用 ODBC Driver 18 for SQL Server）</translation>
    </message>
    <message>
        <source>the port of Network Address must be a number from 1 to 65535</source>
        <translation>Network Address 的端口必须是 1 到 65535 之间的数字</translation>
    </message>
    <message>
        <source>the connection string names no server (Data Source or Network Address)</source>
        <translation>连接字符串没有指定服务器（Data Source 或 Network Address）</translation>
    </message>
</context>
<context>
    <name>OfflineDropBox</name>
    <message>
        <source>the registration cannot be kept: %1</source>
        <translation>登记无法保存：%1</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>%1 does not hold a count</source>
        <translation>%1 中没有数目</translation>
    </message>
    <message>
        <source>the offline queue: %1</source>
        <translation>离线队列：%1</translation>
    </message>
    <message>
        <source>%1 cannot be started: %2</source>
        <translation>无法启动 %1：%2</translation>
    </message>
    <message>
        <source>%1 did not finish within %2 seconds</source>
        <translation>%1 未在 %2 秒内结束</translation>
    </message>
    <message>
        <source>%1 ended abnormally</source>
        <translation>%1 异常结束</translation>
    </message>
    <message>
        <source>%1 failed (exit %2)</source>
        <translation>%1 失败（退出码 %2）</translation>
    </message>
    <message>
        <source>%1 gave no count</source>
        <translation>%1 未给出数目</translation>
    </message>
    <message>
        <source>the offline queue: %1: %2</source>
        <translation>离线队列：%1：%2</translation>
    </message>
    <message>
        <source>cannot be renamed</source>
        <translation>无法改名</translation>
    </message>
    <message>
        <source>the event log cannot be written</source>
        <translation>无法写入事件日志</translation>
    </message>
</context>
<context>
    <name>OfflinePickup</name>
    <message>
        <source>not a plain file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>太大</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>无法读取</translation>
    </message>
</context>
<context>
    <name>OfflineRegistration</name>
    <message>
        <source>registration not handed over: %1</source>
        <translation>登记未能交出：%1</translation>
    </message>
</context>
<context>
    <name>OfflineStore</name>
    <message>
        <source>the file does not exist</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>offline store %1: %2</source>
        <translation>离线存储 %1：%2</translation>
    </message>
</context>
<context>
    <name>OfflineSystemRound</name>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>QueueCommands</name>
    <message>
        <source>refused</source>
        <translation>被拒绝</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>等待中</translation>
    </message>
    <message>
        <source>%1 waiting, %2 refused (%3)</source>
        <translation>%1 条等待，%2 条被拒绝（%3）</translation>
    </message>
    <message>
        <source>no queued registration has the id "%1"</source>
        <translation>队列中没有编号为“%1”的登记</translation>
    </message>
    <message>
        <source>dropped %1</source>
        <translation>已删除 %1</translation>
    </message>
    <message>
        <source>%1 picked up, %2 not registrations</source>
        <translation>收取 %1 条，%2 个不是登记</translation>
    </message>
    <message>
        <source>%1 left in the drop folder: their user's share of the queue is full</source>
        <translation>%1 条留在投递文件夹中：其用户在队列中的份额已满</translation>
    </message>
    <message>
        <source>%1 delivered, %2 refused, %3 still waiting</source>
        <translation>上传 %1 条，被拒绝 %2 条，仍有 %3 条等待</translation>
    </message>
    <message>
        <source>%1 refused rows put back in line</source>
        <translation>%1 条被拒绝的登记重新排队</translation>
    </message>
    <message>
        <source>standalone mode is off and nothing waits</source>
        <translation>单机模式未开启，也没有等待上传的登记</translation>
    </message>
    <message numerus="yes">
        <source>the database server cannot be reached; %n registration(s) wait</source>
        <translation>
            <numerusform>无法连接数据库服务器；%n 次登记在等待</numerusform>
        </translation>
    </message>
    <message>
        <source>queue takes show, deliver, retry or drop ID</source>
        <translation>queue 后面应为 show、deliver、retry 或 drop ID</translation>
    </message>
    <message>
        <source>nothing queued (no queue file %1)</source>
        <translation>没有排队的登记（没有队列文件 %1）</translation>
    </message>
</context>
<context>
    <name>RecordDatabase</name>
    <message>
        <source>the result has no column %1</source>
        <translation>结果中没有列 %1</translation>
    </message>
    <message>
        <source>no database connection is open</source>
        <translation>没有打开的数据库连接</translation>
    </message>
    <message>
        <source>table jl has no column djid (made by an earlier labcard): registrations are written without their id, so a try repeated after a lost answer may write a second row; run labcard-admin upgrade as the database's owner</source>
        <translation>表 jl 没有 djid 列（由早期的 labcard 建立）：登记写入时不带登记标识，连接中断后重试的登记可能被写入两次；请以数据库所有者身份运行 labcard-admin upgrade</translation>
    </message>
    <message>
        <source>the database cannot be reached: %1</source>
        <translation>无法连接数据库：%1</translation>
    </message>
    <message>
        <source>a registration kept on this computer was written with the time of its delivery, as the server refused its own (%1)</source>
        <translation>一条保存在本机的登记以上传时的时间写入，因为服务器拒绝了它自己的时间（%1）</translation>
    </message>
    <message>
        <source>the database did not answer within the action's time</source>
        <translation>数据库未在此操作的时限内应答</translation>
    </message>
</context>
<context>
    <name>RegistrationSubmission</name>
    <message>
        <source>请填写上级人姓名！！</source>
        <translation>请填写上级人姓名！！</translation>
    </message>
    <message>
        <source>机号长度超限，请缩短文字长度！</source>
        <translation>机号长度超限，请缩短文字长度！</translation>
    </message>
    <message>
        <source>computer number not remembered: %1</source>
        <translation>未能保存机号：%1</translation>
    </message>
    <message>
        <source>registration not confirmed: %1</source>
        <translation>登记未得到确认：%1</translation>
    </message>
    <message>
        <source>registration not written in time: %1</source>
        <translation>登记未能及时写入：%1</translation>
    </message>
    <message>
        <source>labcard ends: the registration could not be completed: %1</source>
        <translation>labcard 退出：登记未能完成：%1</translation>
    </message>
</context>
<context>
    <name>SessionEnd</name>
    <message>
        <source>this user hands registrations to the system's delivery part, which takes no session ends</source>
        <translation>此用户的登记交由系统的投递部分写入，而它不接收使用结束的记录</translation>
    </message>
    <message>
        <source>the end of session %1 (%2) was not recorded: %3</source>
        <translation>登记 %1 的使用结束（%2）未能记录：%3</translation>
    </message>
</context>
<context>
    <name>SettingsFileRights</name>
    <message>
        <source>the link</source>
        <translation>链接</translation>
    </message>
    <message>
        <source>too many symbolic links on the way to it</source>
        <translation>路径上的符号链接太多</translation>
    </message>
    <message>
        <source>the link %1 cannot be read</source>
        <translation>无法读取链接 %1</translation>
    </message>
    <message>
        <source>%1: the installation settings file is refused: %2; it holds the database password and the browser command, so only root (or the file's owner) may be able to change it</source>
        <translation>%1：拒绝使用安装设置文件：%2；该文件含有数据库密码和浏览器命令，只能由 root（或文件的所有者）修改</translation>
    </message>
    <message>
        <source>who is not root</source>
        <translation>而不是 root</translation>
    </message>
    <message>
        <source>who is neither root nor %1, who runs this</source>
        <translation>既不是 root，也不是运行本程序的 %1</translation>
    </message>
    <message>
        <source>%1 %2 belongs to %3, %4</source>
        <translation>%1 %2 属于 %3，%4</translation>
    </message>
    <message>
        <source>the file</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>the folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>%1 %2 may be written by %3 (mode %4)</source>
        <translation>%1 %2 可以被%3写入（权限 %4）</translation>
    </message>
    <message>
        <source>every user</source>
        <translation>所有用户</translation>
    </message>
    <message>
        <source>its group</source>
        <translation>其所属组</translation>
    </message>
</context>
<context>
    <name>SqlConnection</name>
    <message>
        <source>the database driver reported a failure without a text</source>
        <translation>数据库驱动程序报告了失败，但没有给出说明</translation>
    </message>
    <message>
        <source>the database driver gave no statement handle</source>
        <translation>数据库驱动程序没有给出语句句柄</translation>
    </message>
    <message>
        <source>the database driver refused the command time-out</source>
        <translation>数据库驱动程序拒绝了命令超时设置</translation>
    </message>
</context>
<context>
    <name>StartUpSequence</name>
    <message>
        <source>labcard ends: the database cannot be reached: %1</source>
        <translation>labcard 退出：无法连接数据库：%1</translation>
    </message>
    <message>
        <source>数据库服务器正忙或尚未就绪，%1 秒后自动重试。</source>
        <translation>数据库服务器正忙或尚未就绪，%1 秒后自动重试。</translation>
    </message>
    <message>
        <source>the system's delivery part has kept no profile of this computer's unit (labcard-admin queue deliver, run as root, keeps it)</source>
        <translation>系统的投送部分没有保存本机单位的资料（以 root 身份运行 labcard-admin queue deliver 即可保存）</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>上机登记</source>
        <translation>上机登记</translation>
    </message>
    <message>
        <source>若没有单位标识码请点此获取</source>
        <translation>若没有单位标识码请点此获取</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>首次运行请在下列文本框中输入单位识别码</source>
        <translation>首次运行请在下列文本框中输入单位识别码</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>[重新登记]</source>
        <translation>[重新登记]</translation>
    </message>
    <message>
        <source>%1条登记待上传</source>
        <translation>%1条登记待上传</translation>
    </message>
</context>
<context>
    <name>UnitEnrolment</name>
    <message>
        <source>单位标识码必须为数字，请检查！</source>
        <translation>单位标识码必须为数字，请检查！</translation>
    </message>
    <message>
        <source>单位标识码不存在，请先完成注册以获取标识码！</source>
        <translation>单位标识码不存在，请先完成注册以获取标识码！</translation>
    </message>
    <message>
        <source>单位标识码已确认，请重新运行软件完成记录！</source>
        <translation>单位标识码已确认，请重新运行软件完成记录！</translation>
    </message>
    <message>
        <source>labcard ends: the database cannot be reached: %1</source>
        <translation>labcard 退出：无法连接数据库：%1</translation>
    </message>
</context>
<context>
    <name>UsageReport</name>
    <message>
        <source>周一</source>
        <translation>周一</translation>
    </message>
    <message>
        <source>周二</source>
        <translation>周二</translation>
    </message>
    <message>
        <source>周三</source>
        <translation>周三</translation>
    </message>
    <message>
        <source>周四</source>
        <translation>周四</translation>
    </message>
    <message>
        <source>周五</source>
        <translation>周五</translation>
    </message>
    <message>
        <source>周六</source>
        <translation>周六</translation>
    </message>
    <message>
        <source>周日</source>
        <translation>周日</translation>
    </message>
    <message>
        <source>（空）</source>
        <translation>（空）</translation>
    </message>
    <message>
        <source>每天的登记次数</source>
        <translation>每天的登记次数</translation>
    </message>
    <message>
        <source>工作日</source>
        <translation>工作日</translation>
    </message>
    <message>
        <source>周末</source>
        <translation>周末</translation>
    </message>
    <message>
        <source>一周中每小时的登记次数</source>
        <translation>一周中每小时的登记次数</translation>
    </message>
    <message>
        <source>少</source>
        <translation>少</translation>
    </message>
    <message>
        <source>多（最多 %1 次）</source>
        <translation>多（最多 %1 次）</translation>
    </message>
    <message>
        <source>登记次数</source>
        <translation>登记次数</translation>
    </message>
    <message>
        <source>表格</source>
        <translation>表格</translation>
    </message>
    <message>
        <source>上机使用报告</source>
        <translation>上机使用报告</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 至 %2</translation>
    </message>
    <message>
        <source>%1 起</source>
        <translation>%1 起</translation>
    </message>
    <message>
        <source>全部单位</source>
        <translation>全部单位</translation>
    </message>
    <message>
        <source>时间按数据库中记录的登记时间计算，不换算时区。生成于 %1。</source>
        <translation>时间按数据库中记录的登记时间计算，不换算时区。生成于 %1。</translation>
    </message>
    <message>
        <source>时间段</source>
        <translation>时间段</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>计算机</source>
        <translation>计算机</translation>
    </message>
    <message>
        <source>班级</source>
        <comment>how many</comment>
        <translation>班级</translation>
    </message>
    <message>
        <source>这段时间没有登记。</source>
        <translation>这段时间没有登记。</translation>
    </message>
    <message>
        <source>有 %1 次登记的时间无法读取：它们计入总数、计算机和班级，不计入每天和每小时的统计。</source>
        <translation>有 %1 次登记的时间无法读取：它们计入总数、计算机和班级，不计入每天和每小时的统计。</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>每天</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>一周中的每小时</source>
        <translation>一周中的每小时</translation>
    </message>
    <message>
        <source>每台计算机</source>
        <translation>每台计算机</translation>
    </message>
    <message>
        <source>每台计算机的登记次数</source>
        <translation>每台计算机的登记次数</translation>
    </message>
    <message>
        <source>计算机编号</source>
        <translation>计算机编号</translation>
    </message>
    <message>
        <source>每个班级</source>
        <translation>每个班级</translation>
    </message>
    <message>
        <source>每个班级的登记次数</source>
        <translation>每个班级的登记次数</translation>
    </message>
    <message>
        <source>班级</source>
        <comment>column heading</comment>
        <translation>班级</translation>
    </message>
    <message>
        <source>上机次数</source>
        <translation>上机次数</translation>
    </message>
    <message>
        <source>使用时长（小时）</source>
        <translation>使用时长（小时）</translation>
    </message>
    <message>
        <source>平均每次（小时）</source>
        <translation>平均每次（小时）</translation>
    </message>
    <message>
        <source>最多同时使用</source>
        <translation>最多同时使用</translation>
    </message>
    <message>
        <source>最多同时使用的时间</source>
        <translation>最多同时使用的时间</translation>
    </message>
    <message>
        <source>没有记录结束的上机</source>
        <translation>没有记录结束的上机</translation>
    </message>
    <message>
        <source>使用时长</source>
        <translation>使用时长</translation>
    </message>
    <message>
        <source>一次上机从登记开始，到计算机记录的结束为止。没有记录结束的上机到同一台计算机的下一次登记为止，但最长 %1 小时；记录的结束晚于下一次登记时，到下一次登记为止。跨过午夜或整点的上机分别计入各天、各小时。只计算这段时间内、不晚于现在的部分。</source>
        <translation>一次上机从登记开始，到计算机记录的结束为止。没有记录结束的上机到同一台计算机的下一次登记为止，但最长 %1 小时；记录的结束晚于下一次登记时，到下一次登记为止。跨过午夜或整点的上机分别计入各天、各小时。只计算这段时间内、不晚于现在的部分。</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>每天的使用时长</source>
        <translation>每天的使用时长</translation>
    </message>
    <message>
        <source>每天使用的小时数</source>
        <translation>每天使用的小时数</translation>
    </message>
    <message>
        <source>一周中每小时的使用时长</source>
        <translation>一周中每小时的使用时长</translation>
    </message>
    <message>
        <source>一周中每小时使用的小时数</source>
        <translation>一周中每小时使用的小时数</translation>
    </message>
    <message>
        <source>多（最多 %1 小时）</source>
        <translation>多（最多 %1 小时）</translation>
    </message>
    <message>
        <source>每台计算机的使用时长</source>
        <translation>每台计算机的使用时长</translation>
    </message>
    <message>
        <source>每台计算机使用的小时数</source>
        <translation>每台计算机使用的小时数</translation>
    </message>
    <message>
        <source>每个班级的使用时长</source>
        <translation>每个班级的使用时长</translation>
    </message>
    <message>
        <source>每个班级使用的小时数</source>
        <translation>每个班级使用的小时数</translation>
    </message>
    <message>
        <source>使用中</source>
        <translation>使用中</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>未见</source>
        <translation>未见</translation>
    </message>
    <message>
        <source>机房</source>
        <translation>机房</translation>
    </message>
    <message>
        <source>截至 %1。连续 %2 天没有登记的计算机标为“未见”。</source>
        <translation>截至 %1。连续 %2 天没有登记的计算机标为“未见”。</translation>
    </message>
    <message>
        <source>还没有计算机登记过。</source>
        <translation>还没有计算机登记过。</translation>
    </message>
    <message>
        <source>单位 %1 %2</source>
        <translation>单位 %1 %2</translation>
    </message>
</context>
<context>
    <name>WebAddress</name>
    <message>
        <source>The address "%1" is not a web page (http or https)</source>
        <translation>地址“%1”不是网页（http 或 https）</translation>
    </message>
</context>
<context>
    <name>WebPageOpener</name>
    <message>
        <source>The browser "%1" could not be started: %2</source>
        <translation>无法启动浏览器“%1”：%2</translation>
    </message>
    <message>
        <source>the command line names no program</source>
        <translation>命令行中没有指定程序</translation>
    </message>
    <message>
        <source>it ended with exit code %1</source>
        <translation>它以退出码 %1 结束</translation>
    </message>
    <message>
        <source>it was ended by signal %1</source>
        <translation>它被信号 %1 终止</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>labcard ends: %1</source>
        <translation>labcard 退出：%1</translation>
    </message>
    <message>
        <source>labcard ends: it needs an X11 session and cannot lock the screen of this Wayland session. The lab's logins must use X11 sessions: choose them in the display manager's settings (see labcard's README)</source>
        <translation>labcard 退出：本程序需要 X11 会话，无法锁定此 Wayland 会话的屏幕。机房的登录必须使用 X11 会话：请在显示管理器的设置中选择 X11 会话（见 labcard 的 README）</translation>
    </message>
</context>
</TS>
