#pragma once

// What the portable file helpers ask of the system; each platform's file_util_*.cpp defines it.
namespace fileutil::detail {

// The id of this process, for names no other running process picks.
unsigned long process_id();

} // namespace fileutil::detail
