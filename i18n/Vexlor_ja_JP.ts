<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Body</name>
    <message>
        <source>Do Nothin</source>
        <translation>何もしない</translation>
    </message>
    <message>
        <source>Vexlor</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectStat</name>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retrying</source>
        <translation>再接続中</translation>
    </message>
</context>
<context>
    <name>LogArea</name>
    <message>
        <source>Keep at End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log Area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verbose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write To</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SDL3c</name>
    <message>
        <source>[%1] : Axis [%2] = [%3]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] : Button [%2] = [%3]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] : Controller Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] : Controller [%2] Connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SetStrip</name>
    <message>
        <source>Action Sets:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Stars</name>
    <message>
        <source>6057</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action</source>
        <translation>動作</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvane</source>
        <translation>Vexlor</translation>
    </message>
    <message>
        <source>Corvane.key</source>
        <translation>Vexlor.key</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key File Name</source>
        <translation>keyファイル名</translation>
    </message>
    <message>
        <source>Name on Stares</source>
        <translation>Stars名</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>ポート</translation>
    </message>
    <message>
        <source>Stars Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stars:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>localhost</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StarsLink</name>
    <message>
        <source>Stopped retrying the connection to %1</source>
        <translation>%1 への再接続を止めました</translation>
    </message>
</context>
</TS>
