#pragma once
// Folder and path routines for Windows paths on the stand-in machine, and
// the folder picker (qCOS_DFile). Plain functions; Thread: any.

// Appends '\' to a non-empty path that does not end with one. 1, or 0 (path
// unchanged) when the buffer of `size` bytes has no room for it.
int qCOS_UniPath(char* path, int size);

// Creates the folders of a file path: the part after the last '\' is a file
// name and is not created, so a path ending in '\' gets all its folders.
// 1 when the path's folder exists at the end, 0 when one cannot be created.
int qCOS_CreatePath(const char* path);

class qCOS_DFile {
 public:
  // Asks for a folder (file-system folders only) with `path` (at most 511
  // characters of it) selected at the start. 1 with the folder's path in
  // `path` (at most size - 1 characters) when one was picked; else 0 and
  // `path` unchanged.
  int qCOS_DFile_SelectDir(const char* title, char* path, int size);
};
