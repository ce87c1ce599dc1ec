// The failures page shows catalogue names, categories and preset names through this table: the
// catalogue keeps its Chinese texts, and only the page knows their English.
#include "pages/failurestab_names.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"

#include <QHash>

namespace {

// Maps the exact Chinese text to its English form. Failure names, categories and presets share one
// set of keys, so a text used in two roles has only one English form: 自动驾驶 sits in the category
// group, and a failure of that name would also read Autopilot. A key must match the catalogue text
// character by character, including the spaces around a number.
const QHash<QString, QString>& englishNames()
{
    // Built on the first call and kept until the program ends. The initialisation of a local
    // static runs once even when several threads arrive together, and the table is const
    // afterwards, so later calls only read it. A key listed twice would not stop the build: one
    // row would silently replace the other.
    static const QHash<QString, QString> table = {
        // Failure names
        {QStringLiteral("引擎 1 故障"), QStringLiteral("Engine 1 Failure")},
        {QStringLiteral("引擎 2 故障"), QStringLiteral("Engine 2 Failure")},
        {QStringLiteral("引擎 1 熄火"), QStringLiteral("Engine 1 Flameout")},
        {QStringLiteral("引擎 2 熄火"), QStringLiteral("Engine 2 Flameout")},
        {QStringLiteral("引擎 1 着火"), QStringLiteral("Engine 1 Fire")},
        {QStringLiteral("引擎 2 着火"), QStringLiteral("Engine 2 Fire")},
        {QStringLiteral("燃油泵 1 故障"), QStringLiteral("Fuel Pump 1 Failure")},
        {QStringLiteral("燃油泵 2 故障"), QStringLiteral("Fuel Pump 2 Failure")},
        {QStringLiteral("启动机 1 故障"), QStringLiteral("Starter 1 Failure")},
        {QStringLiteral("启动机 2 故障"), QStringLiteral("Starter 2 Failure")},
        {QStringLiteral("压气机喘振 1"), QStringLiteral("Compressor Stall 1")},
        {QStringLiteral("压气机喘振 2"), QStringLiteral("Compressor Stall 2")},
        {QStringLiteral("全机断电"), QStringLiteral("Total Electrical Failure")},
        {QStringLiteral("航电总线失效"), QStringLiteral("Avionics Bus Failure")},
        {QStringLiteral("发电机 1 故障"), QStringLiteral("Generator 1 Failure")},
        {QStringLiteral("发电机 2 故障"), QStringLiteral("Generator 2 Failure")},
        {QStringLiteral("电瓶 1 故障"), QStringLiteral("Battery 1 Failure")},
        {QStringLiteral("电瓶 2 故障"), QStringLiteral("Battery 2 Failure")},
        {QStringLiteral("变流器 1 故障"), QStringLiteral("Inverter 1 Failure")},
        {QStringLiteral("变流器 2 故障"), QStringLiteral("Inverter 2 Failure")},
        {QStringLiteral("襟翼作动筒失效"), QStringLiteral("Flap Actuator Failure")},
        {QStringLiteral("缝翼失效"), QStringLiteral("Slats Failure")},
        {QStringLiteral("左偏航控制失效"), QStringLiteral("Left Yaw Failure")},
        {QStringLiteral("右偏航控制失效"), QStringLiteral("Right Yaw Failure")},
        {QStringLiteral("左滚转控制失效"), QStringLiteral("Left Roll Failure")},
        {QStringLiteral("右滚转控制失效"), QStringLiteral("Right Roll Failure")},
        {QStringLiteral("俯仰向上失效"), QStringLiteral("Pitch Up Failure")},
        {QStringLiteral("俯仰向下失效"), QStringLiteral("Pitch Down Failure")},
        {QStringLiteral("方向舵配平失效"), QStringLiteral("Rudder Trim Failure")},
        {QStringLiteral("副翼配平失效"), QStringLiteral("Aileron Trim Failure")},
        {QStringLiteral("升降舵配平失效"), QStringLiteral("Elevator Trim Failure")},
        {QStringLiteral("偏航阻尼器失效"), QStringLiteral("Yaw Damper Failure")},
        {QStringLiteral("自动油门失效"), QStringLiteral("Autothrottle Failure")},
        {QStringLiteral("自动驾驶失效"), QStringLiteral("Autopilot Failure")},
        {QStringLiteral("自动驾驶失控"), QStringLiteral("Autopilot Runaway")},
        {QStringLiteral("操纵锁死"), QStringLiteral("Controls Jammed")},
        {QStringLiteral("左刹车失效"), QStringLiteral("Left Brake Failure")},
        {QStringLiteral("右刹车失效"), QStringLiteral("Right Brake Failure")},
        {QStringLiteral("起落架作动筒失效"), QStringLiteral("Gear Actuator Failure")},
        {QStringLiteral("起落架指示失效"), QStringLiteral("Gear Indicator Failure")},
        {QStringLiteral("前轮卡阻"), QStringLiteral("Nose Wheel Jam")},
        {QStringLiteral("左主轮卡阻"), QStringLiteral("Left Main Gear Jam")},
        {QStringLiteral("右主轮卡阻"), QStringLiteral("Right Main Gear Jam")},
        {QStringLiteral("皮托管加温 1 失效"), QStringLiteral("Pitot Heat 1 Failure")},
        {QStringLiteral("皮托管加温 2 失效"), QStringLiteral("Pitot Heat 2 Failure")},
        {QStringLiteral("防冰系统失效"), QStringLiteral("Anti-Ice Failure")},
        {QStringLiteral("左机翼加温失效"), QStringLiteral("Left Wing Heat Failure")},
        {QStringLiteral("右机翼加温失效"), QStringLiteral("Right Wing Heat Failure")},
        {QStringLiteral("着陆灯失效"), QStringLiteral("Landing Light Failure")},
        {QStringLiteral("滑行灯失效"), QStringLiteral("Taxi Light Failure")},
        {QStringLiteral("航行灯失效"), QStringLiteral("Nav Light Failure")},
        {QStringLiteral("频闪灯失效"), QStringLiteral("Strobe Light Failure")},
        {QStringLiteral("信标灯失效"), QStringLiteral("Beacon Light Failure")},
        {QStringLiteral("座舱冒烟"), QStringLiteral("Cabin Smoke")},
        {QStringLiteral("鸟击"), QStringLiteral("Bird Strike")},
        {QStringLiteral("微下击暴流"), QStringLiteral("Microburst")},
        // Categories
        {QStringLiteral("引擎"), QStringLiteral("Engine")},
        {QStringLiteral("电气"), QStringLiteral("Electrical")},
        {QStringLiteral("液压"), QStringLiteral("Hydraulics")},
        {QStringLiteral("飞控"), QStringLiteral("Flight Controls")},
        {QStringLiteral("仪表"), QStringLiteral("Instruments")},
        {QStringLiteral("导航"), QStringLiteral("Navigation")},
        {QStringLiteral("其他"), QStringLiteral("Other")},
        {QStringLiteral("灯光"), QStringLiteral("Lights")},
        {QStringLiteral("起落架"), QStringLiteral("Landing Gear")},
        {QStringLiteral("自动驾驶"), QStringLiteral("Autopilot")},
        {QStringLiteral("紧急"), QStringLiteral("Emergency")},
        {QStringLiteral("除冰"), QStringLiteral("Anti-Ice")},
        // Preset names that are not failure names
        {QStringLiteral("单发故障"), QStringLiteral("Single Engine Failure")},
        {QStringLiteral("双发故障"), QStringLiteral("Dual Engine Failure")},
        {QStringLiteral("引擎熄火"), QStringLiteral("Engine Flameout")},
        {QStringLiteral("引擎着火"), QStringLiteral("Engine Fire")},
        {QStringLiteral("双引擎着火"), QStringLiteral("Dual Engine Fire")},
        {QStringLiteral("航电失效"), QStringLiteral("Avionics Failure")},
        {QStringLiteral("发电机失效"), QStringLiteral("Generator Failure")},
        {QStringLiteral("双发电机故障"), QStringLiteral("Dual Generator Failure")},
        {QStringLiteral("电瓶耗尽"), QStringLiteral("Battery Depleted")},
        {QStringLiteral("襟翼失效"), QStringLiteral("Flap Failure")},
        {QStringLiteral("全飞控故障"), QStringLiteral("Total Flight Control Failure")},
        {QStringLiteral("起落架故障"), QStringLiteral("Landing Gear Failure")},
        {QStringLiteral("起落架卡阻"), QStringLiteral("Landing Gear Jammed")},
        {QStringLiteral("刹车失效"), QStringLiteral("Brake Failure")},
        {QStringLiteral("皮托管结冰"), QStringLiteral("Pitot Icing")},
        {QStringLiteral("极端情况"), QStringLiteral("Extreme Scenario")},
    };
    // The reference points at the static table, so callers look up in place instead of holding a
    // copy of their own.
    return table;
}

} // namespace

