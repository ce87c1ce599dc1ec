<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message><source>地图</source><translation>Map</translation></message>
    <message><source>飞机</source><translation>Aircraft</translation></message>
    <message><source>飞行计划</source><translation>Flight Plan</translation></message>
    <message><source>已添加 %1 到飞行计划</source><translation>Added %1 to the flight plan</translation></message>
    <message><source>推机</source><translation>Pushback</translation></message>
    <message><source>故障</source><translation>Failures</translation></message>
    <message><source>天气</source><translation>Weather</translation></message>
    <message><source>视角</source><translation>View</translation></message>
    <message><source>仪表</source><translation>Instruments</translation></message>
    <message><source>统计</source><translation>Statistics</translation></message>
    <message><source>远程控制</source><translation>Remote Control</translation></message>
    <message><source>联飞</source><translation>Network</translation></message>
    <message><source>设置</source><translation>Settings</translation></message>
    <message><source>模拟器: 未连接</source><translation>Simulator: Not connected</translation></message>
    <message><source>FPS: --</source><translation>FPS: --</translation></message>
    <message><source>位置: --</source><translation>Position: --</translation></message>
    <message><source>模拟器: %1 已连接</source><translation>Simulator: %1 connected</translation></message>
    <message><source>位置: %1 %2 | ALT: %3ft</source><translation>Position: %1 %2 | ALT: %3ft</translation></message>
    <message><source>正在连接 X-Plane...</source><translation>Connecting to X-Plane...</translation></message>
    <message><source>MSFS 2024 导航数据导入需要 MSFS 2024 正在运行且 SimConnect 已连接。</source><translation>Importing MSFS 2024 navigation data needs MSFS 2024 running with SimConnect connected.</translation></message>
    <message><source>MSFS 2024 导航数据导入未成功。请确认 MSFS 2024 正在运行且 SimConnect 已连接。</source><translation>The MSFS 2024 navigation data import did not succeed. Please make sure MSFS 2024 is running and SimConnect is connected.</translation></message>
    <message><source>SimConnect 连接正被另一项请求占用，请稍后再导入 MSFS 2024 导航数据。</source><translation>The SimConnect connection is in use by another request. Please import the MSFS 2024 navigation data again in a moment.</translation></message>
    <message><source>导入 MSFS 2024 导航数据中...</source><translation>Importing MSFS 2024 navigation data...</translation></message>
    <message><source>选择 Navigraph 数据目录（包含 navigraph-nav-base 和 navigraph-nav-jepp）</source><translation>Choose the Navigraph data folder (containing navigraph-nav-base and navigraph-nav-jepp)</translation></message>
    <message><source>MSFS 2024 导航数据导入完成
%1 个机场, %2 个导航设施, %3 个航路点, %4 个程序
数据库: %5</source><translation>MSFS 2024 navigation data import complete
%1 airports, %2 navaids, %3 waypoints, %4 procedures
Database: %5</translation></message>
    <message><source>MSFS 2024 + Navigraph 导入完成
%1 个机场, %2 个导航设施, %3 个航路点, %4 个程序
数据库: %5</source><translation>MSFS 2024 + Navigraph import complete
%1 airports, %2 navaids, %3 waypoints, %4 procedures
Database: %5</translation></message>
    <message><source>叠加 Navigraph 增量数据中...</source><translation>Overlaying Navigraph incremental data...</translation></message>
    <message><source>MSFS 2020 + Navigraph 导入完成
%1 个机场, %2 个导航设施, %3 个航路点, %4 个航路段
数据库: %5</source><translation>MSFS 2020 + Navigraph import complete
%1 airports, %2 navaids, %3 waypoints, %4 airway segments
Database: %5</translation></message>
    <message><source>已导入 %1 导航设施, %2 航路点, %3 航路段
%4 程序, %5 程序段, %6 机场元数据
数据库: %7</source><translation>Imported %1 navaids, %2 waypoints, %3 airway segments
%4 procedures, %5 procedure legs, %6 airport metadata rows
Database: %7</translation></message>
    <message><source>已导入 %1 个机场, %2 个导航设施
数据库: %3</source><translation>Imported %1 airports, %2 navaids
Database: %3</translation></message>
    <message><source>导入 P3D 场景数据中...</source><translation>Importing P3D scenery...</translation></message>
    <message><source>导入 MSFS 2020 场景数据中...</source><translation>Importing MSFS 2020 scenery...</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
    <message><source>导入失败</source><translation>Import failed</translation></message>
    <message><source>导入阶段 %1 未成功，数据库未更新为启动数据库。
数据库: %2</source><translation>Import stage %1 did not succeed; the database was not made the start-up database.
Database: %2</translation></message>
    <message><source>导入完成</source><translation>Import complete</translation></message>
    <message><source>导入导航数据中...</source><translation>Importing navigation data...</translation></message>
    <message><source>未找到 apt.dat，请确认选择了正确的 X-Plane 目录。
期望路径: %1</source><translation>apt.dat not found; please make sure you chose the right X-Plane folder.
Expected path: %1</translation></message>
    <message><source>导入已取消</source><translation>Import cancelled</translation></message>
    <message><source>导入已取消，数据库未更新为启动数据库。
数据库: %1</source><translation>The import was cancelled; the database was not made the start-up database.
Database: %1</translation></message>
    <message><source>已导入 %1 个机场, %2 个导航设施, %3 个航路点, %4 个航路段, %5 个离场/进场程序
数据库: %6</source><translation>Imported %1 airports, %2 navaids, %3 waypoints, %4 airway segments, %5 departure/arrival procedures
Database: %6</translation></message>
    <message><source>加载中...</source><translation>Loading...</translation></message>
    <message><source>● 已连接</source><translation>● Connected</translation></message>
    <message><source>● 连接中...</source><translation>● Connecting...</translation></message>
    <message><source>● 连接失败</source><translation>● Connection failed</translation></message>
    <message><source>● 离线</source><translation>● Offline</translation></message>
    <message><source>文件(&amp;F)</source><translation>&amp;File</translation></message>
    <message><source>导入飞行计划...</source><translation>Import Flight Plan...</translation></message>
    <message><source>退出</source><translation>Exit</translation></message>
    <message><source>视图(&amp;V)</source><translation>&amp;View</translation></message>
    <message><source>全屏</source><translation>Fullscreen</translation></message>
    <message><source>工具(&amp;T)</source><translation>&amp;Tools</translation></message>
    <message><source>导入场景数据库...</source><translation>Import Scenery Database...</translation></message>
    <message><source>导入扇区文件...</source><translation>Import Sector File...</translation></message>
    <message><source>连接模拟器</source><translation>Connect Simulator</translation></message>
    <message><source>断开连接</source><translation>Disconnect</translation></message>
    <message><source>保存场景预设...</source><translation>Save Scenario Preset...</translation></message>
    <message><source>加载场景预设...</source><translation>Load Scenario Preset...</translation></message>
    <message><source>开始飞行追踪</source><translation>Start Flight tracking</translation></message>
    <message><source>停止飞行追踪</source><translation>Stop Flight tracking</translation></message>
    <message><source>飞行回放...</source><translation>Flight Playback...</translation></message>
    <message><source>飞行追踪已停止</source><translation>Flight tracking stopped</translation></message>
    <message><source>飞行追踪已开始</source><translation>Flight tracking started</translation></message>
    <message><source>帮助(&amp;H)</source><translation>&amp;Help</translation></message>
    <message><source>检查更新...</source><translation>Check for Updates...</translation></message>
    <message><source>&lt;a href=&quot;update&quot; style=&quot;color:#4caf50; text-decoration:none;&quot;&gt;⬆ 新版本 %1 可用&lt;/a&gt;</source><translation>&lt;a href=&quot;update&quot; style=&quot;color:#4caf50; text-decoration:none;&quot;&gt;⬆ New version %1 available&lt;/a&gt;</translation></message>
    <message><source>更新</source><translation>Update</translation></message>
    <message><source>无法安装更新：%1</source><translation>Cannot install the update: %1</translation></message>
    <message><source>关于 Tolmar</source><translation>About Tolmar</translation></message>
    <message><source>提示</source><translation>Notice</translation></message>
    <message><source>保存场景</source><translation>Save Scenario</translation></message>
    <message><source>场景名称:</source><translation>Scenario name:</translation></message>
    <message><source>保存失败</source><translation>Save failed</translation></message>
    <message><source>无效的场景名称: %1</source><translation>Invalid scenario name: %1</translation></message>
    <message><source>无法保存场景文件: %1</source><translation>Cannot save the scenario file: %1</translation></message>
    <message><source>没有找到场景预设文件
目录: %1</source><translation>No scenario preset files found
Folder: %1</translation></message>
    <message><source>加载场景</source><translation>Load Scenario</translation></message>
    <message><source>选择场景:</source><translation>Choose a scenario:</translation></message>
    <message><source>Tolmar v0.3.0

Flight Simulator Utility Software
飞行模拟器伴侣与教员站

Supports MSFS/P3D/FSX/X-Plane</source><translation>Tolmar v0.3.0

Flight Simulator Utility Software
Companion and instructor station for flight simulators

Supports MSFS/P3D/FSX/X-Plane</translation></message>
    <message><source>选择扇区文件</source><translation>Choose Sector File</translation></message>
    <message><source>扇区文件 (*.txt *.sua *.aip);;GeoJSON (*.geojson *.json);;EuroScope (*.sct *.ese);;所有文件 (*)</source><translation>Sector files (*.txt *.sua *.aip);;GeoJSON (*.geojson *.json);;EuroScope (*.sct *.ese);;All files (*)</translation></message>
    <message><source>已加载扇区: %1</source><translation>Sectors loaded: %1</translation></message>
    <message><source>部分空域未读取</source><translation>Some Airspaces Left Out</translation></message>
    <message><source>已加载 %1 个扇区: %2
