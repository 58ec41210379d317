#pragma once
// The ATM device's settings as the platform keeps them (text parameters with
// their defaults, per-slot sensor parameters) and the rules that turn page
// text and parameter lists into values: free ports and system ids, the
// camera table, the platform version. Values and free functions; Thread: any.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "RelaySettings.h"

namespace relaycfg {

inline constexpr const char* kDeviceTypeName = "CAMRELAY_C_DVC";
inline constexpr const char* kServerTypeName = "CAMRELAY_C";
inline constexpr const char* kMonitoringEventsKey = "SOFTWARE\\ZelSoft\\HALVO\\MonitoringEvents";
inline constexpr const char* kPlatformVersionKey = "SOFTWARE\\Kavrel\\VELTRANE";
inline constexpr int kMaxCameras = 32;
inline constexpr int kSensorSlots = 16;
inline constexpr int kMaxPort = 60000;
inline constexpr int kFirstSystemId = 386, kLastSystemId = 1385;
inline constexpr int kFirstServerPort = 7777, kFirstManagementPort = 8888;

// The device's own parameters with fixed defaults (systemID, demonUPS and
// portIP are chosen per computer).
inline constexpr std::array<DefaultParam, 20> kDeviceDefaults = {{
    {"idCams", ""},          {"idDayArch", ""},       {"idTitleEn", ""},
    {"timeShowSubt", "1"},   {"sbtDateTime", "1"},    {"sbtNumbATM", "1"},
    {"sbtCardState", "1"},   {"sbtPAN", "1"},         {"sbtAmount", "1"},
    {"sbtSrcEvent", "1"},    {"transport", "0"},      {"portCOM", "0"},
    {"baudRate", "5"},       {"formatCOM", "8N1"},    {"superLight", "0"},
    {"inMonitoring", "120"}, {"portTcpSuperL", "7777"}, {"addrIPSuperL", "0.0.0.0"},
    {"ipBuffSize", "4"},     {"termoSensor", "0"},
}};

// The caption checks of the page (7030 to 7035), in control order.
inline constexpr std::array<const char*, 6> kCaptionParams = {
    "sbtDateTime", "sbtNumbATM", "sbtCardState", "sbtPAN", "sbtAmount", "sbtSrcEvent"};

// The ten link settings, integers then texts.
inline constexpr std::array<const char*, 8> kLinkIntParams = {
    "superLight", "portTcpSuperL", "ipBuffSize", "inMonitoring",
    "transport",  "portIP",        "portCOM",    "baudRate"};
inline constexpr std::array<const char*, 2> kLinkTextParams = {"formatCOM", "addrIPSuperL"};

// One sensor slot; the slot number is the sensor's kind.
struct SensorSlot {
  int idRay = 0;
  int inUse = 0;
  int idCamForAlrm = 1;
  int enSendFile = 0;
  std::string waitShorox = "20", rewndTime = "0";
  int countPic = 0;
  std::string intervTime = "1";
  int lengthAVI = 0, speedAVI = 11;
  int canTitle = 1, sleepTitle = 2;
  std::string strTitle;
};

// "idRay3" and so on.
std::string slotParam(const char* name, int slot);

struct Camera {
  std::string number;  // the platform camera's id, whole
  int days = 0;
  bool captions = false;
};

// Parameters compared as texts and as integers when a device changes.
inline constexpr std::array<const char*, 6> kDeviceTextParams = {
    "systemID", "idCams", "idDayArch", "idTitleEn", "addrIPSuperL", "formatCOM"};
inline constexpr std::array<const char*, 17> kDeviceIntParams = {
    "demonUPS",      "timeShowSubt", "sbtDateTime", "sbtNumbATM", "sbtCardState", "sbtPAN",
    "sbtAmount",     "sbtSrcEvent",  "superLight",  "inMonitoring", "portTcpSuperL",
    "transport",     "portIP",       "portCOM",     "baudRate",   "ipBuffSize", "termoSensor"};
// Per slot (with the slot number appended); strTitle is compared as text.
inline constexpr std::array<const char*, 12> kSlotIntParams = {
    "idRay",      "showRay",  "idCamForAlrm", "enSendFile", "waitShorox", "rewndTime",
    "countPic",   "intervTime", "canTitle",   "sleepTitle", "lengthAVI",  "speedAVI"};

// The first port from `first` upward that no used port equals as a number.
int firstFreePort(int first, const std::vector<std::string>& used);
// The first of 386..1385 not among the used ids (exact text); 1385 when all are.
std::string firstFreeSystemId(const std::vector<std::string>& used);

// A system id as typed: blanks removed; nullopt unless 1 to 9 digits remain.
std::optional<std::string> cleanSystemId(const std::string& typed);
// A management port as typed: leading zeros dropped; nullopt unless 1 to 5
// digits remain with a value of at most 60000.
std::optional<int> cleanPort(const std::string& typed);
// Whether the port edit's text goes to the device file as typed: digits,
// not empty, of a number of at most 60000 (zeros alone are 0).
bool portForFile(const std::string& typed);
// Digits with their leading zeros dropped: nullopt unless 1 to maxDigits
// digits remain.
std::optional<int> significantNumber(const std::string& typed, size_t maxDigits);

// Split at every ","; an empty text has no entries.
std::vector<std::string> splitList(const std::string& text);
std::string joinList(const std::vector<std::string>& items);

// The camera table from idCams, idDayArch and idTitleEn: as many cameras as
// idTitleEn has entries, at most kMaxCameras; missing numbers and days read
// empty and 0; numbers are kept whole.
std::vector<Camera> camerasFrom(const std::string& ids, const std::string& days,
                                const std::string& titles);
// One line of the camera list of the page.
std::string cameraLine(const Camera& camera, const std::string& captionsText);

// Whether InstallVersion names 4.8.3 or later, compared number by number.
bool isNewPlatformVersion(const std::string& installVersion);

}  // namespace relaycfg