// Counts all three groups, not just the failures: 56 failure names, 12 categories and 16 further
// preset names give 84. A new row must raise the result by one; if it does not, its key was
// already in the table.
int failureNameCount()
{
    return englishNames().size();
}

// The language decides first, and the text is looked up only when English is wanted. Applying the
// function twice gives the same result as once, because no English value is also a key. The result
// is for display: anything compared with the catalogue needs the original Chinese text.
QString trFail(const QString& text)
{
    // Bound by reference to avoid a copy. The table is built here on the first call even when the
    // texts stay Chinese.
    const QHash<QString, QString>& table = englishNames();
    // Read on every call: a language switched in the settings shows on the next rebuild.
    bool ok = false;
    // A missing value or a text that is not a number leaves ok false. A stored number 1 and the
    // text "1" both give 1 with ok true.
    const int language = appSettings().value(keys::Language).toInt(&ok);
    // Every readable number other than 0 selects English, not just 1: a setting of 2 or -1 also
    // passes on to the lookup.
    if (!ok || language == 0)
        return text;
    // The second argument is the default for a missing key, so a name without a row shows in
    // Chinese rather than as an empty text. 鸟击 gives Bird Strike, while 引擎1故障, written without the
    // spaces of the stored key, comes back unchanged.
    return table.value(text, text);
}