%3</source><translation>%1 sectors loaded: %2
%3</translation></message>
    <message><source>无法加载扇区文件: %1
%2</source><translation>Cannot load sector file: %1
%2</translation></message>
    <message><source>检查更新</source><translation>Check for Updates</translation></message>
    <message><source>已是最新版本 (%1)。</source><translation>You have the latest version (%1).</translation></message>
    <message><source>无法检查更新：%1</source><translation>Could not check for updates: %1</translation></message>
    <message><source>无法检查更新：未配置更新服务器。</source><translation>Could not check for updates: no update server is configured.</translation></message>
    <message><source>没有已连接的 Agent 飞机：场景保存的是教员站中各 Agent 的飞机。</source><translation>No agent aircraft is connected: a scenario saves the aircraft of the agents connected to the instructor station.</translation></message>
</context>
<context>
    <name>SettingsTab</name>
    <message><source>模拟器连接</source><translation>Simulator Connection</translation></message>
    <message><source>启动时自动连接模拟器</source><translation>Connect to the simulator automatically at start</translation></message>
    <message><source>X-Plane 所在机器的 IP</source><translation>IP of the machine running X-Plane</translation></message>
    <message><source>端口:</source><translation>Port:</translation></message>
    <message><source>X-Plane UDP 端口(默认 49000)</source><translation>X-Plane UDP port (default 49000)</translation></message>
    <message><source>测试连接</source><translation>Test Connection</translation></message>
    <message><source>导航数据</source><translation>Navigation Data</translation></message>
    <message><source>获取方式:</source><translation>Source mode:</translation></message>
    <message><source>离线数据库</source><translation>Offline database</translation></message>
    <message><source>自动（在线优先）</source><translation>Automatic (online first)</translation></message>
    <message><source>数据源:</source><translation>Data source:</translation></message>
    <message><source>设为默认</source><translation>Set as default</translation></message>
    <message><source>勾选后,无模拟器连接时使用此数据源</source><translation>When checked, this data source is used while no simulator is connected</translation></message>
    <message><source>加载</source><translation>Load</translation></message>
    <message><source>加载已导入的导航数据到当前地图</source><translation>Load the imported navigation data into the map</translation></message>
    <message><source>导入导航数据</source><translation>Import Navigation Data</translation></message>
    <message><source>从下方选择的目录导入导航数据</source><translation>Import navigation data from the folder chosen below</translation></message>
    <message><source>浏览...</source><translation>Browse...</translation></message>
    <message><source>X-Plane 安装目录(自动检测)</source><translation>X-Plane installation folder (detected automatically)</translation></message>
    <message><source>自动从 x-plane_install_*.txt 检测</source><translation>Detected automatically from x-plane_install_*.txt</translation></message>
    <message><source>MSFS LocalCache 目录(自动检测)</source><translation>MSFS LocalCache folder (detected automatically)</translation></message>
    <message><source>自动检测 MSFS 2020/2024 LocalCache 目录</source><translation>Detects the MSFS 2020/2024 LocalCache folders automatically</translation></message>
    <message><source>Prepar3D / FSX 安装目录(自动检测)</source><translation>Prepar3D / FSX installation folder (detected automatically)</translation></message>
    <message><source>自动检测 Prepar3D / FSX 安装目录</source><translation>Detects the Prepar3D / FSX installation folders automatically</translation></message>
    <message><source>连接模拟器时自动切换数据源</source><translation>Switch the data source when a simulator connects</translation></message>
    <message><source>● 连接中...</source><translation>● Connecting...</translation></message>
    <message><source>刷新数据</source><translation>Refresh Data</translation></message>
    <message><source>清除缓存</source><translation>Clear Cache</translation></message>
    <message><source>正在刷新...</source><translation>Refreshing...</translation></message>
    <message><source>确定清除所有在线导航数据缓存？清除后需要重新下载。</source><translation>Clear all cached online navigation data? It will have to be downloaded again.</translation></message>
    <message><source>缓存已清除</source><translation>Cache cleared</translation></message>
    <message><source>通用</source><translation>General</translation></message>
    <message><source>语言:</source><translation>Language:</translation></message>
    <message><source>最小化到系统托盘</source><translation>Minimize to system tray</translation></message>
    <message><source>自动检查更新</source><translation>Check for updates automatically</translation></message>
    <message><source>检查更新</source><translation>Check Updates</translation></message>
    <message><source>日志级别:</source><translation>Log level:</translation></message>
    <message><source>用户名:</source><translation>User name:</translation></message>
    <message><source>SimBrief 用户名</source><translation>SimBrief user name</translation></message>
    <message><source>关于</source><translation>About</translation></message>
    <message><source>Tolmar v0.3.0
飞行模拟器辅助控制软件
模拟器连接 · 导航数据 · 教员席

支持 MSFS 2020/2024, P3D, FSX, X-Plane</source><translation>Tolmar v0.3.0
Flight simulator companion and control software
Simulator link · Navigation data · Instructor station

Supports MSFS 2020/2024, P3D, FSX, X-Plane</translation></message>
    <message><source>选择 X-Plane 安装目录</source><translation>Choose the X-Plane installation folder</translation></message>
    <message><source>选择 MSFS LocalCache 目录</source><translation>Choose the MSFS LocalCache folder</translation></message>
    <message><source>选择 Prepar3D / FSX 安装目录</source><translation>Choose the Prepar3D / FSX installation folder</translation></message>
    <message><source>已加载: %1</source><translation>Loaded: %1</translation></message>
    <message><source>数据库不存在，请先导入</source><translation>Database not found, please import first</translation></message>
    <message><source>选择 X-Plane 根目录或 Navigraph 数据目录</source><translation>Choose the X-Plane root folder or a Navigraph data folder</translation></message>
    <message><source>选择 MSFS 2020 LocalCache 目录</source><translation>Choose the MSFS 2020 LocalCache folder</translation></message>
    <message><source>选择 MSFS LocalCache 或 Navigraph 数据目录</source><translation>Choose the MSFS LocalCache folder or a Navigraph data folder</translation></message>
    <message><source>导入 %1 导航数据将增量更新现有数据库 %2，是否继续？</source><translation>Importing %1 navigation data will update the existing database %2. Continue?</translation></message>
    <message><source>导入 %1 导航数据将覆盖现有数据库 %2，是否继续？</source><translation>Importing %1 navigation data will overwrite the existing database %2. Continue?</translation></message>
    <message><source>确认导入</source><translation>Confirm Import</translation></message>
    <message><source>导入 %1 导航数据将创建数据库 %2，是否继续？</source><translation>Importing %1 navigation data will create the database %2. Continue?</translation></message>
</context>
<context>
    <name>NavDataSession</name>
    <message><source>内置数据</source><translation>Built-in data</translation></message>
</context>
<context>
    <name>OfflineNavDataProvider</name>
    <message><source>离线数据库</source><translation>Offline database</translation></message>
</context>
<context>
    <name>OnlineNavDataProvider</name>
    <message><source>已连接 · %1</source><translation>Connected · %1</translation></message>
    <message><source>正在连接...</source><translation>Connecting...</translation></message>
    <message><source>离线模式（使用缓存）</source><translation>Offline mode (using cache)</translation></message>
    <message><source>连接失败</source><translation>Connection failed</translation></message>
</context>
<context>
    <name>Msfs2024NavImporter</name>
    <message><source>注册设施定义...</source><translation>Registering facility definitions...</translation></message>
    <message><source>加载机场列表...</source><translation>Loading the airport list...</translation></message>
    <message><source>加载机场设施数量...</source><translation>Loading airport facility counts...</translation></message>
    <message><source>设施数量</source><translation>Facility counts</translation></message>
    <message><source>加载机场基本信息...</source><translation>Loading airport basic information...</translation></message>
    <message><source>基本信息</source><translation>Basic information</translation></message>
    <message><source>加载频率信息...</source><translation>Loading frequencies...</translation></message>
    <message><source>频率</source><translation>Frequencies</translation></message>
    <message><source>加载跑道信息...</source><translation>Loading runways...</translation></message>
    <message><source>跑道</source><translation>Runways</translation></message>
    <message><source>加载程序信息 (SID/STAR/Approach)...</source><translation>Loading procedures (SID/STAR/Approach)...</translation></message>
    <message><source>程序</source><translation>Procedures</translation></message>
    <message><source>广度优先遍历导航设施...</source><translation>Walking navigation facilities breadth-first...</translation></message>
    <message><source>加载导航设施... (%1 已处理, %2 队列剩余)</source><translation>Loading navigation facilities... (%1 processed, %2 queued)</translation></message>
    <message><source>写入数据库...</source><translation>Writing the database...</translation></message>
    <message><source>导入完成</source><translation>Import complete</translation></message>
