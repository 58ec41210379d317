#pragma once
// qCOS_Plugin: a message filter in a library loaded at run time. Outgoing
// messages pass the library's "OUTTASK", incoming ones its "INTASK"; each
// direction gets its own instance from "INITTASK" on first use, ended by
// "STOPTASK". A node of a tree (not a task), so plug-ins can be chained.
// The library is loaded only from the plug-in folder that the setting
// HKLM\SOFTWARE\QUELMAR\PLUGIN "FOLDER" names: a bare name is looked for
// there (".dll" becomes ".so"), an absolute path must lie in it, any other
// name is refused; never through the loader's search path. Owned by its
// creator. Thread: one task's thread at a time (no lock).

#include <cstdint>
#include <memory>
#include <string>

#include "quelmar_data/qCDATA_Tree.h"

class qCOS_Task;
class SharedLibrary;

// The library's four exports (plain C functions, the caller removes the
// arguments). An instance of 0 means failure.
extern "C" {
using qCOS_PluginInitTask = std::intptr_t (*)(std::uint32_t index, std::intptr_t other,
                                              const char* parameter, std::uint32_t direction,
                                              qCOS_Task* task);
using qCOS_PluginStopTask = void (*)(std::intptr_t instance, std::uint32_t direction,
                                     qCOS_Task* task);
using qCOS_PluginFilter = int (*)(std::intptr_t instance, const void* input,
                                  std::uint32_t inputLength, void* output,
                                  std::uint32_t* outputLength, qCOS_Task* task);
}

class qCOS_Plugin : public qCDATA_Tree {
 public:
  static constexpr int kTextSize = 256;
  static constexpr std::uint32_t kOptionOut = 1;
  static constexpr std::uint32_t kOptionIn = 2;
  static constexpr std::uint32_t kDirectionOut = 1;
  static constexpr std::uint32_t kDirectionIn = 2;

  // Stores index, path and parameter (each text cut to 255 characters);
  // loads nothing. Throws the integer -1 when the path is null or empty.
  qCOS_Plugin(std::uint32_t index, const char* libraryPath, const char* parameter);
  // Frees the library (without "STOPTASK") and unlinks the node.
  ~qCOS_Plugin() override;

  // 0 when loaded with all four exports (also when it already was); -2 when
  // the library is refused or cannot be loaded; -3 when an export is
  // missing (the library is freed again).
  int qCOS_Plugin_Load();
  // The instance of one direction, loading first when needed: 0, -1 (no
  // library, no "INITTASK", the instance exists) or -6 ("INITTASK" gave 0).
  int qCOS_Plugin_InitIn(qCOS_Task* task);
  int qCOS_Plugin_InitOut(qCOS_Task* task);
  // One message through the filter of its direction: the filter's answer,
  // or 0 (output untouched) without a library or an instance.
  int qCOS_Plugin_MsgOut(const void* input, std::uint32_t inputLength, void* output,
                         std::uint32_t& outputLength, qCOS_Task* task);
  int qCOS_Plugin_MsgIn(const void* input, std::uint32_t inputLength, void* output,
                        std::uint32_t& outputLength, qCOS_Task* task);
  // Ends both instances ("STOPTASK" once when they are one); the next
  // message of a direction makes a new instance.
  void qCOS_Plugin_Stop(qCOS_Task* task);

  // The directions used so far (kOptionOut, kOptionIn).
  std::uint32_t qCOS_Plugin_GetOptions() const { return options_; }
  std::uint32_t qCOS_Plugin_GetIndex() const { return index_; }
  bool isLoaded() const { return library_ != nullptr; }
  // Why the last load failed (empty after a load that worked).
  const std::string& lastError() const { return error_; }

 private:
  int init(std::uint32_t direction, std::intptr_t& own, std::intptr_t other, qCOS_Task* task);
  int filter(std::uint32_t option, qCOS_PluginFilter qCOS_Plugin::*entryPoint, std::intptr_t& own,
             const void* input, std::uint32_t inputLength, void* output,
             std::uint32_t& outputLength, qCOS_Task* task);
  void unload();

  std::unique_ptr<SharedLibrary> library_;
  std::uint32_t options_ = 0;
  qCOS_PluginFilter outTask_ = nullptr;
  qCOS_PluginFilter inTask_ = nullptr;
  qCOS_PluginInitTask initTask_ = nullptr;
  qCOS_PluginStopTask stopTask_ = nullptr;
  std::intptr_t inInstance_ = 0;
  std::intptr_t outInstance_ = 0;
  std::uint32_t index_;
  char parameter_[kTextSize] = {};
  char libraryPath_[kTextSize] = {};
  std::string error_;
};
