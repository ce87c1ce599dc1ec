/*
 * Holds the built-in failures and presets as constant tables and turns them into the manager's Qt
 * records. The constructor calls initFailures and then initPresets, before it connects its timers.
 * Failures end up in a map keyed by id, so their order in the table does not decide the order in
 * which they are listed. Presets stay in a list and refer to failures by id alone; the ids are
 * resolved when loadPreset passes them to triggerFailure.
 */
#include "services/failuremanager.h"

namespace {

// One catalogue row as it is built: the six texts and the two values.
struct CatalogueRow
{
    // Serves as the map key and as the name given to the simulator lookup, so it must be unique in
    // the table and match the preset rows letter for letter.
    const char* id;
    const char* name;
    const char* category;
    const char* triggerSource;
    // Copied into the record with resetValue, but not what writeToSimulator hands on: that passes
    // the id and a set or clear flag.
    double failValue;
    double resetValue;
};

// What each failure is called in a simulator lives with the simulators' names (sim/simnames.cpp).
const CatalogueRow catalogue[] = {
    {"engine1", "引擎 1 故障", "引擎", "手动", 6.0, 0.0},
    {"engine2", "引擎 2 故障", "引擎", "手动", 6.0, 0.0},
    {"engine_flame1", "引擎 1 熄火", "引擎", "手动", 6.0, 0.0},
    {"engine_flame2", "引擎 2 熄火", "引擎", "手动", 6.0, 0.0},
    {"engine_fire1", "引擎 1 着火", "引擎", "手动", 6.0, 0.0},
    {"engine_fire2", "引擎 2 着火", "引擎", "手动", 6.0, 0.0},
    {"fuel_pump1", "燃油泵 1 故障", "引擎", "手动", 6.0, 0.0},
    {"fuel_pump2", "燃油泵 2 故障", "引擎", "手动", 6.0, 0.0},
    {"starter1", "启动机 1 故障", "引擎", "手动", 6.0, 0.0},
    {"starter2", "启动机 2 故障", "引擎", "手动", 6.0, 0.0},
    {"compressor_stall1", "压气机喘振 1", "引擎", "手动", 6.0, 0.0},
    {"compressor_stall2", "压气机喘振 2", "引擎", "手动", 6.0, 0.0},
    {"gen_elec", "全机断电", "电气", "手动", 6.0, 0.0},
    {"gen_avionics", "航电总线失效", "电气", "手动", 6.0, 0.0},
    {"generator1", "发电机 1 故障", "电气", "手动", 6.0, 0.0},
    {"generator2", "发电机 2 故障", "电气", "手动", 6.0, 0.0},
    {"battery1", "电瓶 1 故障", "电气", "手动", 6.0, 0.0},
    {"battery2", "电瓶 2 故障", "电气", "手动", 6.0, 0.0},
    {"inverter1", "变流器 1 故障", "电气", "手动", 6.0, 0.0},
    {"inverter2", "变流器 2 故障", "电气", "手动", 6.0, 0.0},
    {"autopilot", "自动驾驶失效", "自动驾驶", "手动", 6.0, 0.0},
    {"yaw_damper", "偏航阻尼器失效", "自动驾驶", "手动", 6.0, 0.0},
    {"auto_runaway", "自动驾驶失控", "自动驾驶", "手动", 6.0, 0.0},
    {"autothrottle", "自动油门失效", "自动驾驶", "手动", 6.0, 0.0},
    {"flap_act", "襟翼作动筒失效", "飞控", "手动", 6.0, 0.0},
    {"slats", "缝翼失效", "飞控", "手动", 6.0, 0.0},
    {"yaw_left", "左偏航控制失效", "飞控", "手动", 6.0, 0.0},
    {"yaw_right", "右偏航控制失效", "飞控", "手动", 6.0, 0.0},
    {"roll_left", "左滚转控制失效", "飞控", "手动", 6.0, 0.0},
    {"roll_right", "右滚转控制失效", "飞控", "手动", 6.0, 0.0},
    {"pitch_up", "俯仰向上失效", "飞控", "手动", 6.0, 0.0},
    {"pitch_down", "俯仰向下失效", "飞控", "手动", 6.0, 0.0},
    {"rudder_trim", "方向舵配平失效", "飞控", "手动", 6.0, 0.0},
    {"aileron_trim", "副翼配平失效", "飞控", "手动", 6.0, 0.0},
    {"elevator_trim", "升降舵配平失效", "飞控", "手动", 6.0, 0.0},
    {"gear_act", "起落架作动筒失效", "起落架", "手动", 6.0, 0.0},
    {"gear_ind", "起落架指示失效", "起落架", "手动", 6.0, 0.0},
    {"nosewheel_jam", "前轮卡阻", "起落架", "手动", 6.0, 0.0},
    {"left_gear_jam", "左主轮卡阻", "起落架", "手动", 6.0, 0.0},
    {"right_gear_jam", "右主轮卡阻", "起落架", "手动", 6.0, 0.0},
    {"left_brakes", "左刹车失效", "起落架", "手动", 6.0, 0.0},
    {"right_brakes", "右刹车失效", "起落架", "手动", 6.0, 0.0},
    {"pitot_heat1", "皮托管加温 1 失效", "除冰", "手动", 6.0, 0.0},
    {"pitot_heat2", "皮托管加温 2 失效", "除冰", "手动", 6.0, 0.0},
    {"anti_ice", "防冰系统失效", "除冰", "手动", 6.0, 0.0},
    {"wing_heat_l", "左机翼加温失效", "除冰", "手动", 6.0, 0.0},
    {"wing_heat_r", "右机翼加温失效", "除冰", "手动", 6.0, 0.0},
    {"nav_lights", "航行灯失效", "灯光", "手动", 6.0, 0.0},
    {"strobe_lights", "频闪灯失效", "灯光", "手动", 6.0, 0.0},
    {"beacon_lights", "信标灯失效", "灯光", "手动", 6.0, 0.0},
    {"landing_lights", "着陆灯失效", "灯光", "手动", 6.0, 0.0},
    {"taxi_lights", "滑行灯失效", "灯光", "手动", 6.0, 0.0},
    {"bird_strike", "鸟击", "紧急", "手动", 6.0, 0.0},
    {"wind_shear", "微下击暴流", "紧急", "手动", 6.0, 0.0},
    {"smoke_cockpit", "座舱冒烟", "紧急", "手动", 6.0, 0.0},
    {"controls_lock", "操纵锁死", "紧急", "手动", 6.0, 0.0},
};

// Ties a preset name to its failures in plain text, so a misspelt id is not caught when the
// program is built. triggerFailure returns without a message for an id that is not in the
// catalogue, and the rest of the preset is still set.
struct PresetRow
{
    // loadPreset compares this text exactly and stops at the first match, so a second row with the
    // same name would never be reached.
    const char* name;
    // Exactly one blank must stand between ids: two in a row would give an empty id, which matches
    // no failure.
    const char* failureIds; // catalogue ids in the order they are set, separated by blanks
};

const PresetRow presetRows[] = {
    {"单发故障", "engine1"},
    {"双发故障", "engine1 engine2"},
    {"引擎熄火", "engine_flame1"},
    {"引擎着火", "engine_fire1"},
    {"双引擎着火", "engine_fire1 engine_fire2"},
    {"全机断电", "gen_elec"},
    {"航电失效", "gen_avionics"},
    {"发电机失效", "generator1"},
    {"双发电机故障", "generator1 generator2"},
    {"电瓶耗尽", "battery1"},
    {"自动驾驶失效", "autopilot"},
    {"自动驾驶失控", "auto_runaway"},
    {"襟翼失效", "flap_act"},
    {"缝翼失效", "slats"},
    {"全飞控故障", "flap_act slats yaw_left roll_left pitch_up"},
    {"起落架故障", "gear_act"},
    {"起落架卡阻", "nosewheel_jam left_gear_jam right_gear_jam"},
    {"刹车失效", "left_brakes right_brakes"},
    {"皮托管结冰", "pitot_heat1"},
    {"防冰系统失效", "anti_ice"},
    {"鸟击", "bird_strike"},
    {"微下击暴流", "wind_shear"},
    {"座舱冒烟", "smoke_cockpit"},
    {"极端情况", "engine1 engine2 gen_elec gear_act autopilot"},
};

} // namespace

