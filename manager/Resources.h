// Pictures compiled into the Manager: its window icon and the folder on the sound file's browse button.
#pragma once

namespace resources {

// 32 x 32: a memory module.
extern const char* const ManagerIcon[];
// 16 x 16: an open yellow folder with a black outline (the outline is what shows while disabled).
extern const char* const FolderGlyph[];

}  // namespace resources
