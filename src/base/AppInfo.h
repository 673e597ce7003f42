#pragma once
// Identity of the application: used in the window title, the first and last
// log lines, the About box and the configuration directory names.
namespace orvanta {
inline constexpr const char *kAppName = "Orvanta";
// Begins with a blank on purpose: title and log line are name + version with
// no separator of their own.
inline constexpr const char *kAppVersion = " v1.2.2";
}  // namespace orvanta
