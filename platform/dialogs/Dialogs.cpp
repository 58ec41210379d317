/*
 * Answers message boxes and folder pickers without showing anything. An answer comes from a
 * scripted queue first, then from an environment variable, then from a default, and each question
 * is logged with the answer it got. Scripted answers are used up in the order they were added. The
 * queues and the log share gMutex, which each helper takes for itself, so taking an answer and
 * logging it are two separate steps.
 */
#include "dialogs/Dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

#include "machine/Machine.h"
#include "winpath/WinPath.h"

namespace platform::dialogs {

namespace {

std::mutex gMutex;
std::deque<int> gBoxAnswers;                            // guarded by gMutex
std::deque<std::optional<std::string>> gFolderAnswers;  // guarded by gMutex

// Control characters would break the one-line-per-question log.
std::string oneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return out;
}

void logLine(const std::string& line) {
  // The mutex is not recursive, so logLine must not be called with it held.
  std::scoped_lock lock(gMutex);
  std::ofstream out(questionLog(), std::ios::app | std::ios::binary);
  out << line << '\n';
}

int defaultButton(unsigned flags) {
  // Only the low four bits choose the button set; the other flags do not matter here: 0x24 & 0xF
  // is 4.
  switch (flags & 0xF) {
    case kMbAbortRetryIgnore:
      return kIdAbort;
    case kMbYesNoCancel:
    case kMbYesNo:
      return kIdYes;
    case kMbRetryCancel:
      return kIdRetry;
    default:
      return kIdOk;
  }
}

int boxAnswer(unsigned flags) {
  {
    std::scoped_lock lock(gMutex);
    if (!gBoxAnswers.empty()) {
      int answer = gBoxAnswers.front();
      gBoxAnswers.pop_front();
      return answer;
    }
  }
  if (const char* setting = std::getenv(kMessageBoxAnswerVariable)) {
    char* end = nullptr;
    long value = std::strtol(setting, &end, 10);
    // The whole text must be a number from 1 to 99. "6x" or an empty value falls through to the
    // default button.
    if (end != setting && *end == '\0' && value > 0 && value < 100) return static_cast<int>(value);
  }
  return defaultButton(flags);
}

std::optional<std::string> folderAnswer() {
  {
    std::scoped_lock lock(gMutex);
    // A queued nullopt is a scripted cancel, which differs from an empty queue: it ends the search
    // here and the variable is not read.
    if (!gFolderAnswers.empty()) {
      auto answer = gFolderAnswers.front();
      gFolderAnswers.pop_front();
      return answer;
    }
  }
  const char* setting = std::getenv(kFolderAnswerVariable);
  if (setting == nullptr || *setting == '\0') return std::nullopt;
  return std::string(setting);
}

}  // namespace

std::filesystem::path questionLog() { return machineFolder("dialogs") / "questions.log"; }

int messageBox(std::string_view text, std::string_view caption, unsigned flags) {
  int answer = boxAnswer(flags);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", flags);
  logLine("MessageBox\t" + oneLine(caption) + "\t" + hex + "\t" + oneLine(text) + "\t" +
          std::to_string(answer));
  return answer;
}

std::optional<std::string> pickFolder(std::string_view title, std::string_view initialPath) {
  std::optional<std::string> answer = folderAnswer();
  if (answer) {
    std::error_code ec;
    // A folder that does not exist counts as a cancel. The error_code form returns false on a
    // failed lookup instead of throwing.
    if (answer->empty() || !std::filesystem::is_directory(winpath::toNative(*answer), ec))
      answer.reset();
  }
  logLine("PickFolder\t" + oneLine(title) + "\t" + oneLine(initialPath) + "\t" +
          (answer ? oneLine(*answer) : std::string("(cancel)")));
  return answer;
}

void scriptMessageBoxAnswer(int answer) {
  std::scoped_lock lock(gMutex);
  // Not checked against the buttons of the box that will receive it.
  gBoxAnswers.push_back(answer);
}

void scriptFolderAnswer(std::optional<std::string> windowsPath) {
  std::scoped_lock lock(gMutex);
  gFolderAnswers.push_back(std::move(windowsPath));
}

// Drops only unused answers; the environment variables still apply afterwards.
void clearScript() {
  std::scoped_lock lock(gMutex);
  gBoxAnswers.clear();
  gFolderAnswers.clear();
}

}  // namespace platform::dialogs