</context>
<context>
    <name>BridgeTab</name>
    <message><source>端口:</source><translation>Port:</translation></message>
    <message><source>启动服务器</source><translation>Start Server</translation></message>
    <message><source>停止服务器</source><translation>Stop Server</translation></message>
    <message><source>服务器未启动</source><translation>Server not started</translation></message>
    <message><source>量程:</source><translation>Range:</translation></message>
    <message><source>雷达量程</source><translation>Radar range</translation></message>
    <message><source>Agent ID</source><translation>Agent ID</translation></message>
    <message><source>呼号</source><translation>Callsign</translation></message>
    <message><source>模拟器</source><translation>Simulator</translation></message>
    <message><source>主机</source><translation>Host</translation></message>
    <message><source>状态</source><translation>Status</translation></message>
    <message><source>高度(ft)</source><translation>Altitude (ft)</translation></message>
    <message><source>地速(kt)</source><translation>Ground speed (kt)</translation></message>
    <message><source>模式</source><translation>Mode</translation></message>
    <message><source>+ 添加 Agent</source><translation>+ Add Agent</translation></message>
    <message><source>- 移除</source><translation>- Remove</translation></message>
    <message><source>错误</source><translation>Error</translation></message>
    <message><source>无法启动服务器</source><translation>Cannot start the server</translation></message>
    <message><source>服务器运行中 (端口 %1)</source><translation>Server running (port %1)</translation></message>
    <message><source>服务器已停止</source><translation>Server stopped</translation></message>
    <message><source>Agent 连接被拒绝: %1</source><translation>Agent connection rejected: %1</translation></message>
    <message><source>机器验证失败</source><translation>machine verification failed</translation></message>
    <message><source>自动</source><translation>Auto</translation></message>
    <message><source>显示</source><translation>Display</translation></message>
    <message><source>已连接</source><translation>Connected</translation></message>
    <message><source>无法启动服务器：%1</source><translation>Cannot start the server: %1</translation></message>
</context>
<context>
    <name>AgentEditDialog</name>
    <message><source>添加 Agent</source><translation>Add Agent</translation></message>
    <message><source>主机:</source><translation>Host:</translation></message>
    <message><source>端口:</source><translation>Port:</translation></message>
    <message><source>标签:</source><translation>Label:</translation></message>
    <message><source>可选标签（如：学员1-XP12）</source><translation>Optional label (e.g. Student1-XP12)</translation></message>
    <message><source>确定</source><translation>OK</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
</context>
<context>
    <name>TargetPanel</name>
    <message><source>本机</source><translation>This machine</translation></message>
    <message><source>目标选择</source><translation>Target</translation></message>
    <message><source>收起目标选择</source><translation>Collapse target selection</translation></message>
    <message><source>展开目标选择</source><translation>Expand target selection</translation></message>
</context>
<context>
    <name>AtcPanel</name>
    <message><source>目标:</source><translation>Target:</translation></message>
    <message><source>航向:</source><translation>Heading:</translation></message>
    <message><source>高度:</source><translation>Altitude:</translation></message>
    <message><source>速度:</source><translation>Speed:</translation></message>
    <message><source>直飞:</source><translation>Direct:</translation></message>
    <message><source>应答机:</source><translation>Transponder:</translation></message>
    <message><source>本机</source><translation>This machine</translation></message>
    <message><source>空管指令</source><translation>ATC Instructions</translation></message>
    <message><source>空管指令 ▲</source><translation>ATC Instructions ▲</translation></message>
    <message><source>CLB</source><translation>CLB</translation></message>
    <message><source>DES</source><translation>DES</translation></message>
    <message><source>LVL</source><translation>LVL</translation></message>
    <message><source>HDG</source><translation>HDG</translation></message>
    <message><source>ALT</source><translation>ALT</translation></message>
    <message><source>SPD</source><translation>SPD</translation></message>
    <message><source>DIR</source><translation>DIR</translation></message>
    <message><source>XPDR</source><translation>XPDR</translation></message>
    <message><source>航路点</source><translation>Waypoint</translation></message>
    <message><source>选择目标飞机</source><translation>Choose the target aircraft</translation></message>
    <message><source>← 先选择一架 Agent 飞机</source><translation>← Choose an agent aircraft first</translation></message>
    <message><source>%1 未发送：%2 未连接</source><translation>%1 not sent: %2 is not connected</translation></message>
    <message><source>%1 已发送 %2 → %3</source><translation>%1 sent %2 → %3</translation></message>
    <message><source>%1 未发送：未填写航路点</source><translation>%1 not sent: no waypoint entered</translation></message>
    <message><source>%1 未发送：未填写有效数值</source><translation>%1 not sent: no valid value entered</translation></message>
</context>
<context>
    <name>MapTab</name>
    <message><source>机场</source><translation>Airports</translation></message>
    <message><source>跑道</source><translation>Runways</translation></message>
    <message><source>空域</source><translation>Airspaces</translation></message>
    <message><source>飞行计划</source><translation>Flight plan</translation></message>
    <message><source>飞机</source><translation>Aircraft</translation></message>
    <message><source>在线</source><translation>Online</translation></message>
    <message><source>显示 Tolmar Bridge 远程飞机</source><translation>Show Tolmar Bridge remote aircraft</translation></message>
    <message><source>显示数据标牌</source><translation>Show data blocks</translation></message>
    <message><source>显示航迹线</source><translation>Show track history</translation></message>
    <message><source>显示速度向量</source><translation>Show speed vectors</translation></message>
    <message><source>显示量程环</source><translation>Show range ring</translation></message>
    <message><source>暗色</source><translation>Dark</translation></message>
    <message><source>亮色</source><translation>Light</translation></message>
    <message><source>街景</source><translation>Street</translation></message>
    <message><source>卫星</source><translation>Satellite</translation></message>
    <message><source>搜索</source><translation>Search</translation></message>
    <message><source>定位</source><translation>Locate</translation></message>
    <message><source>远程</source><translation>Remote</translation></message>
    <message><source>标牌</source><translation>Labels</translation></message>
    <message><source>航迹</source><translation>Track</translation></message>
    <message><source>向量</source><translation>Vector</translation></message>
    <message><source>量程环</source><translation>Range ring</translation></message>
    <message><source>雷达量程</source><translation>Radar range</translation></message>
    <message><source>搜索 机场/航路点/导航设备...</source><translation>Search airports/waypoints/navaids...</translation></message>
    <message><source>[机场] %1 - %2 (%3)</source><translation>[Airport] %1 - %2 (%3)</translation></message>
    <message><source>[航路点] %1</source><translation>[Waypoint] %1</translation></message>
    <message><source>[机场]</source><translation>[Airport]</translation></message>
    <message><source>[机场] %1 - %2</source><translation>[Airport] %1 - %2</translation></message>
</context>
<context>
    <name>ElevationProfileWidget</name>
    <message><source>航路剖面 (航路有两个以上航路点时显示)</source><translation>Route profile (shown once the route has two or more waypoints)</translation></message>
</context>
<context>
    <name>QWidget</name>
    <message><source>航路高程剖面</source><translation>Route elevation profile</translation></message>
</context>
<context>
    <name>PfdWidget</name>
    <message><source>PFD</source><translation>PFD</translation></message>
</context>
<context>
    <name>UpdateDialog</name>
    <message><source>软件更新</source><translation>Software Update</translation></message>
    <message><source>跳过此版本</source><translation>Skip This Version</translation></message>
    <message><source>下载更新</source><translation>Download Update</translation></message>
    <message><source>重启并安装</source><translation>Restart and Install</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
    <message><source>发现新版本: %1</source><translation>New version available: %1</translation></message>
    <message><source>下载大小: %1 KB</source><translation>Download size: %1 KB</translation></message>
    <message><source>下载大小: %1 MB</source><translation>Download size: %1 MB</translation></message>
    <message><source>正在下载...</source><translation>Downloading...</translation></message>
    <message><source>下载中...</source><translation>Downloading...</translation></message>
    <message><source>正在下载: %1 / %2</source><translation>Downloading: %1 / %2</translation></message>
    <message><source>下载完成，点击「重启并安装」应用更新</source><translation>Download complete. Click &quot;Restart and Install&quot; to apply the update</translation></message>
    <message><source>更新失败: %1</source><translation>Update failed: %1</translation></message>
    <message><source>重试</source><translation>Retry</translation></message>
