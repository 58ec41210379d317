#pragma once
// Headless message box and folder picker of the ATM side (MessageBox,
// SHBrowseForFolder). Nothing is shown and nothing blocks: each question is
// appended as a line to <root>/dialogs/questions.log and answered at once,
// from the answers a test scripted (first in, first out), else from a
// setting in the environment, else as the user who presses the default
// button (the message box) or cancels (the folder picker). Thread: any.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dialogs {

// Button sets, icons and answers, with the values of winuser.h.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbSystemModal = 0x1000;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Settings read when no scripted answer is queued: the number of the
// message box's answer, and the Windows path of the folder to pick.
inline constexpr const char* kMessageBoxAnswerVariable = "STANDIN_MSGBOX_ANSWER";
inline constexpr const char* kFolderAnswerVariable = "STANDIN_FOLDER_PICK";

// The answer (kId*) to a message box with the button set in `flags`.
int messageBox(std::string_view text, std::string_view caption, unsigned flags);

// The Windows path of the folder picked, or nothing when the user cancels.
// An answer that names no existing folder counts as a cancel.
std::optional<std::string> pickFolder(std::string_view title, std::string_view initialPath);

// Queue answers for the next questions (tests).
void scriptMessageBoxAnswer(int answer);
void scriptFolderAnswer(std::optional<std::string> windowsPath);
void clearScript();

// <root>/dialogs/questions.log: one line per question, TAB-separated
// ("MessageBox", caption, flags in hex, text, answer) or ("PickFolder",
// title, initial path, answer).
std::filesystem::path questionLog();

}  // namespace platform::dialogs
