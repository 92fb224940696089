<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>ActionSetTable</name>
    <message>
        <source>Action Sets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActionTable</name>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Using</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AssignTable</name>
    <message>
        <source>Assigns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controller ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ActionIds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
</context>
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
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Buttons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action Sets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controllers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assigns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jogs</source>
        <translation>ジョグ</translation>
    </message>
    <message>
        <source>Log kept in %1</source>
        <translation>ログを %1 に記録します</translation>
    </message>
    <message>
        <source>No controller connected: plug one in (USB or Bluetooth).</source>
        <translation>コントローラが接続されていません: USB か Bluetooth で接続してください。</translation>
    </message>
    <message>
        <source>No controller connected</source>
        <translation>コントローラ未接続</translation>
    </message>
    <message>
        <source>Plug a game controller in by USB, or pair it over Bluetooth: its panel then shows here, headed by the id that the CONTROLLER lines give it.</source>
        <translation>ゲームコントローラを USB で接続するか Bluetooth でペアリングしてください: そのパネルが、CONTROLLER 行で決まる ID を見出しにしてここに表示されます。</translation>
    </message>
    <message>
        <source>Stop all pressed in the window</source>
        <translation>ウィンドウで全停止が押されました</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>ドライブ</translation>
    </message>
</context>
<context>
    <name>ButtonCatalogue</name>
    <message>
        <source>Buttons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID of Button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name of Button</source>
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
    <name>ControllerCatalogue</name>
    <message>
        <source>Controllers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type Id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other Info</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Dispatcher</name>
    <message>
        <source>Stars: %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (not sent: locked by %1)</source>
        <translation> (未送信: %1 がロック中)</translation>
    </message>
    <message>
        <source> (not sent: %1)</source>
        <translation> (未送信: %1)</translation>
    </message>
    <message>
        <source>Activate %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deactivate %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DriveEngine</name>
    <message>
        <source>%1 did not say its motor stopped within %2 s: %3 stays at rest until its input is back at rest</source>
        <translation>%1 から %2 秒以内にモータ停止の知らせがありません: 入力が中立に戻るまで %3 は動かしません</translation>
    </message>
</context>
<context>
    <name>DriveTable</name>
    <message>
        <source>Drives</source>
        <translation>ドライブ</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>コントローラ</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>入力</translation>
    </message>
    <message>
        <source>Node</source>
        <translation>ノード</translation>
    </message>
    <message>
        <source>Plus Command</source>
        <translation>プラス方向コマンド</translation>
    </message>
    <message>
        <source>Minus Command</source>
        <translation>マイナス方向コマンド</translation>
    </message>
    <message>
        <source>Stop Command</source>
        <translation>停止コマンド</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Using</source>
        <translation>使用</translation>
    </message>
</context>
<context>
    <name>JogTable</name>
    <message>
        <source>Jogs</source>
        <translation>ジョグ</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>コントローラ</translation>
    </message>
    <message>
        <source>Axis</source>
        <translation>軸</translation>
    </message>
    <message>
        <source>Node</source>
        <translation>ノード</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>コマンド</translation>
    </message>
    <message>
        <source>Stop Command</source>
        <translation>停止コマンド</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Using</source>
        <translation>使用</translation>
    </message>
</context>
<context>
    <name>LockBanner</name>
    <message>
        <source>Unlock here</source>
        <translation>ここでロック解除</translation>
    </message>
    <message>
        <source>Locked by %1</source>
        <translation>%1 がロック中</translation>
    </message>
    <message>
        <source>Locked by %1: %2</source>
        <translation>%1 がロック中: %2</translation>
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
    <message>
        <source>The log file %1 cannot be written (%2): its lines are only shown here</source>
        <translation>ログファイル %1 に書き込めません (%2): ログはここに表示するだけです</translation>
    </message>
    <message>
        <source>no file name</source>
        <translation>ファイル名なし</translation>
    </message>
</context>
<context>
    <name>Pad</name>
    <message>
        <source>Controller id %1 (from the CONTROLLER lines); SDL&apos;s name: %2; details: %3</source>
        <translation>コントローラID %1 (CONTROLLER 行による); SDL での名前: %2; 詳細: %3</translation>
    </message>
    <message>
        <source>Controller %1: %2</source>
        <translation>コントローラ %1: %2</translation>
    </message>
    <message>
        <source>Power: %1</source>
        <translation>電源: %1</translation>
    </message>
