/*
 * Runs a service body in the foreground until SIGTERM or SIGINT arrives. qCOS_NTS_GoToService
 * drives it: it calls the main entry, sleeps on a pipe that the signal handler writes to, and then
 * calls the break or control entry with the matching Windows code. The ServiceMain, ServiceCtrl
 * and ControlBreak methods lead to OnRun and OnHalt, and the flags ran_ and stopped_ keep a
 * repeated start or stop from calling those again.
 */
#include "ntservice/qCOS_NTService.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "eventlog/EventLog.h"

namespace {

// The self-pipe that the signal handler writes the signal number into, so
// that the stop is handled on the wrapper's thread whichever thread took it.
int signalPipe[2] = {-1, -1};

// Does no more than write(), which is allowed in a signal handler. errno is put back because the
// interrupted code may be about to read it.
extern "C" void onStopSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (signalPipe[1] >= 0) (void)!::write(signalPipe[1], &byte, 1);
  errno = saved;
}

// A null name leaves the target as it was; a name that is too long is cut and still ends in a
// zero.
void copyName(char* to, const char* from, std::size_t size) {
  if (from == nullptr) return;
  std::snprintf(to, size, "%s", from);
}

}  // namespace

namespace platform::ntservice {

CommandLine readCommandLine(int argc, char** argv, const char* name, const char* displayName) {
  if (argc <= 1) return CommandLine::run;
  // A mistyped option must not start the service and take its links.
  const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
  // "/opt/bin/svc" gives "svc", a path without a slash is used whole, and a null argv[0] falls
  // back to the service's name.
  const char* program = argv[0] != nullptr ? std::strrchr(argv[0], '/') : nullptr;
  program = program != nullptr ? program + 1 : (argv[0] != nullptr ? argv[0] : name);
  std::fprintf(help ? stdout : stderr,
               "usage: %s [--help]\n%s (%s) runs in the foreground; SIGTERM or SIGINT stops it.\n",
               program, name, displayName);
  return help ? CommandLine::help : CommandLine::refused;
}

}  // namespace platform::ntservice

qCOS_NTService::qCOS_NTService(void*, std::uint32_t, std::uint32_t, const char* name,
                               const char* displayName, qCOS_NTS_MainEntry mainEntry,
                               qCOS_NTS_BreakEntry breakEntry, qCOS_NTS_CtrlEntry ctrlEntry)
    : mainEntry_(mainEntry), breakEntry_(breakEntry), ctrlEntry_(ctrlEntry) {
  copyName(name_, name, sizeof name_);
  copyName(displayName_, displayName, sizeof displayName_);
}

qCOS_NTService::~qCOS_NTService() = default;

void qCOS_NTService::qCOS_NTS_Event(std::uint32_t, std::uint32_t) {}
int qCOS_NTService::qCOS_NTS_Start() { return 1; }
int qCOS_NTService::qCOS_NTS_Stop() { return 1; }
int qCOS_NTService::qCOS_NTS_OnCreate() { return 1; }
void qCOS_NTService::qCOS_NTS_OnDestroy() {}

int qCOS_NTService::qCOS_NTS_ServiceStart() {
  if (ran_) return 0;
  // Set before OnRun(), so that a start from within it returns 0 instead of running the body
  // again.
  ran_ = true;
  OnRun();
  return 1;
}

void qCOS_NTService::qCOS_NTS_ServiceMain(unsigned long, char**) { qCOS_NTS_ServiceStart(); }

void qCOS_NTService::qCOS_NTS_ServiceStop() {
  if (stopped_) return;
  // Set before OnHalt() for the same reason; a control code and a break may both ask for the stop.
  stopped_ = true;
  OnHalt();
}

void qCOS_NTService::qCOS_NTS_ServiceCtrl(unsigned long code) {
  if (code == platform::ntservice::kServiceControlStop) qCOS_NTS_ServiceStop();
}

// Returns 1 for an event it handled, also when the service had already stopped, and 0 for other
// types.
int qCOS_NTService::qCOS_NTS_ControlBreak(unsigned long type) {
  if (type != platform::ntservice::kCtrlCEvent && type != platform::ntservice::kCtrlBreakEvent)
    return 0;
  qCOS_NTS_ServiceStop();
  return 1;
}

// Returns 1 after the help text or a complete run, kCommandLineRefused for wrong arguments, and 0
// when the pipe cannot be made.
int qCOS_NTService::qCOS_NTS_GoToService(int argc, char** argv) {
  switch (platform::ntservice::readCommandLine(argc, argv, name_, displayName_)) {
    case platform::ntservice::CommandLine::help:
      return 1;
    case platform::ntservice::CommandLine::refused:
      return kCommandLineRefused;
    case platform::ntservice::CommandLine::run:
      break;
  }
  // The pipe has to exist before the handlers are installed, or an early signal would find nowhere
  // to write and be lost.
  if (::pipe2(signalPipe, O_CLOEXEC) != 0) {
    qCOS_NTS_EventLog("SERVICE", std::strerror(errno));
    return 0;
  }
  struct sigaction action = {};
  action.sa_handler = &onStopSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction oldTerm = {};
  struct sigaction oldInt = {};
  ::sigaction(SIGTERM, &action, &oldTerm);
  ::sigaction(SIGINT, &action, &oldInt);

  // The threads the service starts inherit a mask that holds the stop
  // signals back, so that they reach this thread, waiting in read(), and
  // not a worker blocked where a sanitizer's runtime would defer the handler.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigset_t oldMask;
  ::pthread_sigmask(SIG_BLOCK, &stops, &oldMask);
  // A stop that comes during startup is not lost: held back by the mask, it stays pending until
  // the old mask returns, and its byte then waits in the pipe.
  qCOS_NTS_OnCreate();
  if (mainEntry_ != nullptr) mainEntry_(static_cast<unsigned long>(argc), argv);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  unsigned char signal = 0;
  // The handler is installed without SA_RESTART, so a signal can end read() with EINTR; the next
  // round picks up the byte it wrote.
  while (::read(signalPipe[0], &signal, 1) < 0 && errno == EINTR) {
  }
  // Without a break entry a SIGINT goes to the control entry as an ordinary stop.
  if (signal == SIGINT && breakEntry_ != nullptr)
    breakEntry_(platform::ntservice::kCtrlCEvent);
  else if (ctrlEntry_ != nullptr)
    ctrlEntry_(platform::ntservice::kServiceControlStop);
  qCOS_NTS_OnDestroy();

  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  // The handler takes a negative descriptor as "no pipe" and writes nothing.
  signalPipe[0] = signalPipe[1] = -1;
  return 1;
}

// Null texts are logged as empty ones, and each entry is of the error type.
int qCOS_NTService::qCOS_NTS_EventLog(const char* text1, const char* text2) {
  const auto r = platform::eventlog::reportEvent(
      name_, platform::eventlog::EVENTLOG_ERROR_TYPE, 0, 0,
      {text1 != nullptr ? text1 : "", text2 != nullptr ? text2 : ""});
  return r.ok ? 1 : 0;
}