</context>
<context>
    <name>FlightPlanTab</name>
    <message><source>总距离: -- | 预计时间: -- | 预计燃油: --</source><translation>Total distance: -- | Est. time: -- | Est. fuel: --</translation></message>
    <message><source>从 SimBrief 获取 OFP 并填充飞行计划</source><translation>Fetch the OFP from SimBrief and fill the flight plan</translation></message>
    <message><source>机场选择</source><translation>Airports</translation></message>
    <message><source>航路</source><translation>Route</translation></message>
    <message><source>航路点</source><translation>Waypoints</translation></message>
    <message><source>航路点</source><comment>table column</comment><translation>Waypoint</translation></message>
    <message><source>出发:</source><translation>Departure:</translation></message>
    <message><source>跑道:</source><translation>Runway:</translation></message>
    <message><source>离场程序:</source><translation>SID:</translation></message>
    <message><source>到达:</source><translation>Arrival:</translation></message>
    <message><source>进场程序:</source><translation>STAR:</translation></message>
    <message><source>机型:</source><translation>Aircraft:</translation></message>
    <message><source>巡航高度:</source><translation>Cruise altitude:</translation></message>
    <message><source>航路输入:</source><translation>Route input:</translation></message>
    <message><source>SHA PIKAS IBEG ... (空格分隔航路点)</source><translation>SHA PIKAS IBEG ... (waypoints separated by blanks)</translation></message>
    <message><source>类型</source><translation>Type</translation></message>
    <message><source>距离</source><translation>Distance</translation></message>
    <message><source>航向</source><translation>Course</translation></message>
    <message><source>高度</source><translation>Altitude</translation></message>
    <message><source>备注</source><translation>Remarks</translation></message>
    <message><source>新建</source><translation>New</translation></message>
    <message><source>添加航路点</source><translation>Add Waypoint</translation></message>
    <message><source>删除航路点</source><translation>Delete Waypoint</translation></message>
    <message><source>⬆ 上移</source><translation>⬆ Up</translation></message>
    <message><source>⬇ 下移</source><translation>⬇ Down</translation></message>
    <message><source>导入</source><translation>Import</translation></message>
    <message><source>导出</source><translation>Export</translation></message>
    <message><source>同步到模拟器</source><translation>Send to Simulator</translation></message>
    <message><source>总距离: %1 nm | 预计时间: %2:%3 | 预计燃油: %4 kg</source><translation>Total distance: %1 nm | Est. time: %2:%3 | Est. fuel: %4 kg</translation></message>
    <message><source>航路点标识:</source><translation>Waypoint ident:</translation></message>
    <message><source>导入飞行计划</source><translation>Import Flight Plan</translation></message>
    <message><source>飞行计划 (*.pln *.fms);;PLN (*.pln);;FMS (*.fms)</source><translation>Flight plans (*.pln *.fms);;PLN (*.pln);;FMS (*.fms)</translation></message>
    <message><source>导入失败</source><translation>Import Failed</translation></message>
    <message><source>无法导入飞行计划文件</source><translation>The flight plan file could not be imported</translation></message>
    <message><source>提示</source><translation>Notice</translation></message>
    <message><source>没有可导出的飞行计划</source><translation>There is no flight plan to export</translation></message>
    <message><source>导出飞行计划</source><translation>Export Flight Plan</translation></message>
    <message><source>导出失败</source><translation>Export Failed</translation></message>
    <message><source>SimBrief 用户名:</source><translation>SimBrief user name:</translation></message>
    <message><source>请输入出发和到达机场 ICAO</source><translation>Please enter the departure and arrival airport ICAO codes</translation></message>
    <message><source>未连接模拟器，请先连接后再同步飞行计划。</source><translation>No simulator is connected. Please connect one before sending the flight plan.</translation></message>
    <message><source>无法导出飞行计划文件到:
%1</source><translation>The flight plan file could not be exported to:
%1</translation></message>
    <message><source>同步成功</source><translation>Sent</translation></message>
    <message><source>飞行计划已同步到 Agent:
%1 → %2
航路点: %3 个 | 距离: %4 nm | 巡航高度: %5 ft</source><translation>The flight plan was sent to the agent:
%1 → %2
Waypoints: %3 | Distance: %4 nm | Cruise altitude: %5 ft</translation></message>
    <message><source>目录未找到</source><translation>Folder Not Found</translation></message>
    <message><source>无法定位模拟器的飞行计划目录。请在设置中确认模拟器路径。</source><translation>The simulator's flight plan folder could not be found. Please check the simulator path in the settings.</translation></message>
    <message><source>飞行计划已加载到模拟器:
%1 → %2
航路点: %3 个 | 距离: %4 nm | 巡航高度: %5 ft</source><translation>The flight plan was loaded into the simulator:
%1 → %2
Waypoints: %3 | Distance: %4 nm | Cruise altitude: %5 ft</translation></message>
    <message><source>导出成功</source><translation>Exported</translation></message>
    <message><source>飞行计划已导出:
%1

MSFS 不支持 SimConnect 自动加载飞行计划。
请在模拟器 World Map 中加载该文件。

航路点: %2 个 | 距离: %3 nm | 巡航高度: %4 ft</source><translation>The flight plan was exported:
%1

MSFS cannot load a flight plan through SimConnect.
Please load the file in the simulator's World Map.

Waypoints: %2 | Distance: %3 nm | Cruise altitude: %4 ft</translation></message>
    <message><source>无法定位 X-Plane 目录，请使用“导出”按钮手动保存 .fms 文件到 X-Plane 的 Output/FMS plans/ 目录，然后在 X-Plane 中手动加载。</source><translation>The X-Plane folder could not be found. Please save the .fms file with the &quot;Export&quot; button into X-Plane's Output/FMS plans/ folder and load it in X-Plane.</translation></message>
    <message><source>飞行计划已导出:
%1

请在 X-Plane 的 GPS/FMS 中加载文件:
%3_%4.fms

航路点: %5 个 | 距离: %6 nm | 巡航高度: %7 ft</source><translation>The flight plan was exported:
%1

Please load this file in X-Plane's GPS/FMS:
%3_%4.fms

Waypoints: %5 | Distance: %6 nm | Cruise altitude: %7 ft</translation></message>
    <message><source>无法获取 SimBrief 飞行计划:
%1</source><translation>The SimBrief flight plan could not be fetched:
%1</translation></message>
    <message><source>飞行计划已导出到:
%1</source><translation>Flight plan exported to:
%1</translation></message>
    <message><source>飞行计划已导入，但请注意：</source><translation>The flight plan was imported, but note:</translation></message>
</context>
<context>
    <name>SimBriefService</name>
    <message><source>用户名不能为空</source><translation>The user name must not be empty</translation></message>
    <message><source>解析 SimBrief XML 失败</source><translation>Could not read the SimBrief XML</translation></message>
</context>
<context>
    <name>FlightPlanService</name>
    <message><source>只能导入 .pln 或 .fms 文件：%1</source><translation>Only .pln and .fms files can be imported: %1</translation></message>
    <message><source>无法打开文件：%1</source><translation>The file could not be opened: %1</translation></message>
    <message><source>文件大于 %1 字节，不是飞行计划。</source><translation>The file is larger than %1 bytes; it is not a flight plan.</translation></message>
    <message><source>无法读取文件：%1</source><translation>The file could not be read: %1</translation></message>
    <message><source>文件中没有航路点。</source><translation>The file holds no waypoints.</translation></message>
    <message><source>不是普通文件（可能是设备、管道或指向它们的链接），不能作为飞行计划读取：%1</source><translation>Not a regular file (perhaps a device, a pipe or a link to one); it cannot be read as a flight plan: %1</translation></message>
</context>
<context>
    <name>FlightPlanFiles</name>
    <message><source>这不是 FMS 飞行计划文件：开头没有 “I” 或 “A” 行和版本行。</source><translation>This is not an FMS flight plan file: it does not begin with an “I” or “A” line and a version line.</translation></message>
    <message><source>不支持的 FMS 版本：%1（可读取版本 3 和 1100）。</source><translation>Unsupported FMS version: %1 (versions 3 and 1100 can be read).</translation></message>
    <message><source>FMS 文件第 %1 行无法读取：%2</source><translation>Line %1 of the FMS file cannot be read: %2</translation></message>
    <message><source>航路点 %1 没有位置。</source><translation>Waypoint %1 has no position.</translation></message>
    <message><source>航路点 %1 的位置无法读取：%2</source><translation>The position of waypoint %1 cannot be read: %2</translation></message>
    <message><source>PLN 文件无法读取（第 %1 行）：%2</source><translation>The PLN file cannot be read (line %1): %2</translation></message>
    <message><source>PLN 文件的元素嵌套超过 %1 层，不是飞行计划。</source><translation>The PLN file nests its elements deeper than %1 levels; it is not a flight plan.</translation></message>
    <message><source>PLN 文件的航路点超过 %1 个，不是飞行计划。</source><translation>The PLN file holds more than %1 waypoints; it is not a flight plan.</translation></message>
    <message><source>这些航路点在文件中没有位置，导航数据中也找不到：%1</source><translation>These waypoints have no position in the file and cannot be found in the navigation data: %1</translation></message>
    <message><source>FMS 文件的航路点超过 %1 个，不是飞行计划。</source><translation>The FMS file holds more than %1 waypoints; it is not a flight plan.</translation></message>
    <message><source>文件头说有 %1 个条目，只找到 %2 个</source><translation>its header announces %1 entries, only %2 were found</translation></message>
    <message><source>FMS 文件不完整：%1。</source><translation>The FMS file is cut off: %1.</translation></message>
    <message><source>FMS 文件的条目数不对（%1），但最后一个条目是目的地机场 %2，已按完整文件读取。</source><translation>The FMS file's entry count is wrong (%1), but its last entry is the destination airport %2, so it was read as a complete file.</translation></message>
</context>
<context>
    <name>RouteText</name>
    <message><source>航路中的 “%1” 既不是已知的航路点，也不是连接前后两点的航路。</source><translation>“%1” in the route is neither a known waypoint nor an airway joining the points before and after it.</translation></message>
</context>
<context>
    <name>SelectRunwayDialog</name>
    <message><source>确定</source><translation>OK</translation></message>
    <message><source>取消</source><translation>Cancel</translation></message>
    <message><source>选择跑道 - %1</source><translation>Select Runway - %1</translation></message>
</context>
<context>
    <name>SelectProcedureDialog</name>
    <message><source>进近</source><translation>Approach</translation></message>
    <message><source>选择%1 - %2</source><translation>Select %1 - %2</translation></message>
    <message><source>跑道:</source><translation>Runway:</translation></message>
    <message><source>全部跑道</source><translation>All runways</translation></message>
</context>
<context>
    <name>AirportFrequencyWidget</name>
    <message><source>ICAO 代码</source><translation>ICAO code</translation></message>
    <message><source>查询</source><translation>Search</translation></message>
    <message><source>类型</source><translation>Type</translation></message>
    <message><source>频率</source><translation>Frequency</translation></message>
    <message><source>名称</source><translation>Name</translation></message>
    <message><source>未找到 %1</source><translation>%1 not found</translation></message>