</context>
<context>
    <name>PadPower</name>
    <message>
        <source>wired</source>
        <translation>有線</translation>
    </message>
    <message>
        <source>wireless</source>
        <translation>無線</translation>
    </message>
    <message>
        <source>battery %1%</source>
        <translation>バッテリー %1%</translation>
    </message>
    <message>
        <source>battery level unknown</source>
        <translation>バッテリー残量不明</translation>
    </message>
    <message>
        <source>charging, %1%</source>
        <translation>充電中 %1%</translation>
    </message>
    <message>
        <source>charging</source>
        <translation>充電中</translation>
    </message>
    <message>
        <source>battery full</source>
        <translation>充電完了</translation>
    </message>
    <message>
        <source>power unknown</source>
        <translation>電源不明</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>%1 left the server while moving: its stop goes out when it is back</source>
        <translation>%1 が移動中にサーバから離れました: 戻ったときに停止を送ります</translation>
    </message>
    <message>
        <source>%1 left the server</source>
        <translation>%1 がサーバから離れました</translation>
    </message>
    <message>
        <source>%1 is back on the server</source>
        <translation>%1 がサーバに戻りました</translation>
    </message>
</context>
<context>
    <name>PowerWatch</name>
    <message>
        <source>[%1] : Controller %2 [%3] battery almost empty: %4%</source>
        <translation>[%1] : コントローラ %2 [%3] バッテリーがほぼ空です: %4%</translation>
    </message>
    <message>
        <source>[%1] : Controller %2 [%3] battery low: %4%</source>
        <translation>[%1] : コントローラ %2 [%3] バッテリー残量低下: %4%</translation>
    </message>
</context>
<context>
    <name>ReadingsPanel</name>
    <message>
        <source>Readings</source>
        <translation>読み値</translation>
    </message>
    <message>
        <source>moving</source>
        <translation>移動中</translation>
    </message>
    <message>
        <source>Stale: not logged in to the server</source>
        <translation>古い値: サーバに未ログイン</translation>
    </message>
    <message>
        <source>Stale: %1 left the server</source>
        <translation>古い値: %1 がサーバから離れました</translation>
    </message>
    <message>
        <source>Stale: no new value since the log-in</source>
        <translation>古い値: ログイン後の新しい値なし</translation>
    </message>
    <message>
        <source>at limit</source>
        <translation>リミット</translation>
    </message>
    <message>
        <source>(stale)</source>
        <translation>(古い値)</translation>
    </message>
</context>
<context>
    <name>RemoteLock</name>
    <message>
        <source>Locked by %1</source>
        <translation>%1 がロックしました</translation>
    </message>
    <message>
        <source>Locked by %1: %2</source>
        <translation>%1 がロックしました: %2</translation>
    </message>
    <message>
        <source>Unlocked by %1</source>
        <translation>%1 がロックを解除しました</translation>
    </message>
    <message>
        <source>Unlocked here; the lock was held by %1</source>
        <translation>ここでロックを解除しました (%1 のロック)</translation>
    </message>
    <message>
        <source>Refused %1 from %2: %3</source>
        <translation>%2 からの %1 を拒否しました: %3</translation>
    </message>
</context>
<context>
    <name>ReplyLog</name>
    <message>
        <source>%1 is down: %2 not done</source>
        <translation>%1 はサーバにいません: %2 は未実行</translation>
    </message>
    <message>
        <source>%1 refused %2: %3</source>
        <translation>%1 が %2 を拒否: %3</translation>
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
    <message>
        <source>SDL could not be started, no controller will be seen: %1</source>
        <translation>SDL を開始できません。コントローラは認識されません: %1</translation>
    </message>
</context>
<context>
    <name>SetStrip</name>
    <message>
        <source>Action Sets:</source>
        <translation>動作セット:</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>有効</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>無効</translation>
    </message>
</context>
<context>
    <name>SignalWatcher</name>
    <message>
        <source>Termination, interrupt and hang-up signals are not watched (%1): one would end the program at once, without stopping what moves</source>
        <translation>終了・割り込み・ハングアップのシグナルを監視できません (%1): シグナルを受けると、動いているものを止めずに直ちに終了します</translation>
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
    <name>StarsClient</name>
    <message>
        <source>not connected</source>
        <translation>未接続</translation>
    </message>
    <message>
        <source>not logged in</source>
        <translation>未ログイン</translation>
    </message>
    <message>
        <source>write failed</source>
        <translation>書き込み失敗</translation>
    </message>
    <message>
        <source>---- Snd %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No server host given: not connecting</source>
        <translation>サーバのホストがありません: 接続しません</translation>
    </message>
    <message>
        <source>Port &quot;%1&quot; is not a number from 1 to 65535: not connecting</source>
        <translation>ポート &quot;%1&quot; は 1 から 65535 の数ではありません: 接続しません</translation>
    </message>
