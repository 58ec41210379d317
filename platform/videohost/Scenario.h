#pragma once
// Runs a scenario for the stand-in platform: one command a line, words split
// at blanks, "double quotes" keep blanks in a word, name=value words give
// parameters, "#" starts a comment line. Prints what the modules send and
// what is asked for. Commands:
//   load <file> [full|short]          type <TYPE> <parent type|-> [title]
//   event <TYPE> <event> <title>      object <TYPE> <id> <name> [k=v...]
//   state <TYPE> <id> <state>         test <TYPE> <id> 0|1
//   computer <name> (this machine)    person <computer> <person id>
//   list <TYPE> <id> <param> <listed type> <id,id...>
//   create <TYPE> <id> <name> [k=v...]   init|refresh|delete|remove <TYPE> <id>
//   setup <TYPE> <id> [k=v...]        message <TYPE> <id> <ACTION> [k=v...]
//   updated <TYPE> <id>               describe
//   page <TYPE> <id>  text <ctl> <value>  check <ctl> 0|1  press <ctl>  apply  close
//   show <TYPE> <id>                  controls
//   release
// Thread: one.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "videohost/VideoHost.h"

namespace platform::videohost {

class Scenario {
 public:
  Scenario(VideoHost& host, std::ostream& out) : host_(host), out_(out) {}

  // False with a reason in *error for a line that cannot be run.
  bool runLine(const std::string& line, std::string* error);
  // Stops at the first failing line; its number is in the error.
  bool run(std::istream& in, std::string* error);

  static std::vector<std::string> splitWords(const std::string& line);

 private:
  void printSent();

  VideoHost& host_;
  std::ostream& out_;
  size_t printed_ = 0;
};

}  // namespace platform::videohost