</context>
<context>
    <name>AircraftTab</name>
    <message><source>学员飞机的油箱未知，油量只能在学员的模拟器中加载</source><translation>The student's tanks are unknown here: fuel is loaded in the student's own simulator</translation></message>
    <message><source>飞机信息</source><translation>Aircraft Info</translation></message>
    <message><source>机型:</source><translation>Type:</translation></message>
    <message><source>注册号:</source><translation>Registration:</translation></message>
    <message><source>引擎:</source><translation>Engines:</translation></message>
    <message><source>重量:</source><translation>Weight:</translation></message>
    <message><source>位置与速度</source><translation>Position and Speed</translation></message>
    <message><source>AP 控制</source><translation>AP Control</translation></message>
    <message><source>飞控面状态</source><translation>Control Surfaces</translation></message>
    <message><source>起落架:</source><translation>Gear:</translation></message>
    <message><source>襟翼:</source><translation>Flaps:</translation></message>
    <message><source>刹车:</source><translation>Brake:</translation></message>
    <message><source>减速板:</source><translation>Speed Brake:</translation></message>
    <message><source>升降配平:</source><translation>Elevator Trim:</translation></message>
    <message><source>方向配平:</source><translation>Rudder Trim:</translation></message>
    <message><source>副翼配平:</source><translation>Aileron Trim:</translation></message>
    <message><source>可视化:</source><translation>Visual:</translation></message>
    <message><source>引擎参数</source><translation>Engines</translation></message>
    <message><source>状态</source><translation>State</translation></message>
    <message><source>油门</source><translation>Throttle</translation></message>
    <message><source>频率调谐</source><translation>Radio Tuning</translation></message>
    <message><source>飞机定位</source><translation>Aircraft Positioning</translation></message>
    <message><source>油量与载重</source><translation>Fuel and Payload</translation></message>
    <message><source>活塞</source><translation>Piston</translation></message>
    <message><source>喷气</source><translation>Jet</translation></message>
    <message><source>涡桨</source><translation>Turboprop</translation></message>
    <message><source>直升机</source><translation>Helicopter</translation></message>
    <message><source>火箭</source><translation>Rocket</translation></message>
    <message><source>引擎</source><translation>Engine</translation></message>
    <message><source>释放</source><translation>Released</translation></message>
    <message><source>收回</source><translation>Retracted</translation></message>
    <message><source>着火</source><translation>Fire</translation></message>
    <message><source>运行</source><translation>Running</translation></message>
    <message><source>停止</source><translation>Stopped</translation></message>
    <message><source>放下</source><translation>Down</translation></message>
    <message><source>收起</source><translation>Up</translation></message>
    <message><source>地面</source><translation>Ground</translation></message>
    <message><source>空中</source><translation>Airborne</translation></message>
    <message><source>ICAO</source><translation>ICAO</translation></message>
    <message><source>模式:</source><translation>Mode:</translation></message>
    <message><source>定位</source><translation>Locate</translation></message>
    <message><source>跑道:</source><translation>Runway:</translation></message>
    <message><source>跑道起飞</source><translation>Runway Takeoff</translation></message>
    <message><source>短五边 (3nm)</source><translation>Short Final (3nm)</translation></message>
    <message><source>长五边 (10nm)</source><translation>Long Final (10nm)</translation></message>
    <message><source>15nm 进近</source><translation>15nm Approach</translation></message>
    <message><source>起落航线</source><translation>Traffic Pattern</translation></message>
    <message><source>Vectors 引导</source><translation>Radar Vectors</translation></message>
    <message><source>停机位</source><translation>Parking</translation></message>
    <message><source>自由坐标</source><translation>Free Coordinates</translation></message>
    <message><source>Downwind 左</source><translation>Downwind Left</translation></message>
    <message><source>Downwind 右</source><translation>Downwind Right</translation></message>
    <message><source>Base 左</source><translation>Base Left</translation></message>
    <message><source>Base 右</source><translation>Base Right</translation></message>
    <message><source>Crosswind 左</source><translation>Crosswind Left</translation></message>
    <message><source>Crosswind 右</source><translation>Crosswind Right</translation></message>
    <message><source>起落航线:</source><translation>Pattern:</translation></message>
    <message><source>右侧</source><translation>Right</translation></message>
    <message><source>左侧</source><translation>Left</translation></message>
    <message><source>停机位:</source><translation>Parking:</translation></message>
    <message><source>反跑道: %1</source><translation>Reciprocal: %1</translation></message>
    <message><source>未找到机场 %1</source><translation>Airport %1 not found</translation></message>
    <message><source>无跑道数据</source><translation>No runway data</translation></message>
    <message><source>该机场无停机位数据</source><translation>No parking data for this airport</translation></message>
    <message><source>左主油箱</source><translation>Left Main</translation></message>
    <message><source>右主油箱</source><translation>Right Main</translation></message>
    <message><source>中央油箱</source><translation>Center</translation></message>
    <message><source>中央油箱1</source><translation>Center 1</translation></message>
    <message><source>中央油箱2</source><translation>Center 2</translation></message>
    <message><source>中央油箱3</source><translation>Center 3</translation></message>
    <message><source>左辅助油箱</source><translation>Left Aux</translation></message>
    <message><source>右辅助油箱</source><translation>Right Aux</translation></message>
    <message><source>左翼尖油箱</source><translation>Left Tip</translation></message>
    <message><source>右翼尖油箱</source><translation>Right Tip</translation></message>
    <message><source>外部油箱1</source><translation>External 1</translation></message>
    <message><source>外部油箱2</source><translation>External 2</translation></message>
    <message><source>等待模拟器连接...</source><translation>Waiting for the simulator...</translation></message>
    <message><source>总计: --</source><translation>Total: --</translation></message>
    <message><source>统一:</source><translation>All tanks:</translation></message>
    <message><source>预设:</source><translation>Preset:</translation></message>
    <message><source>应用</source><translation>Apply</translation></message>
    <message><source>保存</source><translation>Save</translation></message>
    <message><source>删除</source><translation>Delete</translation></message>
    <message><source>载重:</source><translation>Payload:</translation></message>
    <message><source>加载载重</source><translation>Load Payload</translation></message>
    <message><source>冻结油量</source><translation>Freeze Fuel</translation></message>
    <message><source>空重: -- kg</source><translation>Empty: -- kg</translation></message>
    <message><source>燃油: -- kg</source><translation>Fuel: -- kg</translation></message>
    <message><source>总重: -- kg</source><translation>Gross: -- kg</translation></message>
    <message><source>总计: %1 gal (%2%)</source><translation>Total: %1 gal (%2%)</translation></message>
    <message><source>燃油: %1 kg</source><translation>Fuel: %1 kg</translation></message>
    <message><source>总重: %1 kg</source><translation>Gross: %1 kg</translation></message>
    <message><source>空重: %1 kg</source><translation>Empty: %1 kg</translation></message>
    <message><source>保存预设</source><translation>Save Preset</translation></message>
    <message><source>名称:</source><translation>Name:</translation></message>
    <message><source>载重</source><translation>Payload</translation></message>
</context>
<context>
    <name>AlertEngine</name>
    <message><source>高度冲突: %1 FL%2 ↔ %3 FL%4 (%5nm)</source><translation>Conflict: %1 FL%2 ↔ %3 FL%4 (%5 nm)</translation></message>
    <message><source>偏航: %1 当前 HDG %2° 指令 %3° (差%4°)</source><translation>Heading deviation: %1 HDG %2°, instructed %3° (off by %4°)</translation></message>
    <message><source>偏高度: %1 当前 FL%2 指令 FL%3 (差%4ft)</source><translation>Altitude deviation: %1 FL%2, instructed FL%3 (off by %4 ft)</translation></message>
    <message><source>低于MSA: %1 FL%2 &lt; MSA %3ft</source><translation>Below MSA: %1 FL%2 &lt; MSA %3 ft</translation></message>
    <message><source>低高度: %1 高度 %2ft AGL</source><translation>Low altitude: %1 %2 ft AGL</translation></message>
</context>
<context>
    <name>AlertPanel</name>
    <message><source>告警: 0</source><translation>Alerts: 0</translation></message>
    <message><source>级别</source><translation>Level</translation></message>
    <message><source>类型</source><translation>Type</translation></message>
    <message><source>呼号</source><translation>Callsign</translation></message>
    <message><source>描述</source><translation>Description</translation></message>
    <message><source>时间</source><translation>Time</translation></message>
    <message><source>冲突</source><translation>Conflict</translation></message>
    <message><source>偏航</source><translation>Deviation</translation></message>
    <message><source>告警: %1 严重 / %2 警告</source><translation>Alerts: %1 critical / %2 warning</translation></message>
    <message><source>%1秒前</source><translation>%1 s ago</translation></message>
    <message><source>%1分前</source><translation>%1 min ago</translation></message>
