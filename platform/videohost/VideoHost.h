#pragma once
// The stand-in video platform: loads module files, keeps the world of
// object types, objects and persons, and drives the module objects the way
// the platform does (defaults for a new object, start, set-up with the new
// and the old state, deletion, platform messages, setup pages), recording
// every message the modules send. Releases everything by the platform's
// rules when destroyed. Not copyable; Thread: one (the platform's thread).

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clientlib/NetObject.h"
#include "videohost/HostInterface.h"
#include "videohost/LoadedModule.h"
#include "videohost/SetupPage.h"
#include "videohost/World.h"

namespace platform::videohost {

using Params = std::vector<std::pair<std::string, std::string>>;

class VideoHost {
 public:
  VideoHost();
  ~VideoHost();
  VideoHost(const VideoHost&) = delete;
  VideoHost& operator=(const VideoHost&) = delete;

  World& world() { return world_; }
  HostInterface& host() { return *host_; }
  const std::vector<SentMessage>& sent() const { return host_->sent(); }

  // Loads a module (contract by defaultContract unless given); null and a
  // reason in *error on failure.
  LoadedModule* load(const std::filesystem::path& file, std::optional<Contract> contract = {},
                     std::string* error = nullptr);
  const std::vector<std::unique_ptr<LoadedModule>>& modules() const { return modules_; }
  // The first module object (of the first set of any module) of that type.
  ModuleObject* objectFor(const std::string& type);

  // The object's state as the platform passes it: type, id, every parameter.
  std::unique_ptr<Msg> stateOf(const std::string& type, const std::string& id) const;

  // A new object: added to the world, given its defaults (SetDefaults), which
  // the world then keeps. False when no module serves the type.
  bool createObject(const std::string& type, const std::string& id, const std::string& name,
                    const Params& params = {});
  bool initObject(const std::string& type, const std::string& id);
  bool refreshObject(const std::string& type, const std::string& id);
  // Changes the parameters, then OnSetup with the new and the old state.
  bool changeObject(const std::string& type, const std::string& id, const Params& changes);
  // OnDelete, then the object leaves the world.
  bool deleteObject(const std::string& type, const std::string& id);
  // OnObjectRemove, then the object leaves the world.
  bool removeObject(const std::string& type, const std::string& id);
  // A platform message (an Event) to every module object; their answers.
  std::vector<int> hostMessage(const std::string& type, const std::string& id,
                               const std::string& action, const Params& params = {});
  // To every object that offers IObjectUpdateNotifier; how many got it.
  int objectUpdated(const std::string& type, const std::string& id);

  // The setup page of an object: FillSetupPage on a new page (with only the
  // given control ids, or growing controls on demand when none are given).
  SetupPage* openPage(const std::string& type, const std::string& id,
                      const std::vector<int>& controls = {});
  SetupPage* page() { return page_.get(); }
  // ApplySetupPage on the object's state, which the world then keeps, then
  // OnSetup with the new and the old state.
  bool applyPage();
  bool pressPage(int controlId);
  // CloseSetupPage; the page is gone afterwards.
  bool closePage();

  // Frees every module object and array; the modules stay loaded until the
  // host is destroyed.
  void release();

 private:
  void keep(const Msg& state);

  World world_;
  std::unique_ptr<HostInterface> host_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
  std::unique_ptr<SetupPage> page_;
  std::string pageType_, pageId_;
};

}  // namespace platform::videohost
