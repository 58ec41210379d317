/*
 * Runs a line-based script that drives the platform: a line is split into words, the first word
 * picks the command and the rest are its arguments. Commands change the World, call modules
 * through host_, or print state to out_. Many end in served(), which sets the error text on
 * failure and prints the messages sent since the last printing. run() stops at the first failing
 * line, and the effects of earlier lines remain.
 */
#include "videohost/Scenario.h"

#include <cstdlib>
#include <sstream>

namespace platform::videohost {

namespace {

Params paramsFrom(const std::vector<std::string>& words, size_t first) {
  Params out;
  for (size_t i = first; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    // Words without "=" are skipped without an error.
    if (eq == std::string::npos) continue;
    // Only the first "=" splits: "url=a=b" gives key "url" and value "a=b", and "name=" gives an
    // empty value.
    out.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
  }
  return out;
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  // Empty items are dropped, so "a,,b," gives a and b, and an empty text gives an empty list.
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace

std::vector<std::string> Scenario::splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // any records that a word has begun, even if it is still empty. A pair of quotes thus yields an
  // empty word, while a run of blanks yields none.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      // Quotes are removed and may start inside a word: name="Front door" is the one word
      // name=Front door. There is no escape for a quote, and an unclosed one runs to the end of
      // the line.
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

void Scenario::printSent() {
  const auto& sent = host_.sent();
  // printed_ keeps its place between calls, so each message is printed once. This relies on the
  // sent list only growing.
  for (; printed_ < sent.size(); ++printed_) out_ << "sent " << sent[printed_].text() << "\n";
}

bool Scenario::runLine(const std::string& line, std::string* error) {
  const std::vector<std::string> w = splitWords(line);
  // A first word that is empty, written as two quotes, reads as the null character here and ends
  // as an unknown command.
  if (w.empty() || w[0][0] == '#') return true;
  // n counts the command word too, so need(3) reports "needs 2 words".
  auto need = [&](size_t n) {
    if (w.size() >= n) return true;
    *error = "'" + w[0] + "' needs " + std::to_string(n - 1) + " words";
    return false;
  };
  auto served = [&](bool ok) {
    if (!ok) *error = "no module or object for: " + line;
    // Printed on failure as well, so messages sent before the command failed still show.
    printSent();
    return ok;
  };
  World& world = host_.world();
  const std::string& cmd = w[0];
  if (cmd == "load") {
    if (!need(2)) return false;
    std::optional<Contract> contract;
    // Any third word other than "short" means the full contract. Without one the optional stays
    // empty and the choice is left to host_.
    if (w.size() > 2) contract = w[2] == "short" ? Contract::Short : Contract::Full;
    // Returns without served(), so messages sent while loading appear only after a later command
    // that prints them.
    return host_.load(w[1], contract, error) != nullptr;
  }
  if (cmd == "type") {
    if (!need(3)) return false;
    // "-" stands for no parent, and a missing title becomes empty.
    world.addType(w[1], w[2] == "-" ? "" : w[2], w.size() > 3 ? w[3] : "");
    return true;
  }
  if (cmd == "event") {
    if (!need(4)) return false;
    world.addEvent(w[1], w[2], w[3]);
    return true;
  }
  if (cmd == "object") {
    if (!need(4)) return false;
    PlatformObject& o = world.addObject(w[1], w[2], w[3]);
    // A repeated key keeps its last value: a=1 a=2 leaves 2.
    for (const auto& [key, value] : paramsFrom(w, 4)) o.params[key] = value;
    return true;
  }
  if (cmd == "state" || cmd == "test" || cmd == "list") {
    if (!need(cmd == "list" ? 6 : 4)) return false;
    PlatformObject* o = world.find(w[1], w[2]);
    if (o == nullptr) return served(false);
    if (cmd == "state") o->state = w[3];
    // Only the exact word "0" means false; "00" and "false" count as true.
    if (cmd == "test") o->testAnswer = w[3] != "0";
    // The words are type, id, list name, listed type and items, giving the key order that
    // GetParamList looks up. The whole earlier list is replaced.
    if (cmd == "list") o->lists[{w[3], w[4]}] = splitList(w[5]);
    return true;
  }
  if (cmd == "computer") {
    if (!need(2)) return false;
    // The modules ask the stand-in machine for their computer's name.
    ::setenv("STANDIN_COMPUTERNAME", w[1].c_str(), 1);
    return true;
  }
  if (cmd == "person") {
    if (!need(3)) return false;
    world.setPersonAt(w[1], w[2]);
    return true;
  }
  if (cmd == "create") {
    if (!need(4)) return false;
    return served(host_.createObject(w[1], w[2], w[3], paramsFrom(w, 4)));
  }
  if (cmd == "init" || cmd == "refresh" || cmd == "delete" || cmd == "remove" || cmd == "updated") {
    if (!need(3)) return false;
    if (cmd == "init") return served(host_.initObject(w[1], w[2]));
    if (cmd == "refresh") return served(host_.refreshObject(w[1], w[2]));
    if (cmd == "delete") return served(host_.deleteObject(w[1], w[2]));
    if (cmd == "remove") return served(host_.removeObject(w[1], w[2]));
    // The result is printed and does not decide success, so an object that was not notified does
    // not stop the script.
    out_ << "updated " << host_.objectUpdated(w[1], w[2]) << "\n";
    return served(true);
  }
  if (cmd == "setup") {
    if (!need(3)) return false;
    // Parameters start one word earlier than for create, since setup takes no name: setup T 5 a=1.
    return served(host_.changeObject(w[1], w[2], paramsFrom(w, 3)));
  }
  if (cmd == "message") {
    if (!need(4)) return false;
    out_ << "answers";
    for (int a : host_.hostMessage(w[1], w[2], w[3], paramsFrom(w, 4))) out_ << " " << a;
    // The answers line is finished before served() prints, so messages sent during the call follow
    // it instead of breaking into it.
    out_ << "\n";
    return served(true);
  }
  if (cmd == "describe") {
    for (const auto& m : host_.modules()) {
      for (size_t set = 0; set < m->setCount(); ++set) {
        for (ModuleObject* o : m->objects(set)) {
          // describe() asserts that its object has not been released.
          if (o->released()) continue;
          const TypeAnswers a = o->describe();
          out_ << "type " << a.objectType << " parent " << a.parentType << " number "
               << a.typeNumber << " code " << a.typeCode << " alias " << a.typeAlias << " flags "
               << a.flagA << a.flagB << a.flagC << a.flagD << a.flagE << a.flagF << " dialog "
               << a.setupDialogName << " bitmap " << a.bitmapName;
          if (a.extFlag) out_ << " ext " << *a.extFlag;
          out_ << "\n";
        }
      }
    }
    return true;
  }
  if (cmd == "page") {
    if (!need(3)) return false;
    return served(host_.openPage(w[1], w[2]) != nullptr);
  }
  if (cmd == "text" || cmd == "check" || cmd == "press") {
    if (!need(cmd == "press" ? 2 : 3)) return false;
    SetupPage* page = host_.page();
    // Non-numeric text becomes id 0. Having no open page and having no such control end in the
    // same error.
    SetupControl* control = page != nullptr ? page->control(std::atoi(w[1].c_str())) : nullptr;
    if (control == nullptr) return served(false);
    if (cmd == "text") control->setText(w[2]);
    if (cmd == "check") control->setChecked(w[2] != "0");
    // Only press goes through host_; text and check set the control directly and print no
    // messages.
    if (cmd == "press") return served(host_.pressPage(control->id()));
    return true;
  }
  if (cmd == "apply") return served(host_.applyPage());
  if (cmd == "close") return served(host_.closePage());
  if (cmd == "controls") {
    SetupPage* page = host_.page();
    if (page == nullptr) return served(false);
    for (int id : page->ids()) {
      const SetupControl* c = page->control(id);
      out_ << "control " << id << " \"" << c->text() << "\" check " << c->checked() << " visible "
           << c->visible() << " enabled " << c->enabled() << "\n";
    }
    return true;
  }
  if (cmd == "show") {
    if (!need(3)) return false;
    const PlatformObject* o = world.find(w[1], w[2]);
    if (o == nullptr) return served(false);
    out_ << "object " << o->type << " " << o->id;
    for (const auto& [key, value] : o->params) out_ << " " << key << "=" << value;
    out_ << "\n";
    return true;
  }
  if (cmd == "release") {
    host_.release();
    return served(true);
  }
  *error = "unknown command '" + cmd + "'";
  return false;
}

bool Scenario::run(std::istream& in, std::string* error) {
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines count too, so the reported number matches the script.
    ++number;
    // getline leaves the carriage return of a CRLF ending, which would otherwise become part of
    // the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string why;
    if (!runLine(line, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace platform::videohost