</context>
<context>
    <name>SectorManager</name>
    <message><source>无法打开文件</source><translation>The file cannot be opened</translation></message>
    <message><source>无法读取文件</source><translation>The file cannot be read</translation></message>
    <message><source>文件过大</source><translation>The file is too large</translation></message>
    <message><source>不是文本文件</source><translation>This is not a text file</translation></message>
    <message><source>文件为空</source><translation>The file is empty</translation></message>
    <message><source>文件中没有可读取的扇区或空域</source><translation>The file holds no sector or airspace that can be read</translation></message>
    <message><source>不是有效的 JSON: %1</source><translation>Not valid JSON: %1</translation></message>
    <message><source>不是普通文件</source><translation>This is not a regular file</translation></message>
    <message><source>坐标或半径超出范围</source><translation>Coordinates or radius out of range</translation></message>
    <message><source>超过 %1 个点</source><translation>More than %1 points</translation></message>
    <message><source>文件超过 %1 个点</source><translation>The file holds more than %1 points</translation></message>
    <message><source>无法读取的边界记录: %1</source><translation>Unreadable boundary record: %1</translation></message>
    <message><source>第 %1 行的空域</source><translation>Airspace on line %1</translation></message>
    <message><source>%1 条线没有闭合, 不是区域</source><translation>%1 lines do not close and enclose no area</translation></message>
    <message><source>没有可读的线段</source><translation>No readable segment</translation></message>
    <message><source>边界的扇区线首尾不相接 (%1 段: %2)</source><translation>The border's lines do not join end to end (%1 pieces: %2)</translation></message>
    <message><source>边界少于三个不同的点</source><translation>Fewer than three distinct boundary points</translation></message>
    <message><source>圆或弧之前没有圆心 (V X=): %1</source><translation>Circle or arc before any centre (V X=): %1</translation></message>
    <message><source>没有边界</source><translation>No boundary</translation></message>
    <message><source>无法读取的圆心坐标: %1</source><translation>Unreadable circle centre: %1</translation></message>
    <message><source>圆心 %1 只能从同名的 SCT 文件 (%2) 读取, 旁边没有这个文件</source><translation>The centre %1 can only come from the SCT file of the same name (%2), which is not beside this file</translation></message>
    <message><source>圆心 %1 在 SCT 文件 (%2) 中没有定义</source><translation>The centre %1 is not defined in the SCT file (%2)</translation></message>
    <message><source>圆形扇区线的字段数不对</source><translation>The circle sector line has the wrong number of fields</translation></message>
    <message><source>无法读取的半径: %1</source><translation>Unreadable radius: %1</translation></message>
    <message><source>扇区线 %1: %2</source><translation>Sector line %1: %2</translation></message>
    <message><source>边界所用的扇区线都没有定义: %1</source><translation>None of the sector lines of the border is defined: %1</translation></message>
    <message><source>边界点总数超出文件的限度</source><translation>The border points exceed what the file may hold</translation></message>
    <message><source>%1 个空域未读取: %2</source><translation>%1 airspaces left out: %2</translation></message>
</context>
<context>
    <name>VatsimService</name>
    <message><source>服务器返回错误: %1</source><translation>The server answered with an error: %1</translation></message>
    <message><source>答复中没有飞行员和管制员列表</source><translation>The answer holds no pilot and controller lists</translation></message>
</context>
<context>
    <name>NetworkTab</name>
    <message><source>呼号</source><translation>Callsign</translation></message>
    <message><source>机型</source><translation>Type</translation></message>
    <message><source>出发</source><translation>Departure</translation></message>
    <message><source>到达</source><translation>Arrival</translation></message>
    <message><source>高度</source><translation>Altitude</translation></message>
    <message><source>速度</source><translation>Speed</translation></message>
    <message><source>距离</source><translation>Distance</translation></message>
    <message><source>航向</source><translation>Heading</translation></message>
    <message><source>已连接 - 获取数据中...</source><translation>Connected - fetching data...</translation></message>
    <message><source>未连接</source><translation>Not connected</translation></message>
    <message><source>%1 架</source><translation>%1 aircraft</translation></message>
    <message><source>已连接 - %1 架飞机, %2 个管制</source><translation>Connected - %1 aircraft, %2 controllers</translation></message>
    <message><source>错误: %1</source><translation>Error: %1</translation></message>
    <message><source>联飞网络</source><translation>Online network</translation></message>
    <message><source>在线飞机</source><translation>Online aircraft</translation></message>
    <message><source>连接</source><translation>Connect</translation></message>
    <message><source>断开</source><translation>Disconnect</translation></message>
    <message><source>在地图上显示</source><translation>Show on map</translation></message>
    <message><source>网络:</source><translation>Network:</translation></message>
    <message><source>呼号:</source><translation>Callsign:</translation></message>
    <message><source>密码:</source><translation>Password:</translation></message>
    <message><source>CCA1234</source><translation>CCA1234</translation></message>
</context>
<context>
    <name>PositionAircraft</name>
    <message><source>位置无效</source><translation>Invalid position</translation></message>
    <message><source>模拟器未连接</source><translation>Simulator not connected</translation></message>
    <message><source>%1 跑道 %2° @ %3ft</source><translation>%1 runway %2° @ %3ft</translation></message>
    <message><source>导航数据未加载</source><translation>Navigation data not loaded</translation></message>
    <message><source>%1 无停机位数据</source><translation>No parking data for %1</translation></message>
    <message><source>未找到停机位 %1</source><translation>Parking position %1 not found</translation></message>
</context>
<context>
    <name>PushbackController</name>
    <message><source>飞机不在地面，无法推出</source><translation>The aircraft is not on the ground: no pushback</translation></message>
    <message><source>地速 %1 kt，需低于 %2 kt 才能推出</source><translation>Ground speed %1 kt: pushback needs under %2 kt</translation></message>
    <message><source>学员飞机未报告是否在地面，无法推出</source><translation>The student's aircraft has not reported whether it is on the ground: no pushback</translation></message>
    <message><source>学员飞机未报告地速，无法推出</source><translation>The student's aircraft has not reported its ground speed: no pushback</translation></message>
</context>
<context>
    <name>SlewController</name>
    <message><source>学员飞机未报告位置，无法微调</source><translation>The student's aircraft has not reported its position: no slew</translation></message>
    <message><source>学员飞机未报告高度，无法微调</source><translation>The student's aircraft has not reported its altitude: no slew</translation></message>
    <message><source>学员飞机未报告航向，无法微调</source><translation>The student's aircraft has not reported its heading: no slew</translation></message>
</context>
<context>
    <name>PushbackTab</name>
    <message><source>待机</source><translation>Standby</translation></message>
    <message><source>位置: --</source><translation>Position: --</translation></message>
    <message><source>方向控制</source><translation>Direction</translation></message>
    <message><source>↖ 左转</source><translation>↖ Left</translation></message>
    <message><source>⬆ 直行</source><translation>⬆ Straight</translation></message>
    <message><source>↗ 右转</source><translation>↗ Right</translation></message>
    <message><source>开始推机</source><translation>Start Pushback</translation></message>
    <message><source>⏹ 停止推机</source><translation>⏹ Stop Pushback</translation></message>
    <message><source>速度</source><translation>Speed</translation></message>
    <message><source>转弯半径</source><translation>Turn Radius</translation></message>
    <message><source>推机进行中</source><translation>Pushback in progress</translation></message>
    <message><source>已停止</source><translation>Stopped</translation></message>
    <message><source>位置: %1 %2 | HDG %3°</source><translation>Position: %1 %2 | HDG %3°</translation></message>
</context>
<context>
    <name>FailuresTab</name>
    <message><source>此模拟器没有这种故障</source><translation>This simulator has no such failure</translation></message>
    <message><source>此模拟器只能切换开关，不能使其故障</source><translation>This simulator can only flip the switch, not fail it</translation></message>
    <message><source>全部</source><translation>All</translation></message>
    <message><source>引擎</source><translation>Engine</translation></message>
    <message><source>液压</source><translation>Hydraulics</translation></message>
    <message><source>电气</source><translation>Electrical</translation></message>
    <message><source>仪表</source><translation>Instruments</translation></message>
    <message><source>飞控</source><translation>Flight Controls</translation></message>
    <message><source>导航</source><translation>Navigation</translation></message>
    <message><source>其他</source><translation>Other</translation></message>
    <message><source>高度</source><translation>Altitude</translation></message>
    <message><source>速度</source><translation>Speed</translation></message>
    <message><source>垂直速度</source><translation>Vertical Speed</translation></message>
    <message><source>地面</source><translation>On Ground</translation></message>
    <message><source>引擎1 N1</source><translation>Engine 1 N1</translation></message>
    <message><source>引擎2 N1</source><translation>Engine 2 N1</translation></message>
    <message><source>活跃故障: %1</source><translation>Active failures: %1</translation></message>
    <message><source>故障</source><translation>Failed</translation></message>
    <message><source>正常</source><translation>Normal</translation></message>
    <message><source>触发</source><translation>Trigger</translation></message>
    <message><source>重置</source><translation>Reset</translation></message>
    <message><source>随机故障</source><translation>Random Failures</translation></message>
    <message><source>条件触发</source><translation>Condition Triggers</translation></message>
    <message><source>启用</source><translation>Enable</translation></message>
    <message><source>MTBF:</source><translation>MTBF:</translation></message>
    <message><source>平均故障间隔时间</source><translation>Mean time between failures</translation></message>
    <message><source>分类:</source><translation>Category:</translation></message>
    <message><source>预设:</source><translation>Preset:</translation></message>
    <message><source>当</source><translation>When</translation></message>
    <message><source>▶ 加载</source><translation>▶ Load</translation></message>
    <message><source>全部重置</source><translation>Reset All</translation></message>
    <message><source>+ 添加条件</source><translation>+ Add Condition</translation></message>
    <message><source>清除全部</source><translation>Clear All</translation></message>
    <message><source>清空</source><translation>Clear</translation></message>
    <message><source>故障历史</source><translation>Failure History</translation></message>
    <message><source>系统</source><translation>System</translation></message>
    <message><source>分类</source><translation>Category</translation></message>
    <message><source>状态</source><translation>Status</translation></message>
    <message><source>持续时间</source><translation>Duration</translation></message>
    <message><source>操作</source><translation>Actions</translation></message>
    <message><source>活跃故障: 0</source><translation>Active failures: 0</translation></message>