</context>
<context>
    <name>StarsLink</name>
    <message>
        <source>Stopped retrying the connection to %1</source>
        <translation>%1 への再接続を止めました</translation>
    </message>
    <message>
        <source>Connection to %1 cancelled</source>
        <translation>%1 への接続を取り消しました</translation>
    </message>
    <message>
        <source>Retrying the connection to %1 every %2 s</source>
        <translation>%1 への再接続を %2 秒ごとに試みます</translation>
    </message>
    <message>
        <source>Stars server %1: %2</source>
        <translation>Starsサーバ %1: %2</translation>
    </message>
    <message>
        <source>Log-in to %1 did not succeed; not retrying</source>
        <translation>%1 へのログインに失敗しました。再接続しません</translation>
    </message>
    <message>
        <source>Stars server %1: no answer to the connection request within %2 s</source>
        <translation>Starsサーバ %1: %2 秒以内に接続要求への応答がありません</translation>
    </message>
    <message>
        <source>Stars server %1 did not close the connection within %2 s; connection dropped</source>
        <translation>Starsサーバ %1 が %2 秒以内に接続を閉じませんでした。接続を破棄しました</translation>
    </message>
    <message>
        <source>no challenge from the server within %1 s; connection closed</source>
        <translation>%1 秒以内にサーバからチャレンジがありません。接続を閉じました</translation>
    </message>
    <message>
        <source>no answer to the key from the server within %1 s; connection closed</source>
        <translation>%1 秒以内にサーバからキーへの応答がありません。接続を閉じました</translation>
    </message>
    <message>
        <source>line from the server too long; connection closed</source>
        <translation>サーバからの行が長すぎます。接続を閉じました</translation>
    </message>
    <message>
        <source>msg from stars[%1]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnected to %1</source>
        <translation>%1 に再接続しました</translation>
    </message>
    <message>
        <source>Connected To Stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I have no key to exchange with Stars.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sending key [%1][%2]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>opening key file [%1]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t open key file [%1]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 line logged as sent did not go out: the connection ended</source>
        <translation>送信と記録した 1 行は送られませんでした: 接続が切れました</translation>
    </message>
    <message numerus="yes">
        <source>%n lines logged as sent did not go out: the connection ended</source>
        <translation>
            <numerusform>送信と記録した %n 行は送られませんでした: 接続が切れました</numerusform>
        </translation>
    </message>
    <message>
        <source>the server does not read what is sent (more than %1 KiB waiting); connection closed</source>
        <translation>サーバが送信を読み取りません (%1 KiB 以上が待機中)。接続を閉じました</translation>
    </message>
    <message>
        <source>Log-in to %1 cancelled; connecting again</source>
        <translation>%1 へのログインを取り消し、接続し直します</translation>
    </message>
    <message>
        <source>Key file [%1] is not a regular file</source>
        <translation>keyファイル [%1] は通常のファイルではありません</translation>
    </message>
    <message>
        <source>Key file [%1] is larger than %2 KiB</source>
        <translation>keyファイル [%1] が %2 KiB を超えています</translation>
    </message>
    <message>
        <source>Log-in refused by the server: %1</source>
        <translation>サーバがログインを拒否しました: %1</translation>
    </message>
    <message>
        <source>Log-in not accepted by the server, which answered: %1</source>
        <translation>サーバがログインを受け付けませんでした。応答: %1</translation>
    </message>
</context>
<context>
    <name>StopAllButton</name>
    <message>
        <source>Stop all</source>
        <translation>全停止</translation>
    </message>
    <message>
        <source>Send the stop command of every jog and every drive now, whether the panel is locked or not (%1)</source>
        <translation>すべてのジョグとドライブの停止コマンドを今すぐ送ります。ロック中でも送ります (%1)</translation>
    </message>
    <message>
        <source>Sends the stop command of every jog and every drive now, whether the panel is locked or not. Shortcut: %1, wherever the focus is in this window.</source>
        <translation>すべてのジョグとドライブの停止コマンドを今すぐ送ります。ロック中でも送ります。ショートカット: %1 (このウィンドウのどこにフォーカスがあっても有効)</translation>
    </message>
</context>
<context>
    <name>StopLedger</name>
    <message>
        <source>%1 does not move: %2 is not on the server, and its stop goes first when it is back</source>
        <translation>%1 は動かしません: %2 がサーバにいません。戻ったときに最初に停止を送ります</translation>
    </message>
    <message numerus="yes">
        <source>%1 did not confirm the stop of %2 (%3 sent %n times): the motor may still be moving</source>
        <translation>
            <numerusform>%1 が %2 の停止を確認しません (%3 を %n 回送信): モータがまだ動いている可能性があります</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Watcher</name>
    <message>
        <source>Readings follow %1</source>
        <translation>%1 の読み値を追跡します</translation>
    </message>
    <message>
        <source>The server does not relay the events asked for: %1</source>
        <translation>サーバが要求したイベントを中継しません: %1</translation>
    </message>
    <message>
        <source>Reading %1 from %2: %3</source>
        <translation>読み値 %1 (%2): %3</translation>
    </message>
</context>
</TS>
