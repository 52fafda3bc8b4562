#pragma once
// The modification time of a file as the task viewer shows it.

#include <cstddef>
#include <cstdint>

// "%4d/%2d/%2d(%2s) %02d:%02d" in local time with the weekday's kanji (Shift-JIS) and 1; for a time of 0
// (no file) "ファイル実行" and 0. The buffer is cleared first and always terminated.
int FormatFileTime(int64_t modify_time, char* buffer, size_t size);
