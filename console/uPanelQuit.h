#pragma once
// What the console's frameless panels share. The operator cannot close
// them; the program's end asks no window (the main window's accepted close
// ends every loop). GUI thread.

// The activation of a panel restores the program's minimised windows.
void RestoreMinimizedWindows();