// Leaves state and elapsedSeconds at their defaults, so each failure starts normal with a count of
// 0. Running it again would put fresh records over the current ones and lose which failures are
// set, without clearing them in the simulator.
void FailureManager::initFailures()
{
    for (const CatalogueRow& row : catalogue) {
        FailureDef def;
        // The texts are decoded as UTF-8 because names and categories are Chinese; the source must
        // therefore be stored and compiled in that encoding.
        def.id = QString::fromUtf8(row.id);
        def.name = QString::fromUtf8(row.name);
        def.category = QString::fromUtf8(row.category);
        def.triggerSource = QString::fromUtf8(row.triggerSource);
        def.failValue = row.failValue;
        def.resetValue = row.resetValue;
        // Inserting under an existing key replaces the value, so of two rows with the same id the
        // later one would win.
        m_failures.insert(def.id, def);
    }
}

void FailureManager::initPresets()
{
    QList<FailurePreset> list;
    // Ids are plain ASCII, so Latin-1 decoding gives the same strings as the UTF-8 decoding of the
    // map keys. For example, "engine1 engine2" becomes a list of two ids, set in that order.
    for (const PresetRow& row : presetRows)
        list.append({QString::fromUtf8(row.name), QString::fromLatin1(row.failureIds).split(QLatin1Char(' '))});
    // Assigned at once, so a second call leaves exactly the built-in presets again.
    m_presets = list;
}
