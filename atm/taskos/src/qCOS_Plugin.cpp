/*
 * Loads a message-filter library and passes messages through it in two directions, each with its
 * own instance value from INITTASK. The first message in a direction loads the library if needed
 * and makes that instance, then goes to OUTTASK or INTASK. Stop ends the instances but keeps the
 * library loaded, so a later message makes a new instance. The destructor does not stop instances,
 * so Stop has to come first. ThreadExit is passed on from the calls into the library, while other
 * exceptions become return codes.
 */
#include "quelmar_os/qCOS_Plugin.h"

#include "PluginFolder.h"
#include "SharedLibrary.h"
#include "quelmar_data/qCDATA_Text.h"
#include "threads/Threads.h"

using platform::threads::ThreadExit;

namespace {

constexpr int kRefused = -2;
constexpr int kMissingExport = -3;
constexpr int kNoInstance = -6;

template <class Entry>
Entry entry(const SharedLibrary& library, const char* name) {
  return reinterpret_cast<Entry>(library.symbol(name));
}

}  // namespace

qCOS_Plugin::qCOS_Plugin(std::uint32_t index, const char* libraryPath, const char* parameter)
    : index_(index) {
  // This throws an int, so a handler for std::exception does not catch it.
  if (libraryPath == nullptr || libraryPath[0] == '\0') throw -1;
  qCDATA_Copy(libraryPath, libraryPath_, kTextSize);
  if (parameter != nullptr) qCDATA_Copy(parameter, parameter_, kTextSize);
}

qCOS_Plugin::~qCOS_Plugin() = default;

void qCOS_Plugin::unload() {
  // The entry points are cleared along with the library, since they point into code that is gone
  // once it is closed.
  outTask_ = nullptr;
  inTask_ = nullptr;
  initTask_ = nullptr;
  stopTask_ = nullptr;
  library_.reset();
}

int qCOS_Plugin::qCOS_Plugin_Load() {
  try {
    // Loading twice is harmless: the second call keeps the library and its entry points and
    // reports success.
    if (library_ != nullptr) return 0;
    error_.clear();
    const std::string folder = taskos::plugin::folderFromSetting(error_);
    if (folder.empty()) return kRefused;
    const std::string file = taskos::plugin::resolve(libraryPath_, folder, error_);
    if (file.empty()) return kRefused;
    library_ = SharedLibrary::open(file, error_);
    if (library_ == nullptr) return kRefused;
    initTask_ = entry<qCOS_PluginInitTask>(*library_, "INITTASK");
    stopTask_ = entry<qCOS_PluginStopTask>(*library_, "STOPTASK");
    outTask_ = entry<qCOS_PluginFilter>(*library_, "OUTTASK");
    inTask_ = entry<qCOS_PluginFilter>(*library_, "INTASK");
    // All four exports are required. A library that lacks one is closed again, so after a load
    // library_ is set only together with all four entry points.
    if (initTask_ == nullptr || stopTask_ == nullptr || outTask_ == nullptr || inTask_ == nullptr) {
      error_ = std::string("an export is missing in ") + file;
      unload();
      return kMissingExport;
    }
    return 0;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    // Read before unload() clears library_: an exception before the library was in place gives -2,
    // a later one -3.
    const bool loaded = library_ != nullptr;
    unload();
    return loaded ? kMissingExport : kRefused;
  }
}

int qCOS_Plugin::init(std::uint32_t direction, std::intptr_t& own, std::intptr_t other,
                      qCOS_Task* task) {
  try {
    // The load's return code is dropped because library_ shows the outcome; the reason stays in
    // error_.
    if (library_ == nullptr) qCOS_Plugin_Load();
    // An instance that already exists is refused with -1, as a new one would overwrite the value
    // Stop needs to end it.
    if (library_ == nullptr || initTask_ == nullptr || own != 0) return -1;
    // The library also gets the other direction's instance, or 0 when there is none yet, and may
    // return that same value for both.
    own = initTask_(index_, other, parameter_, direction, task);
    return own != 0 ? 0 : kNoInstance;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return -1;
  }
}

int qCOS_Plugin::qCOS_Plugin_InitIn(qCOS_Task* task) {
  return init(kDirectionIn, inInstance_, outInstance_, task);
}

int qCOS_Plugin::qCOS_Plugin_InitOut(qCOS_Task* task) {
  return init(kDirectionOut, outInstance_, inInstance_, task);
}

int qCOS_Plugin::filter(std::uint32_t option, qCOS_PluginFilter qCOS_Plugin::*entryPoint,
                        std::intptr_t& own, const void* input, std::uint32_t inputLength,
                        void* output, std::uint32_t& outputLength, qCOS_Task* task) {
  try {
    options_ |= option;
    // The init's answer is not looked at: the instance tells.
    if (own == 0 && option == kOptionOut) qCOS_Plugin_InitOut(task);
    if (own == 0 && option == kOptionIn) qCOS_Plugin_InitIn(task);
    // Read after the init: the library may only now be loaded.
    const qCOS_PluginFilter call = this->*entryPoint;
    // With no entry point or no instance the result is 0 and the output is not touched; the next
    // message tries the init again.
    if (call == nullptr || own == 0) return 0;
    return call(own, input, inputLength, output, &outputLength, task);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

int qCOS_Plugin::qCOS_Plugin_MsgOut(const void* input, std::uint32_t inputLength, void* output,
                                    std::uint32_t& outputLength, qCOS_Task* task) {
  return filter(kOptionOut, &qCOS_Plugin::outTask_, outInstance_, input, inputLength, output,
                outputLength, task);
}

int qCOS_Plugin::qCOS_Plugin_MsgIn(const void* input, std::uint32_t inputLength, void* output,
                                   std::uint32_t& outputLength, qCOS_Task* task) {
  return filter(kOptionIn, &qCOS_Plugin::inTask_, inInstance_, input, inputLength, output,
                outputLength, task);
}

void qCOS_Plugin::qCOS_Plugin_Stop(qCOS_Task* task) {
  try {
    if (library_ == nullptr || stopTask_ == nullptr) return;
    // Copies are needed because the members are cleared before the library is called, so an
    // exception from it cannot leave an old instance behind.
    const std::intptr_t in = inInstance_;
    const std::intptr_t out = outInstance_;
    // An ended instance is never handed to the library again.
    inInstance_ = 0;
    outInstance_ = 0;
    if (in != 0) stopTask_(in, kDirectionIn, task);
    // An instance shared by both directions is stopped once, as kDirectionIn.
    if (out != 0 && out != in) stopTask_(out, kDirectionOut, task);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
  }
}
