/*
 * Turns a modification time into one line of local date, weekday and time, or into a fixed text
 * when the time is 0.
 */
#include "resources/file_time_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "resources/text_lines.h"

int FormatFileTime(int64_t modify_time, char* buffer, size_t size) {
  if (size == 0) return 0;
  std::time_t time = static_cast<std::time_t>(modify_time);
  std::tm local{};
  if (!localtime_r(&time, &local)) return 0;
  std::memset(buffer, 0, size);
  if (time == 0) {
    CopySjis("ファイル実行", buffer, size);
    return 0;
  }
  static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024 and 1.
  std::snprintf(text, sizeof text, "%4d/%2d/%2d(%2s) %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                kWeekdays[local.tm_wday % 7], local.tm_hour, local.tm_min);
  CopySjis(text, buffer, size);
  return 1;
}
