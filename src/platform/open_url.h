#pragma once
// Opening an address with the desktop's default handler.
//
// The address is handed to xdg-open as its one argument, started with fork/exec: no shell ever sees it, so
// nothing in it can be read as a command. Addresses that an opener could take for something else (control
// bytes, blanks, bytes outside ASCII, a leading "-" that reads as an option) are refused. On the headless
// backend nothing is started; the address is recorded for tests.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when every byte is printable ASCII without blanks (0x21..0x7E) and the address does not begin with "-".
bool IsOpenableUrl(std::string_view url);

// Starts the opener without waiting for it; false when the address is refused or the opener cannot be started.
bool OpenUrl(std::string_view url);

// The real start of the opener on any backend (OpenUrl without the headless record): false when the address
// is refused, no xdg-open is found in an absolute folder of PATH, or it cannot be started (exec fails).
bool StartOpener(std::string_view url);

// Headless backend: the addresses that were opened.
const std::vector<std::string>& OpenedUrlHistory();
void ClearOpenedUrlHistory();

}  // namespace platform
