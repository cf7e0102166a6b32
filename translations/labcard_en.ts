<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
    <name>IdFile</name>
    <message>
        <source>Cannot open file "%1". %2</source>
        <translation>Cannot open file "%1". %2</translation>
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
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>正在连接服务器…</source>
        <translation>Connecting to the server…</translation>
    </message>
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
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>[重新登记]</source>
        <translation>[Register again]</translation>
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
</context>
</TS>
