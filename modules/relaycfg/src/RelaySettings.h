#pragma once
// The relay server's settings as the platform keeps them (text parameters
// with their defaults) and as camrelay.ini holds them. Constant tables;
// Thread: any.

#include <array>

namespace relaycfg {

struct DefaultParam {
  const char* name;
  const char* value;
};

// The 16 parameters a new relay server gets.
inline constexpr std::array<DefaultParam, 16> kServerDefaults = {{
    {"rmt_change", "0"},    {"load_svc", "0"},      {"interfaceKolvex", "150"},
    {"logCmdChar", "0"},    {"logAlarmMsg", "1"},   {"logEventMsg", "1"},
    {"logStatusMsg", "1"},  {"logCore", "1"},       {"archPeriod", "168"},
    {"archSize", "100"},    {"archDel", "2"},       {"enableSynATM", "0"},
    {"valSynATM", "5"},     {"idSrcObj", "0"},      {"enControlNet", "0"},
    {"enRestartPort", "0"},
}};

inline constexpr const char* kInterfaceParam = "interfaceKolvex";

// One of the 13 settings that the setup page works on and camrelay.ini
// holds; the file's value is the parameter plus `offset`.
struct IniSetting {
  const char* param;
  const char* section;
  const char* key;
  int offset;
};

// In the order the keys are written.
inline constexpr std::array<IniSetting, 13> kIniSettings = {{
    {"enableSynATM", "Halvo", "EnableSynATM", 0},
    {"valSynATM", "Halvo", "ValSynATM", 0},
    {"idSrcObj", "Halvo", "IdSrcObj", 0},
    {"enControlNet", "Halvo", "EnControlNet", 0},
    {"enRestartPort", "Halvo", "EnRestartPort", 0},
    {"logCmdChar", "Log", "StartStopChar", 0},
    {"logAlarmMsg", "Log", "AlarmMsg", 0},
    {"logEventMsg", "Log", "EventMsg", 0},
    {"logStatusMsg", "Log", "GetStatusMsg", 0},
    {"logCore", "Log", "InspectorMsg", 0},
    {"archPeriod", "Log", "ArchPeriod", 0},
    {"archSize", "Log", "ArchSize", 0},
    {"archDel", "Log", "ArchDel", 1},  // a list index; the file counts months from 1
}};

// The parameters whose change needs the relay program restarted.
inline constexpr std::array<const char*, 14> kRestartParams = {
    "interfaceKolvex", "enableSynATM", "valSynATM",    "idSrcObj",    "enControlNet",
    "enRestartPort",   "logCmdChar",   "logAlarmMsg",  "logEventMsg", "logStatusMsg",
    "logCore",         "archPeriod",   "archSize",     "archDel"};

}  // namespace relaycfg
