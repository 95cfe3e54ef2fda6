// The build stamp: shown on the menus and the title, and printed by
// "--version".
#pragma once

inline constexpr char BUILD_STAMP[] = "2013-01-04-1149 snapshot";
