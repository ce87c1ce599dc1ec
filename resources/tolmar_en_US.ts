<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message><source>地图</source><translation>Map</translation></message>
    <message><source>飞机</source><translation>Aircraft</translation></message>
    <message><source>飞行计划</source><translation>Flight Plan</translation></message>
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
    <message><source>内置数据</source><translation>Built-in data</translation></message>
</context>
</TS>