</context>
<context>
    <name>UnavailableControls</name>
    <message><source>%1：此模拟器不提供</source><translation>%1: not available on this simulator</translation></message>
    <message><source>；</source><translation>; </translation></message>
</context>
<context>
    <name>WeatherTab</name>
    <message><source>ICAO (e.g. ZSPD)</source><translation>ICAO (e.g. ZSPD)</translation></message>
    <message><source>查询</source><translation>Look Up</translation></message>
    <message><source>刷新</source><translation>Refresh</translation></message>
    <message><source>当前模拟器天气</source><translation>Current Simulator Weather</translation></message>
    <message><source>风:</source><translation>Wind:</translation></message>
    <message><source>能见度:</source><translation>Visibility:</translation></message>
    <message><source>温度:</source><translation>Temperature:</translation></message>
    <message><source>QNH:</source><translation>QNH:</translation></message>
    <message><source>METAR 解码</source><translation>Decoded METAR</translation></message>
    <message><source>云:</source><translation>Clouds:</translation></message>
    <message><source>天气现象:</source><translation>Weather:</translation></message>
    <message><source>天气注入控制</source><translation>Weather Injection</translation></message>
    <message><source>风向:</source><translation>Wind Direction:</translation></message>
    <message><source>风速:</source><translation>Wind Speed:</translation></message>
    <message><source>阵风:</source><translation>Gust:</translation></message>
    <message><source>露点:</source><translation>Dew Point:</translation></message>
    <message><source>降水:</source><translation>Precipitation:</translation></message>
    <message><source>湍流:</source><translation>Turbulence:</translation></message>
    <message><source>云层1:</source><translation>Cloud 1:</translation></message>
    <message><source>云层2:</source><translation>Cloud 2:</translation></message>
    <message><source>云层3:</source><translation>Cloud 3:</translation></message>
    <message><source>注入天气到模拟器</source><translation>Inject Weather into Simulator</translation></message>
    <message><source>天气预设</source><translation>Weather Presets</translation></message>
    <message><source>雷暴</source><translation>Thunderstorm</translation></message>
    <message><source>强风</source><translation>Strong Wind</translation></message>
    <message><source>无</source><translation>None</translation></message>
    <message><source>雨</source><translation>Rain</translation></message>
    <message><source>雪</source><translation>Snow</translation></message>
    <message><source>冰</source><translation>Freezing Rain</translation></message>
    <message><source>请输入 4 位 ICAO</source><translation>Enter a 4-letter ICAO code</translation></message>
    <message><source>查询中...</source><translation>Looking up...</translation></message>
    <message><source>已更新</source><translation>Updated</translation></message>
    <message><source>%1°C / 露点 %2°C</source><translation>%1°C / dew point %2°C</translation></message>
    <message><source>%1 / 露点 %2</source><translation>%1 / dew point %2</translation></message>
    <message><source>未知</source><translation>unknown</translation></message>
    <message><source>错误: %1</source><translation>Error: %1</translation></message>
    <message><source>&gt;10 km</source><translation>&gt;10 km</translation></message>
    <message><source>已注入天气到模拟器</source><translation>Weather injected into the simulator</translation></message>
    <message><source>模拟器未连接</source><translation>Simulator not connected</translation></message>
    <message><source>已注入: %1</source><translation>Injected: %1</translation></message>
    <message><source>报告未给出云况：云层未知，注入时不写入任何云层数据</source><translation>The report gives no sky condition: the clouds are unknown, and injecting sends no cloud data</translation></message>
    <message><source>报告的云层没有高度：注入时不写入任何云层数据</source><translation>The report's cloud layers have no height: injecting sends no cloud data</translation></message>
    <message><source>云底高为海拔高度：报告的云高加 %1 的标高 %2 ft</source><translation>Cloud bases are heights above sea level: the report's heights plus the elevation of %1, %2 ft</translation></message>
    <message><source>导航数据中没有 %1，其标高未知：报告的云高（离场站高度）按海拔高度注入</source><translation>%1 is not in the navigation data, so its elevation is unknown: the report's cloud heights (above the station) are injected as heights above sea level</translation></message>
</context>
<context>
    <name>ViewSlewTab</name>
    <message><source>视角切换</source><translation>View Selection</translation></message>
    <message><source>↑上</source><translation>↑Up</translation></message>
    <message><source>↑前</source><translation>↑Fwd</translation></message>
    <message><source>←左</source><translation>←Left</translation></message>
    <message><source>右→</source><translation>Right→</translation></message>
    <message><source>↓下</source><translation>↓Down</translation></message>
    <message><source>↓后</source><translation>↓Rear</translation></message>
    <message><source>循环外部视角</source><translation>Cycle External Views</translation></message>
    <message><source>重置视角</source><translation>Reset View</translation></message>
    <message><source>视角平移</source><translation>View Pan</translation></message>
    <message><source>▲ 上</source><translation>▲ Up</translation></message>
    <message><source>◄ 左</source><translation>◄ Left</translation></message>
    <message><source>↑ 前</source><translation>↑ Forward</translation></message>
    <message><source>右 ►</source><translation>Right ►</translation></message>
    <message><source>↺ 左转</source><translation>↺ Turn Left</translation></message>
    <message><source>↓ 后</source><translation>↓ Back</translation></message>
    <message><source>右转 ↻</source><translation>Turn Right ↻</translation></message>
    <message><source>▼ 下</source><translation>▼ Down</translation></message>
    <message><source>快捷键: Numpad 1-9=视角 | +/-=缩放 | Ctrl+S=保存预设</source><translation>Shortcuts: Numpad 1-9=View | +/-=Zoom | Ctrl+S=Save Preset</translation></message>
    <message><source>位置微调 (Slew)</source><translation>Position Nudge (Slew)</translation></message>
    <message><source>↑ 上</source><translation>↑ Up</translation></message>
    <message><source>← 左</source><translation>← Left</translation></message>
    <message><source>右 →</source><translation>Right →</translation></message>
    <message><source>↓ 下</source><translation>↓ Down</translation></message>
    <message><source>步长:</source><translation>Step:</translation></message>
    <message><source>视角预设</source><translation>View Presets</translation></message>
    <message><source>应用</source><translation>Apply</translation></message>
    <message><source>保存</source><translation>Save</translation></message>
    <message><source>删除</source><translation>Delete</translation></message>
    <message><source>保存视角预设</source><translation>Save View Preset</translation></message>
    <message><source>名称:</source><translation>Name:</translation></message>
</context>
<context>
    <name>FlightRecorder</name>
    <message><source>无法打开记录文件 %1: %2</source><translation>Cannot open the record file %1: %2</translation></message>
    <message><source>记录文件未打开</source><translation>The record file is not open</translation></message>
    <message><source>磁盘已满: %1</source><translation>Disk full: %1</translation></message>
    <message><source>记录文件或文件夹只读: %1</source><translation>The record file or its folder is read-only: %1</translation></message>
    <message><source>无法打开记录文件: %1</source><translation>Cannot open the record file: %1</translation></message>
    <message><source>记录文件读写错误: %1</source><translation>Read or write error on the record file: %1</translation></message>
    <message><source>记录文件写入失败: %1</source><translation>Writing the record file failed: %1</translation></message>
    <message><source>记录文件已被删除或移走: %1</source><translation>The record file was deleted or moved away: %1</translation></message>
</context>
<context>
    <name>LineChartWidget</name>
    <message><source>无数据</source><translation>No data</translation></message>
</context>
<context>
    <name>StatisticsTab</name>
    <message><source>高度</source><translation>Altitude</translation></message>
    <message><source>空速</source><translation>Airspeed</translation></message>
    <message><source>垂直速度</source><translation>Vertical Speed</translation></message>
    <message><source>姿态</source><translation>Attitude</translation></message>
    <message><source>G 力</source><translation>G-Force</translation></message>
    <message><source>引擎 N1</source><translation>Engine N1</translation></message>
    <message><source>LOC 偏差</source><translation>LOC Deviation</translation></message>
    <message><source>GS 偏差</source><translation>GS Deviation</translation></message>
    <message><source>就绪</source><translation>Ready</translation></message>
    <message><source>开始记录</source><translation>Start Recording</translation></message>
    <message><source>停止记录</source><translation>Stop Recording</translation></message>
    <message><source>清除</source><translation>Clear</translation></message>
    <message><source>飞行摘要</source><translation>Flight Summary</translation></message>
    <message><source>机场: --</source><translation>Airport: --</translation></message>
    <message><source>跑道: --</source><translation>Runway: --</translation></message>
    <message><source>开始进近</source><translation>Start Approach</translation></message>
    <message><source>停止进近</source><translation>Stop Approach</translation></message>
    <message><source>着陆评分: --</source><translation>Landing score: --</translation></message>
    <message><source>距离: --</source><translation>Distance: --</translation></message>
    <message><source>中线: --</source><translation>Centreline: --</translation></message>
    <message><source>俯仰: --</source><translation>Pitch: --</translation></message>
    <message><source>横滚: --</source><translation>Bank: --</translation></message>
    <message><source>正在记录...</source><translation>Recording...</translation></message>
    <message><source>已停止 (%1 点)</source><translation>Stopped (%1 points)</translation></message>
    <message><source>记录中... (%1 点)</source><translation>Recording... (%1 points)</translation></message>
    <message><source>记录失败: %1</source><translation>Recording failed: %1</translation></message>
    <message><source>完美!</source><translation>Perfect!</translation></message>
    <message><source>良好</source><translation>Good</translation></message>
    <message><source>需练习</source><translation>Needs practice</translation></message>
    <message><source>一般</source><translation>Fair</translation></message>
    <message><source>着陆评分: %1/100 %2</source><translation>Landing score: %1/100 %2</translation></message>
    <message><source>俯仰: %1°</source><translation>Pitch: %1°</translation></message>
    <message><source>横滚: %1°</source><translation>Bank: %1°</translation></message>
    <message><source>距离: %1 m</source><translation>Distance: %1 m</translation></message>
    <message><source>中线: %1 m 右</source><translation>Centreline: %1 m right</translation></message>
    <message><source>中线: %1 m 左</source><translation>Centreline: %1 m left</translation></message>
    <message><source>中线: 居中</source><translation>Centreline: centred</translation></message>
    <message><source>无数据，请先记录飞行数据。</source><translation>No data. Please record a flight first.</translation></message>
    <message><source>═══════════ 飞行摘要 ═══════════
