#pragma once
// Windows command lines: splitting by the rules of the Microsoft C runtime
// (CommandLineToArgvW), and starting one from a setting as WinExec and
// CreateProcess(NULL, commandLine, ...) would. Thread: any.

#include <string>
#include <string_view>
#include <vector>

#include "process/Process.h"

namespace platform::process {

// Splits a command line into arguments:
//  - the program name (first argument) ends at the first blank or tab outside
//    quotes; quotes only toggle quoting and a backslash is an ordinary character;
//  - in the other arguments 2n backslashes before a quote give n backslashes
//    and the quote toggles quoting; 2n+1 give n backslashes and a literal quote;
//    other backslashes are literal; "" inside quotes is a literal quote;
//  - blanks and tabs outside quotes separate arguments; "" alone is an empty one.
// Blanks before the program name are skipped. An empty line gives no arguments.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The native file for a program named by a Windows path ("c:\bin\relay.exe"
// -> <root>/c/bin/relay.exe, through the Windows path helper, or
// <root>/c/bin/relay when only that exists). A bare name ("relay.exe") and an
// already native path are returned as they are.
std::string nativeProgramPath(const std::string& windowsProgram);

// Splits the line, maps the program through nativeProgramPath (a bare name
// is looked up in PATH, with or without its ".exe") and spawns it. The other
// arguments go through unchanged: the program maps its own paths when it
// opens them.
SpawnResult startCommandLine(std::string_view windowsCommandLine, const SpawnOptions& options = {});

// ShellExecute "open" of a program file with a parameter text: the program
// is mapped as above, the parameters are split by the rules of the other
// arguments. Only a program that really started answers ok, so a caller
// can tell an opened file from one that was not.
SpawnResult shellOpen(const std::string& windowsProgram, std::string_view parameters,
                      const SpawnOptions& options = {});

}  // namespace platform::process