飞行时间: %1m %2s | 起落: %3起 %4落
最大高度: %5 ft | 最大空速: %6 kt
VS范围: %7 ~ %8 fpm | G力: %9 ~ %10 G
最大横滚: %11° | 燃油消耗: %12 kg | 采样: %13 点</source><translation>═══════════ Flight Summary ═══════════
Flight time: %1m %2s | Take-offs/landings: %3 / %4
Max altitude: %5 ft | Max airspeed: %6 kt
VS range: %7 ~ %8 fpm | G: %9 ~ %10 G
Max bank: %11° | Fuel used: %12 kg | Samples: %13</translation></message>
    <message><source>机场: 未找到</source><translation>Airport: not found</translation></message>
    <message><source>机场: %1</source><translation>Airport: %1</translation></message>
    <message><source>跑道: %1</source><translation>Runway: %1</translation></message>
    <message><source>记录失败</source><translation>Recording failed</translation></message>
    <message><source>记录文件: %1 架学员飞机 (Agent) · 图表: 本机</source><translation>Record file: %1 student aircraft (agents) · Charts: this aircraft</translation></message>
    <message><source>记录文件: 本机 · 图表: 本机</source><translation>Record file: this aircraft · Charts: this aircraft</translation></message>
    <message><source>记录文件: 暂无飞机 (模拟器未连接, 也没有学员) · 图表: 本机</source><translation>Record file: no aircraft (no simulator connected, no students) · Charts: this aircraft</translation></message>
    <message><source>记录文件: 有学员 (Agent) 连接时记录学员飞机, 否则记录本机 · 图表: 本机</source><translation>Record file: the students' aircraft while agents are connected, else this aircraft · Charts: this aircraft</translation></message>
</context>
<context>
    <name>MapWidget</name>
    <message><source>机场</source><translation>Airport</translation></message>
    <message><source>导航设施</source><translation>Navaid</translation></message>
    <message><source>航路点</source><translation>Waypoint</translation></message>
    <message><source>空域</source><translation>Airspace</translation></message>
    <message><source>标识</source><translation>Object</translation></message>
    <message><source>定位到 %1</source><translation>Centre on %1</translation></message>
    <message><source>添加 %1 到飞行计划</source><translation>Add %1 to flight plan</translation></message>
    <message><source>在此位置添加航路点</source><translation>Add waypoint here</translation></message>
</context>
<context>
    <name>AirportInfoDialog</name>
    <message><source>机场信息 — %1</source><translation>Airport information — %1</translation></message>
    <message><source>基本信息</source><translation>General</translation></message>
    <message><source>名称:</source><translation>Name:</translation></message>
    <message><source>城市:</source><translation>City:</translation></message>
    <message><source>国家:</source><translation>Country:</translation></message>
    <message><source>坐标:</source><translation>Position:</translation></message>
    <message><source>标高:</source><translation>Elevation:</translation></message>
    <message><source>塔台:</source><translation>Tower:</translation></message>
    <message><source>有</source><translation>Yes</translation></message>
    <message><source>无</source><translation>No</translation></message>
    <message><source>跑道数量:</source><translation>Runways:</translation></message>
    <message><source>最长跑道:</source><translation>Longest runway:</translation></message>
    <message><source>ATC 频率</source><translation>ATC frequencies</translation></message>
    <message><source>类型</source><translation>Type</translation></message>
    <message><source>频率</source><translation>Frequency</translation></message>
    <message><source>跑道</source><translation>Runways</translation></message>
    <message><source>标识</source><translation>Ident</translation></message>
    <message><source>长度</source><translation>Length</translation></message>
    <message><source>宽度</source><translation>Width</translation></message>
    <message><source>方向</source><translation>Heading</translation></message>
    <message><source>道面</source><translation>Surface</translation></message>
</context>
<context>
    <name>FlightPlaybackDialog</name>
    <message><source>飞行回放</source><translation>Flight Playback</translation></message>
    <message><source>录制记录</source><translation>Recordings</translation></message>
    <message><source>删除选中</source><translation>Delete Selected</translation></message>
    <message><source>回放控制</source><translation>Playback Control</translation></message>
    <message><source>--:--:--</source><translation>--:--:--</translation></message>
    <message><source>▶ 播放</source><translation>▶ Play</translation></message>
    <message><source>⏸ 暂停</source><translation>⏸ Pause</translation></message>
    <message><source>⏹ 停止</source><translation>⏹ Stop</translation></message>
    <message><source>速度:</source><translation>Speed:</translation></message>
    <message><source>0.5x</source><translation>0.5x</translation></message>
    <message><source>1x</source><translation>1x</translation></message>
    <message><source>2x</source><translation>2x</translation></message>
    <message><source>4x</source><translation>4x</translation></message>
    <message><source>10x</source><translation>10x</translation></message>
    <message><source>请选择一条录制记录</source><translation>Select a recording</translation></message>
    <message><source>暂无录制数据</source><translation>No recordings</translation></message>
    <message><source>%1 — %2 (%3) · %4 条记录</source><translation>%1 — %2 (%3) · %4 records</translation></message>
    <message><source>没有可回放的数据</source><translation>Nothing to play back</translation></message>
    <message><source>正在回放...</source><translation>Playing back...</translation></message>
    <message><source>已暂停</source><translation>Paused</translation></message>
    <message><source>已停止</source><translation>Stopped</translation></message>
    <message><source>确认删除</source><translation>Confirm Deletion</translation></message>
    <message><source>确定删除这段录制数据吗？
%1 — %2
%3 条记录</source><translation>Delete this recording?
%1 — %2
%3 records</translation></message>
    <message><source>已删除</source><translation>Deleted</translation></message>
    <message><source>无法读取录制记录: %1</source><translation>Cannot read the recordings: %1</translation></message>
</context>
<context>
    <name>RunwaySurface</name>
    <message><source>沥青</source><translation>Asphalt</translation></message>
    <message><source>混凝土</source><translation>Concrete</translation></message>
    <message><source>草地</source><translation>Grass</translation></message>
    <message><source>土质</source><translation>Dirt</translation></message>
    <message><source>砾石</source><translation>Gravel</translation></message>
    <message><source>沙地</source><translation>Sand</translation></message>
    <message><source>干湖床</source><translation>Dry lakebed</translation></message>
    <message><source>水面</source><translation>Water</translation></message>
    <message><source>冰雪</source><translation>Snow or ice</translation></message>
    <message><source>透明</source><translation>Transparent</translation></message>
    <message><source>黏土</source><translation>Clay</translation></message>
    <message><source>珊瑚</source><translation>Coral</translation></message>
    <message><source>木板</source><translation>Planks</translation></message>
</context>
<context>
    <name>BridgeServer</name>
    <message><source>无法读取 CA 证书 %1：%2</source><translation>Cannot read the CA certificate %1: %2</translation></message>
    <message><source>%1 不是 PEM 格式的证书</source><translation>%1 is not a PEM certificate</translation></message>
    <message><source>本程序构建时未指定 CA 证书的指纹，不信任 %1（SHA-256 %2）</source><translation>This build names no CA fingerprint, so %1 (SHA-256 %2) is not trusted</translation></message>
    <message><source>CA 证书 %1 的指纹 %2 与本程序构建时指定的 %3 不符</source><translation>The fingerprint %2 of the CA certificate %1 does not match %3, the one this build trusts</translation></message>
    <message><source>无法读取服务器证书 %1：%2</source><translation>Cannot read the server certificate %1: %2</translation></message>
    <message><source>无法读取服务器私钥 %1：%2</source><translation>Cannot read the server key %1: %2</translation></message>
    <message><source>%1 不是 PEM 格式的证书，或 %2 不是未加密的 PEM 格式 RSA 私钥</source><translation>%1 is not a PEM certificate, or %2 is not an unencrypted PEM RSA key</translation></message>
    <message><source>无法在端口 %1 上监听：%2</source><translation>Cannot listen on port %1: %2</translation></message>
</context>
<context>
    <name>SimOperationDispatcher</name>
    <message><source>作用于：本机模拟器</source><translation>Acts on: this simulator</translation></message>
    <message><source>作用于：学员 %1 的飞机（代理）</source><translation>Acts on: student %1&apos;s aircraft (agent)</translation></message>
    <message><source>始终作用于本机模拟器</source><translation>Always acts on this simulator</translation></message>
</context>
</TS>
